// Row and block traversal for the fast path: the covered pixels of each row as one span, found
// from the same fixed-point edge functions and top-left rule as the quad rasterizer, stepped
// from row to row without division; 8x2 blocks with 16-lane coverage masks built from them.
#pragma once

#include "RasterTriangle.h"

namespace d3d9pipe {

constexpr int32_t RASTER_BLOCK_WIDTH = 8;   // lanes 0..7 are the top row, 8..15 the bottom row
constexpr int32_t RASTER_BLOCK_HEIGHT = 2;
constexpr uint32_t RASTER_BLOCK_LANES = 16;

// The columns a triangle covers in one row after another. Pixel (x, y) is inside where every
// edge E(px, py) = a px + b py + c >= 0 at px = x * RASTER_ONE, py = y * RASTER_ONE (the
// top-left rule folded into c); each edge with a != 0 bounds x from one side, floor(n / d) for
// a numerator n that changes by a fixed step per row, kept as quotient and remainder.
class RowSpans {
public:
    // Starts at row y, columns limited to [x0, x1].
    RowSpans(const Triangle& t, int64_t x0, int64_t x1, int64_t y) : x0_(x0), x1_(x1) {
        for (int i = 0; i < 3; ++i) {
            int from = (i + 1) % 3, to = (i + 2) % 3;
            // EdgeValue: (x_to - x_from) (py - y_from) - (y_to - y_from) (px - x_from)
            int64_t ex = t.fx[to] - t.fx[from], ey = t.fy[to] - t.fy[from];
            int64_t a = -ey * RASTER_ONE, b = ex * RASTER_ONE;
            int64_t c = ey * t.fx[from] - ex * t.fy[from] - (t.topLeft[i] ? 0 : 1);
            int64_t value = b * y + c;  // E at px = 0 of row y
            Bound& e = bound_[i];
            if (a == 0) {
                // Inside for the whole row or none of it: kept as the value and its step.
                e.kind = Bound::ROW;
                e.q = value;
                e.dq = b;
            } else if (a > 0) {
                // a x + value >= 0  <=>  x >= ceil(-value / a) = floor((a - 1 - value) / a)
                e.kind = Bound::LOWER;
                e.d = a;
                DivMod(a - 1 - value, a, &e.q, &e.r);
                DivMod(-b, a, &e.dq, &e.dr);
            } else {
                // x <= floor(value / -a)
                e.kind = Bound::UPPER;
                e.d = -a;
                DivMod(value, -a, &e.q, &e.r);
                DivMod(b, -a, &e.dq, &e.dr);
            }
        }
    }

    // The covered columns [left, right] of the current row; false when there are none.
    bool Span(int64_t* left, int64_t* right) const {
        int64_t l = x0_, r = x1_;
        for (const Bound& e : bound_) {
            switch (e.kind) {
            case Bound::ROW:
                if (e.q < 0) return false;
                break;
            case Bound::LOWER: l = std::max(l, e.q); break;
            case Bound::UPPER: r = std::min(r, e.q); break;
            }
        }
        *left = l;
        *right = r;
        return l <= r;
    }

    void Next() {
        for (Bound& e : bound_) {
            e.q += e.dq;
            if (e.kind == Bound::ROW) continue;
            e.r += e.dr;
            if (e.r >= e.d) e.r -= e.d, ++e.q;
        }
    }

private:
    // Floor division by d > 0 with the remainder in [0, d).
    static void DivMod(int64_t n, int64_t d, int64_t* q, int64_t* r) {
        int64_t qq = n / d, rr = n % d;
        if (rr < 0) rr += d, --qq;
        *q = qq;
        *r = rr;
    }

    struct Bound {
        enum Kind : uint8_t { ROW, LOWER, UPPER } kind = ROW;
        int64_t q = 0, r = 0, d = 1;  // bound (or the row's edge value) and remainder of n / d
        int64_t dq = 0, dr = 0;        // the per-row step of n as dq * d + dr
    };
    Bound bound_[3];
    int64_t x0_, x1_;
};

// Visits every row with covered pixels inside clip, top to bottom: visit(y, left, right), the
// columns inclusive.
template <class Visit>
void RasterizeSpans(const Triangle& t, const RasterRect& clip, Visit&& visit) {
    int64_t x0, x1, y0, y1;
    if (!PixelBounds(t, clip, x0, x1, y0, y1)) return;
    RowSpans rows(t, x0, x1, y0);
    for (int64_t y = y0; y <= y1; ++y, rows.Next()) {
        int64_t l, r;
        if (rows.Span(&l, &r)) visit(int32_t(y), int32_t(l), int32_t(r));
    }
}

// Bits first..last (inclusive, clamped to 0..7) of a block row starting at column bx.
inline uint32_t BlockRowBits(int64_t bx, int64_t first, int64_t last) {
    int64_t lo = std::max<int64_t>(first - bx, 0), hi = std::min<int64_t>(last - bx, RASTER_BLOCK_WIDTH - 1);
    if (lo > hi) return 0;
    return (0xFFu >> (RASTER_BLOCK_WIDTH - 1 - hi)) & (0xFFu << lo);
}

// Visits every block (x a multiple of 8, y even) with at least one covered pixel inside clip,
// left to right in each pair of rows, top to bottom; bit row * 8 + column of the mask is the
// pixel (x + column, y + row).
template <class Visit>
void RasterizeBlocks(const Triangle& t, const RasterRect& clip, Visit&& visit) {
    int64_t x0, x1, y0, y1;
    if (!PixelBounds(t, clip, x0, x1, y0, y1)) return;
    const int64_t by0 = y0 & ~int64_t(1);
    RowSpans rows(t, x0, x1, by0);
    for (int64_t by = by0; by <= y1; by += RASTER_BLOCK_HEIGHT) {
        int64_t l[2] = {1, 1}, r[2] = {0, 0};
        bool any = false;
        for (int row = 0; row < RASTER_BLOCK_HEIGHT; ++row, rows.Next()) {
            const int64_t y = by + row;
            if (y >= y0 && y <= y1 && rows.Span(&l[row], &r[row])) {
                any = true;
            } else {
                l[row] = 1, r[row] = 0;
            }
        }
        if (!any) continue;
        int64_t first = r[0] >= l[0] ? l[0] : l[1], last = r[0] >= l[0] ? r[0] : r[1];
        if (r[0] >= l[0] && r[1] >= l[1]) first = std::min(l[0], l[1]), last = std::max(r[0], r[1]);
        for (int64_t bx = first & ~int64_t(RASTER_BLOCK_WIDTH - 1); bx <= last; bx += RASTER_BLOCK_WIDTH) {
            uint32_t mask = BlockRowBits(bx, l[0], r[0]) | BlockRowBits(bx, l[1], r[1]) << 8;
            if (mask) visit(int32_t(bx), int32_t(by), mask);
        }
    }
}

}  // namespace d3d9pipe
