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

// Attribute planes: a value at pixel (x, y) is (a + ax * dx) + ay * dy in float, with dx and dy
// the pixel's offset from the triangle's origin pixel. Coefficients come from double arithmetic
// at setup; the per-pixel evaluation is the same few float operations on every path, so a
// vectorised routine reproduces the scalar one bit for bit.
enum PlaneIndex : uint32_t {
    PLANE_DIFFUSE = 0,    // four channels
    PLANE_SPECULAR = 4,   // four channels
    PLANE_TEX = 8,        // eight sets of four components
    PLANE_RHW = 40,       // 1/w, the perspective divisor
    PLANE_DEPTH = 41,     // z, linear in screen space
    PLANE_COUNT = 42,
};

struct Plane {
    float a = 0, ax = 0, ay = 0;
};

inline float PlaneAt(const Plane& p, float dx, float dy) { return (p.a + p.ax * dx) + p.ay * dy; }

struct Triangle {
    const SetupVertex* v[3] = {};  // ordered so that the signed area is positive
    const SetupVertex* flat = nullptr;  // provoking vertex for flat shading (the first one)
    int64_t fx[3] = {}, fy[3] = {};     // snapped positions
    int64_t area = 0;                   // twice the area in subpixel units squared
    bool clockwise = false;             // winding on screen before reordering
    bool topLeft[3] = {};               // edge opposite vertex i is a top or left edge
    double depthOffset = 0;  // D3DRS_DEPTHBIAS plus the slope-scaled part, added to z
    // Attributes divide by the interpolated 1/w unless all three vertices share one w, where
    // perspective-correct and screen-linear interpolation coincide.
    bool perspective = false;
    bool flatColors = false;  // colours are the provoking vertex's, constant planes
    int32_t ox = 0, oy = 0;  // origin pixel of the planes
    Plane plane[PLANE_COUNT];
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

// The pixels whose centres (at integer coordinates) lie in the triangle's bounding box and
// inside clip, as inclusive ranges; false when there are none.
inline bool PixelBounds(const Triangle& t, const RasterRect& clip, int64_t& x0, int64_t& x1, int64_t& y0,
                        int64_t& y1) {
    int64_t minX = std::min({t.fx[0], t.fx[1], t.fx[2]}), maxX = std::max({t.fx[0], t.fx[1], t.fx[2]});
    int64_t minY = std::min({t.fy[0], t.fy[1], t.fy[2]}), maxY = std::max({t.fy[0], t.fy[1], t.fy[2]});
    x0 = std::max<int64_t>(clip.x0, (minX + RASTER_ONE - 1) >> RASTER_SUBPIXEL_BITS);
    x1 = std::min<int64_t>(clip.x1 - 1, maxX >> RASTER_SUBPIXEL_BITS);
    y0 = std::max<int64_t>(clip.y0, (minY + RASTER_ONE - 1) >> RASTER_SUBPIXEL_BITS);
    y1 = std::min<int64_t>(clip.y1 - 1, maxY >> RASTER_SUBPIXEL_BITS);
    return x0 <= x1 && y0 <= y1;
}

// Visits every quad with at least one covered pixel inside clip.
template <class Visit>
void RasterizeTriangle(const Triangle& t, const RasterRect& clip, Visit&& visit) {
    int64_t x0, x1, y0, y1;
    if (!PixelBounds(t, clip, x0, x1, y0, y1)) return;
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

// Fills the planes of the texture sets in texSetMask, the colours when asked, depth and 1/w.
void SetupPlanes(Triangle* tri, uint32_t texSetMask, bool colors, bool flatShading);

// Perspective divisor of the pixel at offset (dx, dy): 1 / (1/w), or 1 for an affine triangle.
inline float PerspectiveFactor(const Triangle& t, float dx, float dy) {
    return t.perspective ? 1.0f / PlaneAt(t.plane[PLANE_RHW], dx, dy) : 1.0f;
}

// An attribute at a pixel, given the pixel's perspective divisor.
inline float AttributeAt(const Triangle& t, uint32_t plane, float dx, float dy, float r) {
    float value = PlaneAt(t.plane[plane], dx, dy);
    return t.perspective ? value * r : value;
}

// A colour channel (a plane below PLANE_TEX) at a pixel, iterated at 8 bits.
inline float ColorAt(const Triangle& t, uint32_t plane, float dx, float dy, float r) {
    float value = t.flatColors ? t.plane[plane].a : AttributeAt(t, plane, dx, dy, r);
    return RoundToUnorm8(value);
}

// Depth interpolates linearly in screen space.
inline float DepthAt(const Triangle& t, float dx, float dy) {
    return PlaneAt(t.plane[PLANE_DEPTH], dx, dy) + float(t.depthOffset);
}

}  // namespace d3d9pipe
