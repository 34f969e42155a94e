// Block traversal for the fast path: 8x2 pixel blocks with 16-lane coverage masks, the same
// fixed-point edge functions and top-left rule as the quad rasterizer.
#pragma once

#include "RasterTriangle.h"

namespace d3d9pipe {

constexpr int32_t RASTER_BLOCK_WIDTH = 8;   // lanes 0..7 are the top row, 8..15 the bottom row
constexpr int32_t RASTER_BLOCK_HEIGHT = 2;
constexpr uint32_t RASTER_BLOCK_LANES = 16;

// One edge as E(px, py) = a * px + b * py + c over subpixel coordinates, inside where E >= 0
// (the top-left rule is folded into c).
struct BlockEdge {
    int64_t a = 0, b = 0, c = 0;
};

// Visits every block (x a multiple of 8, y even) with at least one covered pixel inside clip;
// bit row * 8 + column of the mask is the pixel (x + column, y + row).
template <class Visit>
void RasterizeBlocks(const Triangle& t, const RasterRect& clip, Visit&& visit) {
    int64_t x0, x1, y0, y1;
    if (!PixelBounds(t, clip, x0, x1, y0, y1)) return;
    BlockEdge e[3];
    for (int i = 0; i < 3; ++i) {
        int from = (i + 1) % 3, to = (i + 2) % 3;
        // EdgeValue: (x_to - x_from) (py - y_from) - (y_to - y_from) (px - x_from)
        int64_t ex = t.fx[to] - t.fx[from], ey = t.fy[to] - t.fy[from];
        e[i].a = -ey;
        e[i].b = ex;
        e[i].c = ey * t.fx[from] - ex * t.fy[from] - (t.topLeft[i] ? 0 : 1);
    }
    const int64_t bx0 = x0 & ~int64_t(RASTER_BLOCK_WIDTH - 1), by0 = y0 & ~int64_t(1);
    for (int64_t by = by0; by <= y1; by += RASTER_BLOCK_HEIGHT) {
        uint32_t rowMask = (by >= y0 ? 0xFFu : 0u) | (by + 1 <= y1 ? 0xFF00u : 0u);
        for (int64_t bx = bx0; bx <= x1; bx += RASTER_BLOCK_WIDTH) {
            // Columns x0 - bx .. x1 - bx of the block.
            int64_t first = std::max<int64_t>(0, x0 - bx), last = std::min<int64_t>(RASTER_BLOCK_WIDTH - 1, x1 - bx);
            uint32_t colMask = (0xFFu << first) & (0xFFu >> (RASTER_BLOCK_WIDTH - 1 - last));
            uint32_t clipMask = rowMask & (colMask | colMask << 8);
            int64_t px = bx * RASTER_ONE, py = by * RASTER_ONE;
            bool full = true, empty = false;
            int64_t base[3];
            for (int i = 0; i < 3; ++i) {
                base[i] = e[i].a * px + e[i].b * py + e[i].c;
                int64_t stepX = e[i].a * RASTER_ONE * (RASTER_BLOCK_WIDTH - 1), stepY = e[i].b * RASTER_ONE;
                int64_t lo = base[i] + std::min<int64_t>(0, stepX) + std::min<int64_t>(0, stepY);
                int64_t hi = base[i] + std::max<int64_t>(0, stepX) + std::max<int64_t>(0, stepY);
                if (hi < 0) empty = true;
                if (lo < 0) full = false;
            }
            if (empty) continue;
            uint32_t mask = 0xFFFF;
            if (!full) {
                mask = 0;
                for (int row = 0; row < RASTER_BLOCK_HEIGHT; ++row) {
                    for (int col = 0; col < RASTER_BLOCK_WIDTH; ++col) {
                        bool inside = true;
                        for (int i = 0; i < 3; ++i)
                            inside &= base[i] + e[i].a * RASTER_ONE * col + e[i].b * RASTER_ONE * row >= 0;
                        if (inside) mask |= 1u << (row * RASTER_BLOCK_WIDTH + col);
                    }
                }
            }
            mask &= clipMask;
            if (mask) visit(int32_t(bx), int32_t(by), mask);
        }
    }
}

}  // namespace d3d9pipe
