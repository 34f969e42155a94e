// Triangle setup: snaps vertices to the subpixel grid, orders them and classifies edges.
#include "RasterTriangle.h"

namespace d3d9pipe {
namespace {

constexpr double RASTER_LIMIT = double(1 << 22);  // pixels; farther vertices are refused

bool Snap(float value, int64_t* out) {
    if (!std::isfinite(value) || std::fabs(double(value)) > RASTER_LIMIT) return false;
    *out = int64_t(std::llround(double(value) * double(RASTER_ONE)));
    return true;
}

}  // namespace

bool SetupTriangle(const SetupVertex* a, const SetupVertex* b, const SetupVertex* c, DWORD cullMode,
                   Triangle* tri) {
    Triangle t;
    t.v[0] = a;
    t.v[1] = b;
    t.v[2] = c;
    t.flat = a;
    for (int i = 0; i < 3; ++i) {
        if (!Snap(t.v[i]->x, &t.fx[i]) || !Snap(t.v[i]->y, &t.fy[i])) return false;
        if (!std::isfinite(t.v[i]->rhw) || !std::isfinite(t.v[i]->z)) return false;
    }
    int64_t area = (t.fx[1] - t.fx[0]) * (t.fy[2] - t.fy[0]) - (t.fy[1] - t.fy[0]) * (t.fx[2] - t.fx[0]);
    if (area == 0) return false;
    // With y pointing down, a positive area is a clockwise triangle on screen.
    t.clockwise = area > 0;
    if (cullMode == D3DCULL_CW && t.clockwise) return false;
    if (cullMode == D3DCULL_CCW && !t.clockwise) return false;
    if (area < 0) {
        std::swap(t.v[1], t.v[2]);
        std::swap(t.fx[1], t.fx[2]);
        std::swap(t.fy[1], t.fy[2]);
        area = -area;
    }
    t.area = area;
    for (int i = 0; i < 3; ++i) {
        int from = (i + 1) % 3, to = (i + 2) % 3;
        int64_t dx = t.fx[to] - t.fx[from], dy = t.fy[to] - t.fy[from];
        // In this winding, left edges run upwards and top edges run rightwards.
        t.topLeft[i] = dy < 0 || (dy == 0 && dx > 0);
        t.rhw[i] = double(t.v[i]->rhw);
    }
    *tri = t;
    return true;
}

void ApplyDepthBias(float bias, float slopeScale, Triangle* t) {
    if (bias == 0.0f && slopeScale == 0.0f) return;
    // The plane z = a x + b y + c through the three snapped vertices, per pixel.
    double x1 = double(t->fx[1] - t->fx[0]) / RASTER_ONE, y1 = double(t->fy[1] - t->fy[0]) / RASTER_ONE;
    double x2 = double(t->fx[2] - t->fx[0]) / RASTER_ONE, y2 = double(t->fy[2] - t->fy[0]) / RASTER_ONE;
    double z1 = double(t->v[1]->z) - t->v[0]->z, z2 = double(t->v[2]->z) - t->v[0]->z;
    double det = x1 * y2 - x2 * y1;
    double slope = 0;
    if (det != 0) slope = std::max(std::fabs((z1 * y2 - z2 * y1) / det), std::fabs((x1 * z2 - x2 * z1) / det));
    t->depthOffset = double(bias) + double(slopeScale) * slope;
}

}  // namespace d3d9pipe
