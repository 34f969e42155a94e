// Clear: fills rectangles of the render target and the depth/stencil buffer.
#include "Pipeline.h"

#include <algorithm>
#include <cstring>

namespace d3d9pipe {
namespace {

// Fills boxes of the colour target and the depth/stencil surface directly in memory. Clear first
// narrows the allowed area to the viewport and, when enabled, the scissor rectangle, and prepares
// the colour texel and depth value once. Each requested box is then cut to that area and to each
// surface on its own, since the two may differ in size. Where whole texels are overwritten, one
// row is built and copied down; otherwise ForEachPixel visits the texels one by one.
struct ClearBox {
    LONG x1, y1, x2, y2;
};

// Boxes that don't overlap give an inverted result, not a zero one: x ranges 0..10 and 20..30 give
// x1 = 20 and x2 = 10. Callers must test x1 < x2 and y1 < y2 or loop with those bounds.
ClearBox Intersect(ClearBox a, ClearBox b) {
    return {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}

// Writes count copies of a texel of the given size from row on (fixed-size copies for the
// common sizes, which the compiler turns into plain stores).
void FillTexels(uint8_t* row, size_t count, const uint8_t* texel, uint32_t bytes) {
    switch (bytes) {
    case 4:
        for (size_t i = 0; i < count; ++i) std::memcpy(row + 4 * i, texel, 4);
        return;
    case 2:
        for (size_t i = 0; i < count; ++i) std::memcpy(row + 2 * i, texel, 2);
        return;
    default:
        for (size_t i = 0; i < count; ++i) std::memcpy(row + bytes * i, texel, bytes);
        return;
    }
}

// Does nothing when the surface has no memory, an unknown texel size or a pitch shorter than a
// row. It cuts the box to the surface itself, so callers may pass one that reaches past the edges.
template <class Fill>
void ForEachPixel(const SurfaceView& surface, ClearBox box, Fill fill) {
    uint32_t bpp = BytesPerPixel(surface.format);
    if (!surface.bits || bpp == 0 || surface.pitch < int64_t(surface.width) * bpp) return;
    box = Intersect(box, {0, 0, LONG(surface.width), LONG(surface.height)});
    for (LONG y = box.y1; y < box.y2; ++y) {
        uint8_t* row = surface.bits + ptrdiff_t(y) * surface.pitch;
        for (LONG x = box.x1; x < box.x2; ++x) fill(row + size_t(x) * bpp);
    }
}

}  // namespace

void Clear(const DrawState& state, uint32_t count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
           DWORD stencil) {
    const D3DVIEWPORT9& vp = state.viewport;
    ClearBox limit = {LONG(vp.X), LONG(vp.Y), LONG(vp.X + vp.Width), LONG(vp.Y + vp.Height)};
    if (state.renderStates[D3DRS_SCISSORTESTENABLE]) {
        const RECT& s = state.scissorRect;
        limit = Intersect(limit, {s.left, s.top, s.right, s.bottom});
    }

    // The clear colour is converted once into each target's texel.
    struct TargetFill {
        SurfaceView view;
        uint32_t bytes = 0;
        uint8_t texel[16] = {};  // the widest texel: four 32-bit floats
    };
    TargetFill targets[MAX_RENDER_TARGETS];
    uint32_t targetCount = 0;
    for (uint32_t i = 0; i < MAX_RENDER_TARGETS; ++i) {
        const SurfaceView& rt = i == 0 ? state.renderTarget : state.extraTargets[i - 1];
        uint32_t bytes = BytesPerPixel(rt.format);
        if (!(flags & D3DCLEAR_TARGET) || !rt.bits || !IsColorFormat(rt.format) || rt.pitch < int64_t(rt.width) * bytes)
            continue;
        TargetFill& t = targets[targetCount++];
        t.view = rt;
        t.bytes = bytes;
        EncodeD3DColor(rt.format, color, t.texel);
    }

    const SurfaceView& ds = state.depthStencil;
    uint32_t depth = DepthFromFloat(ds.format, z);
    bool clearDepth = (flags & D3DCLEAR_ZBUFFER) && DepthBits(ds.format) != 0;
    bool clearStencil = (flags & D3DCLEAR_STENCIL) && StencilBits(ds.format) != 0;

    auto clearBox = [&](ClearBox box) {
        box = Intersect(box, limit);
        if (box.x1 >= box.x2 || box.y1 >= box.y2) return;
        for (uint32_t i = 0; i < targetCount; ++i) {
            // Fill the box's first row texel by texel, then copy that row down.
            const SurfaceView& rt = targets[i].view;
            const uint32_t rtBytes = targets[i].bytes;
            ClearBox b = Intersect(box, {0, 0, LONG(rt.width), LONG(rt.height)});
            if (b.x1 < b.x2 && b.y1 < b.y2) {
                size_t rowBytes = size_t(b.x2 - b.x1) * rtBytes;
                uint8_t* first = rt.bits + ptrdiff_t(b.y1) * rt.pitch + size_t(b.x1) * rtBytes;
                FillTexels(first, size_t(b.x2 - b.x1), targets[i].texel, rtBytes);
                for (LONG y = b.y1 + 1; y < b.y2; ++y)
                    std::memcpy(first + ptrdiff_t(y - b.y1) * rt.pitch, first, rowBytes);
            }
        }
        if (clearDepth || clearStencil) {
            auto write = [&](uint8_t* p) {
                if (clearDepth) WriteDepth(ds.format, depth, p);
                if (clearStencil) WriteStencil(ds.format, stencil, p);
            };
            // When every defined field of the texel is cleared, the first row is written texel
            // by texel and copied down (unused X bits are undefined); otherwise the fields that
            // stay are kept pixel by pixel.
            bool whole = (clearDepth || DepthBits(ds.format) == 0) && (clearStencil || StencilBits(ds.format) == 0);
            ClearBox b = Intersect(box, {0, 0, LONG(ds.width), LONG(ds.height)});
            uint32_t dsBytes = BytesPerPixel(ds.format);
            if (whole && ds.bits && dsBytes && ds.pitch >= int64_t(ds.width) * dsBytes && b.x1 < b.x2 && b.y1 < b.y2) {
                uint8_t cleared[4] = {};
                write(cleared);
                FillTexels(ds.bits + ptrdiff_t(b.y1) * ds.pitch + size_t(b.x1) * dsBytes, size_t(b.x2 - b.x1), cleared,
                           dsBytes);
                size_t rowBytes = size_t(b.x2 - b.x1) * dsBytes;
                uint8_t* first = ds.bits + ptrdiff_t(b.y1) * ds.pitch + size_t(b.x1) * dsBytes;
                for (LONG y = b.y1 + 1; y < b.y2; ++y) std::memcpy(first + ptrdiff_t(y - b.y1) * ds.pitch, first, rowBytes);
            } else {
                ForEachPixel(ds, box, write);
            }
        }
    };

    if (count == 0 || rects == nullptr) {
        clearBox(limit);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) clearBox({rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2});
}

}  // namespace d3d9pipe
