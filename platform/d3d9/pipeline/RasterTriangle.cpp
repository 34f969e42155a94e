// Triangle setup: snaps vertices to the subpixel grid, orders them and classifies edges.
#include "RasterTriangle.h"

namespace d3d9pipe {
namespace {

// Turns three screen-space vertices into a Triangle that the rasteriser can walk. SetupTriangle
// snaps positions to fixed point, drops culled or degenerate input and orders the vertices so that
// the signed area is positive. SetupPlanes and ApplyDepthBias then work from those snapped
// positions, so they need a Triangle that SetupTriangle accepted. The Triangle keeps pointers to
// the vertices, which must stay alive until both have run. The limit keeps the 64-bit area exact:
// snapped coordinates reach 2^30, differences 2^31, products 2^62.
constexpr double RASTER_LIMIT = double(1 << 22);  // pixels; farther vertices are refused

bool Snap(float value, int64_t* out) {
    // The finite test comes first because llround has no defined result for NaN or infinity.
    if (!std::isfinite(value) || std::fabs(double(value)) > RASTER_LIMIT) return false;
    *out = int64_t(std::llround(double(value) * double(RASTER_ONE)));
    return true;
}

}  // namespace

bool SetupTriangle(const SetupVertex* a, const SetupVertex* b, const SetupVertex* c, DWORD cullMode,
                   Triangle* tri) {
    // Built in a local, so the caller's Triangle is untouched whenever setup returns false.
    Triangle t;
    t.v[0] = a;
    t.v[1] = b;
    t.v[2] = c;
    // Taken before any reordering, so flat shading keeps the first vertex passed in.
    t.flat = a;
    for (int i = 0; i < 3; ++i) {
        if (!Snap(t.v[i]->x, &t.fx[i]) || !Snap(t.v[i]->y, &t.fy[i])) return false;
        if (!std::isfinite(t.v[i]->rhw) || !std::isfinite(t.v[i]->z)) return false;
    }
    // Exact integer cross product. For pixels (0,0), (1,0), (0,1) it is 256 * 256 - 0 = 65536, a
    // clockwise triangle.
    int64_t area = (t.fx[1] - t.fx[0]) * (t.fy[2] - t.fy[0]) - (t.fy[1] - t.fy[0]) * (t.fx[2] - t.fx[0]);
    if (area == 0) return false;
    // With y pointing down, a positive area is a clockwise triangle on screen.
    t.clockwise = area > 0;
    if (cullMode == D3DCULL_CW && t.clockwise) return false;
    if (cullMode == D3DCULL_CCW && !t.clockwise) return false;
    // Swapping two vertices negates the area. Inside expects edge values that are positive within
    // the triangle, so pointers and snapped positions must swap together, and before the edges are
    // classified.
    if (area < 0) {
        std::swap(t.v[1], t.v[2]);
        std::swap(t.fx[1], t.fx[2]);
        std::swap(t.fy[1], t.fy[2]);
        area = -area;
    }
    t.area = area;
    for (int i = 0; i < 3; ++i) {
        // Same edge numbering as EdgeValue. For (0,0), (1,0), (0,1), edge 2 has dx = 256, dy = 0
        // and is a top edge, edge 1 has dy = -256 and is a left edge, and edge 0 has dy = 256 and
        // is neither.
        int from = (i + 1) % 3, to = (i + 2) % 3;
        int64_t dx = t.fx[to] - t.fx[from], dy = t.fy[to] - t.fy[from];
        // In this winding, left edges run upwards and top edges run rightwards.
        t.topLeft[i] = dy < 0 || (dy == 0 && dx > 0);
    }
    t.perspective = !(t.v[0]->rhw == t.v[1]->rhw && t.v[1]->rhw == t.v[2]->rhw);
    // The shift rounds down, also for negative positions: 640 (2.5 pixels) gives 2 and -128 gives
    // -1. Anchoring the planes near the triangle keeps dx and dy small in the float evaluation.
    t.ox = int32_t(std::min({t.fx[0], t.fx[1], t.fx[2]}) >> RASTER_SUBPIXEL_BITS);
    t.oy = int32_t(std::min({t.fy[0], t.fy[1], t.fy[2]}) >> RASTER_SUBPIXEL_BITS);
    *tri = t;
    return true;
}

namespace {

// The plane through three values at the snapped vertices, anchored at the origin pixel.
struct PlaneSolver {
    double x1, y1, x2, y2, inv, ox, oy;
    explicit PlaneSolver(const Triangle& t) {
        x1 = double(t.fx[1] - t.fx[0]) / RASTER_ONE, y1 = double(t.fy[1] - t.fy[0]) / RASTER_ONE;
        x2 = double(t.fx[2] - t.fx[0]) / RASTER_ONE, y2 = double(t.fy[2] - t.fy[0]) / RASTER_ONE;
        // The divisor is the area in square pixels, which SetupTriangle has ensured is not zero.
        inv = 1.0 / (x1 * y2 - x2 * y1);
        ox = double(t.ox) - double(t.fx[0]) / RASTER_ONE;
        oy = double(t.oy) - double(t.fy[0]) / RASTER_ONE;
    }
    // Solves the two edge differences for the gradients by Cramer's rule, then moves the constant
    // from vertex 0 to the origin pixel. With vertices (0,0), (4,0), (0,2) and values 1, 5, 3, inv
    // is 1/8 and both gradients are 1.
    Plane Solve(double a0, double a1, double a2) const {
        double d1 = a1 - a0, d2 = a2 - a0;
        double ax = (d1 * y2 - d2 * y1) * inv, ay = (d2 * x1 - d1 * x2) * inv;
        return {float(a0 + ax * ox + ay * oy), float(ax), float(ay)};
    }
};

}  // namespace

void SetupPlanes(Triangle* t, uint32_t texSetMask, bool colors, bool flatShading) {
    PlaneSolver solve(*t);
    const SetupVertex& a = *t->v[0];
    const SetupVertex& b = *t->v[1];
    const SetupVertex& c = *t->v[2];
    // Perspective-correct attributes interpolate a/w and divide by the interpolated 1/w.
    double wa = 1, wb = 1, wc = 1;
    // Must agree with AttributeAt, which multiplies by the perspective divisor only when this flag
    // is set.
    if (t->perspective) wa = a.rhw, wb = b.rhw, wc = c.rhw;
    t->plane[PLANE_RHW] = solve.Solve(a.rhw, b.rhw, c.rhw);
    t->plane[PLANE_DEPTH] = solve.Solve(a.z, b.z, c.z);
    auto attribute = [&](uint32_t index, float va, float vb, float vc) {
        t->plane[index] = solve.Solve(va * wa, vb * wb, vc * wc);
    };
    t->flatColors = flatShading;
    if (colors) {
        for (uint32_t ch = 0; ch < 4; ++ch) {
            if (flatShading) {
                // Stored without the 1/w weight, since ColorAt reads the constant of a flat colour
                // directly and does not divide.
                t->plane[PLANE_DIFFUSE + ch] = {t->flat->diffuse[ch], 0, 0};
                t->plane[PLANE_SPECULAR + ch] = {t->flat->specular[ch], 0, 0};
            } else {
                attribute(PLANE_DIFFUSE + ch, a.diffuse[ch], b.diffuse[ch], c.diffuse[ch]);
                attribute(PLANE_SPECULAR + ch, a.specular[ch], b.specular[ch], c.specular[ch]);
            }
        }
    }
    for (uint32_t set = 0; set < 8; ++set) {
        // Planes of sets outside the mask keep their previous contents, so they must not be read.
        if (!(texSetMask & (1u << set))) continue;
        for (uint32_t ch = 0; ch < 4; ++ch)
            attribute(PLANE_TEX + 4 * set + ch, a.tex[set][ch], b.tex[set][ch], c.tex[set][ch]);
    }
}

void ApplyDepthBias(float bias, float slopeScale, Triangle* t) {
    // Leaves depthOffset as it is, which is 0 after SetupTriangle.
    if (bias == 0.0f && slopeScale == 0.0f) return;
    // The plane z = a x + b y + c through the three snapped vertices, per pixel.
    double x1 = double(t->fx[1] - t->fx[0]) / RASTER_ONE, y1 = double(t->fy[1] - t->fy[0]) / RASTER_ONE;
    double x2 = double(t->fx[2] - t->fx[0]) / RASTER_ONE, y2 = double(t->fy[2] - t->fy[0]) / RASTER_ONE;
    double z1 = double(t->v[1]->z) - t->v[0]->z, z2 = double(t->v[2]->z) - t->v[0]->z;
    double det = x1 * y2 - x2 * y1;
    double slope = 0;
    // The steeper of |dz/dx| and |dz/dy|. With edges (4,0) and (0,2) and depth differences 0.4 and
    // 0.1, they are 0.1 and 0.05, so slopeScale 2 and bias 0.01 give an offset of 0.21.
    if (det != 0) slope = std::max(std::fabs((z1 * y2 - z2 * y1) / det), std::fabs((x1 * z2 - x2 * z1) / det));
    t->depthOffset = double(bias) + double(slopeScale) * slope;
}

}  // namespace d3d9pipe
