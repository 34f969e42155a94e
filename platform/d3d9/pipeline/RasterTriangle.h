// Triangle setup and rasterization: fixed-point snapping, the top-left fill rule, 2x2 quad
// traversal and perspective-correct attribute interpolation.
#pragma once

#include "PixelMath.h"
#include "SetupVertex.h"

#include <algorithm>
#include <cmath>

namespace d3d9pipe {

constexpr int RASTER_SUBPIXEL_BITS = 8;  // vertices snap to 1/256 pixel
constexpr int64_t RASTER_ONE = int64_t(1) << RASTER_SUBPIXEL_BITS;

// Pixels a draw may touch: [x0, x1) × [y0, y1).
struct RasterRect {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct Triangle {
    const SetupVertex* v[3] = {};  // ordered so that the signed area is positive
    const SetupVertex* flat = nullptr;  // provoking vertex for flat shading (the first one)
    int64_t fx[3] = {}, fy[3] = {};     // snapped positions
    int64_t area = 0;                   // twice the area in subpixel units squared
    bool clockwise = false;             // winding on screen before reordering
    bool topLeft[3] = {};               // edge opposite vertex i is a top or left edge
    double rhw[3] = {};
    double depthOffset = 0;  // D3DRS_DEPTHBIAS plus the slope-scaled part, added to z
};

// Lanes of a quad: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
struct Quad {
    int32_t x = 0, y = 0;  // top-left pixel (even coordinates)
    uint32_t mask = 0;     // covered lanes
    int64_t w[4][3] = {};  // edge values: the barycentric numerators of each lane
};

// D3DRS_DEPTHBIAS + D3DRS_SLOPESCALEDEPTHBIAS × the triangle's largest depth slope per pixel.
void ApplyDepthBias(float bias, float slopeScale, Triangle* tri);

// Snaps and orders the vertices; false when the triangle is degenerate, not finite or culled.
bool SetupTriangle(const SetupVertex* a, const SetupVertex* b, const SetupVertex* c, DWORD cullMode,
                   Triangle* tri);

inline int64_t EdgeValue(const Triangle& t, int edge, int64_t px, int64_t py) {
    // Edge i runs between the two vertices other than vertex i.
    int a = (edge + 1) % 3, b = (edge + 2) % 3;
    return (t.fx[b] - t.fx[a]) * (py - t.fy[a]) - (t.fy[b] - t.fy[a]) * (px - t.fx[a]);
}

inline bool Inside(const Triangle& t, const int64_t w[3]) {
    for (int i = 0; i < 3; ++i) {
        if (w[i] < 0 || (w[i] == 0 && !t.topLeft[i])) return false;
    }
    return true;
}

// Visits every quad with at least one covered pixel inside clip.
template <class Visit>
void RasterizeTriangle(const Triangle& t, const RasterRect& clip, Visit&& visit) {
    int64_t minX = std::min({t.fx[0], t.fx[1], t.fx[2]}), maxX = std::max({t.fx[0], t.fx[1], t.fx[2]});
    int64_t minY = std::min({t.fy[0], t.fy[1], t.fy[2]}), maxY = std::max({t.fy[0], t.fy[1], t.fy[2]});
    // Pixel centres lie at integer coordinates.
    int64_t x0 = std::max<int64_t>(clip.x0, (minX + RASTER_ONE - 1) >> RASTER_SUBPIXEL_BITS);
    int64_t x1 = std::min<int64_t>(clip.x1 - 1, maxX >> RASTER_SUBPIXEL_BITS);
    int64_t y0 = std::max<int64_t>(clip.y0, (minY + RASTER_ONE - 1) >> RASTER_SUBPIXEL_BITS);
    int64_t y1 = std::min<int64_t>(clip.y1 - 1, maxY >> RASTER_SUBPIXEL_BITS);
    if (x0 > x1 || y0 > y1) return;
    x0 &= ~int64_t(1);
    y0 &= ~int64_t(1);
    Quad q;
    for (int64_t y = y0; y <= y1; y += 2) {
        for (int64_t x = x0; x <= x1; x += 2) {
            q.x = int32_t(x);
            q.y = int32_t(y);
            q.mask = 0;
            for (int lane = 0; lane < 4; ++lane) {
                int64_t px = x + (lane & 1), py = y + (lane >> 1);
                for (int e = 0; e < 3; ++e) q.w[lane][e] = EdgeValue(t, e, px * RASTER_ONE, py * RASTER_ONE);
                if (px >= clip.x0 && px < clip.x1 && py >= clip.y0 && py < clip.y1 && Inside(t, q.w[lane]))
                    q.mask |= 1u << lane;
            }
            if (q.mask) visit(q);
        }
    }
}

// Perspective-correct barycentric weights of one lane (they sum to one).
inline void PerspectiveWeights(const Triangle& t, const int64_t w[3], double out[3]) {
    double l0 = double(w[0]) * t.rhw[0], l1 = double(w[1]) * t.rhw[1], l2 = double(w[2]) * t.rhw[2];
    double sum = l0 + l1 + l2;
    double inv = sum != 0.0 ? 1.0 / sum : 0.0;
    out[0] = l0 * inv;
    out[1] = l1 * inv;
    out[2] = l2 * inv;
}

inline float Interpolate(const double p[3], float a0, float a1, float a2) {
    return float(p[0] * a0 + p[1] * a1 + p[2] * a2);
}

// Depth interpolates linearly in screen space.
inline float InterpolateDepth(const Triangle& t, const int64_t w[3]) {
    double z = (double(w[0]) * t.v[0]->z + double(w[1]) * t.v[1]->z + double(w[2]) * t.v[2]->z) / double(t.area);
    return float(z + t.depthOffset);
}

// Colours are iterated at 8 bits per channel, as the hardware's colour interpolators do.
inline float QuantizeColor(float c) { return RoundToUnorm8(c); }

}  // namespace d3d9pipe
