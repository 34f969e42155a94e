// Draw: validates the call, fetches vertices and assembles triangles with their planes.
#include "CpuDispatch.h"
#include "DrawContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace d3d9pipe {
namespace {

// Turns a draw call into a DrawCommand holding derived state, fetched vertices and set-up
// triangles. AssembleDraw rejects bad calls first, then builds the context, fetches the vertices,
// expands points and lines into two triangles each, and sets up planes for the attributes the
// chosen path reads. Triangles point into the command's vertex array, so it must not reallocate
// once the first of them exists. Draw sends a single call through a queue of its own.
constexpr uint32_t DRAW_MAX_PRIMITIVES = 1u << 24;

// Intersects the viewport, every bound target, the scissor rectangle when enabled and the depth
// surface when used. x1 and y1 are exclusive, and the result may be empty or inverted, which the
// caller has to test.
RasterRect ClipRect(const DrawState& s, const MergeSettings& m) {
    const D3DVIEWPORT9& vp = s.viewport;
    RasterRect r;
    r.x0 = int32_t(std::min<DWORD>(vp.X, 1u << 30));
    r.y0 = int32_t(std::min<DWORD>(vp.Y, 1u << 30));
    // The sum is taken in 64 bits so that it cannot wrap: X = 0xFFFFFFFF with Width = 2 would give
    // 1 in 32 bits. The cap of 1 << 30 then keeps the cast to int32_t positive.
    r.x1 = int32_t(std::min<uint64_t>(uint64_t(vp.X) + vp.Width, 1u << 30));
    r.y1 = int32_t(std::min<uint64_t>(uint64_t(vp.Y) + vp.Height, 1u << 30));
    r.x1 = std::min(r.x1, int32_t(std::min<uint32_t>(s.renderTarget.width, 1u << 30)));
    r.y1 = std::min(r.y1, int32_t(std::min<uint32_t>(s.renderTarget.height, 1u << 30)));
    for (const SurfaceView& extra : s.extraTargets) {
        if (!extra.bits) continue;
        r.x1 = std::min(r.x1, int32_t(std::min<uint32_t>(extra.width, 1u << 30)));
        r.y1 = std::min(r.y1, int32_t(std::min<uint32_t>(extra.height, 1u << 30)));
    }
    if (s.renderStates[D3DRS_SCISSORTESTENABLE]) {
        r.x0 = std::max<int32_t>(r.x0, s.scissorRect.left);
        r.y0 = std::max<int32_t>(r.y0, s.scissorRect.top);
        r.x1 = std::min<int32_t>(r.x1, s.scissorRect.right);
        r.y1 = std::min<int32_t>(r.y1, s.scissorRect.bottom);
    }
    // A depth surface limits the draw only if the merge uses it, so a smaller idle one cuts
    // nothing off.
    if (m.depthTest || m.stencil) {
        r.x1 = std::min(r.x1, int32_t(std::min<uint32_t>(m.depthStencil.width, 1u << 30)));
        r.y1 = std::min(r.y1, int32_t(std::min<uint32_t>(m.depthStencil.height, 1u << 30)));
    }
    return r;
}

// Float render states hold the float's bits in a DWORD, so they are copied, not converted:
// 0x3F800000 reads as 1.0. NaN and infinity become 0 to keep them out of the geometry.
float FloatState(const DrawState& s, D3DRENDERSTATETYPE state) {
    float f;
    std::memcpy(&f, &s.renderStates[state], sizeof f);
    return std::isfinite(f) ? f : 0.0f;
}

// A point is a screen-aligned square around its vertex, as wide as its size (the vertex's own
// or D3DRS_POINTSIZE) clamped to D3DRS_POINTSIZE_MIN and then to D3DRS_POINTSIZE_MAX and
// MAX_POINT_SIZE; with point sprites its texture coordinates run from (0, 0) at the top left
// to (1, 1).
void PointCorners(const DrawState& s, const SetupVertex& p, float size, SetupVertex out[4]) {
    if (!(size >= 0.0f)) size = 0.0f;  // NaN and negative sizes draw nothing
    size = std::max(size, FloatState(s, D3DRS_POINTSIZE_MIN));
    size = std::min(size, std::min(std::max(0.0f, FloatState(s, D3DRS_POINTSIZE_MAX)), MAX_POINT_SIZE));
    float h = size / 2;
    // Corners go round the square from the top left, so that 0-1-2 and 0-2-3 cover it with one
    // shared diagonal.
    const float dx[4] = {-h, h, h, -h}, dy[4] = {-h, -h, h, h};
    bool sprite = s.renderStates[D3DRS_POINTSPRITEENABLE] != 0;
    for (int k = 0; k < 4; ++k) {
        out[k] = p;
        out[k].x = p.x + dx[k];
        out[k].y = p.y + dy[k];
        if (sprite) {
            // Each coordinate set gets the sprite corners in its first two components; the rest
            // keep the vertex's values.
            for (auto& t : out[k].tex) {
                t[0] = dx[k] > 0 ? 1.0f : 0.0f;
                t[1] = dy[k] > 0 ? 1.0f : 0.0f;
            }
        }
    }
}

// A line is a one-pixel-wide band along its major axis, so it lights one pixel per column (or
// row); D3DRS_LASTPIXEL extends it by half a pixel to include the end pixel.
void LineCorners(const DrawState& s, const SetupVertex& a, const SetupVertex& b, SetupVertex out[4]) {
    float dx = b.x - a.x, dy = b.y - a.y;
    // The band is widened along the minor axis: a line from (2, 5) to (10, 7) is x-major, so its
    // corners lie half a pixel above and below it. A tie counts as x-major.
    bool xMajor = std::fabs(dx) >= std::fabs(dy);
    float ox = xMajor ? 0.0f : 0.5f, oy = xMajor ? 0.5f : 0.0f;
    SetupVertex end = b;
    if (s.renderStates[D3DRS_LASTPIXEL]) {
        float len = xMajor ? std::fabs(dx) : std::fabs(dy);
        if (len > 0) {
            // Dividing both parts by the major length keeps the slope: from (2, 5) to (10, 7) the
            // end moves to (10.5, 7.125). The test above avoids 0 / 0 when both ends coincide.
            end.x += dx / len * 0.5f;
            end.y += dy / len * 0.5f;
        }
    }
    out[0] = a;
    out[1] = end;
    out[2] = end;
    out[3] = a;
    out[0].x -= ox, out[0].y -= oy;
    out[1].x -= ox, out[1].y -= oy;
    out[2].x += ox, out[2].y += oy;
    out[3].x += ox, out[3].y += oy;
}

}  // namespace

// The order matters: ClipRect needs the merge settings, and PrepareFast reads the shader or
// stages, the merge and the fog. The context keeps a plain pointer to the state, which must
// outlive it.
void BuildDrawContext(const DrawState& state, PipelineKind kind, DrawContext* context) {
    DrawContext& c = *context;
    c.state = &state;
    c.merge = ReadMerge(state);
    c.clip = ClipRect(state, c.merge);
    c.flatShading = state.renderStates[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    if (state.pixelShader) {
        c.shader = std::make_unique<ShaderContext>();
        PrepareShaderContext(state, *state.pixelShader, c.shader.get());
    } else {
        c.stages = ReadFixedStages(state);
    }
    c.fog = ReadFog(state, state.pixelShader && state.pixelShader->version >= D3DPS_VERSION(3, 0));
    if (kind == PipelineKind::Fast) PrepareFast(c);
    c.routines = &ActiveBlockRoutines();
}

const char* FastRoutineFor(const DrawState& state) {
    DrawContext c;
    BuildDrawContext(state, PipelineKind::Fast, &c);
    return FastRoutineName(c);
}

// Vertices and triangles are appended and indexed from 0, so the command must arrive with both
// arrays empty. A count of zero succeeds before the other arguments are looked at.
HRESULT AssembleDraw(const std::shared_ptr<const DrawState>& snapshot, PipelineKind kind, D3DPRIMITIVETYPE type,
                     uint32_t primitiveCount, const uint8_t* vertices, uint32_t stride, DrawCommand* out) {
    const DrawState& state = *snapshot;
    if (primitiveCount == 0) return D3D_OK;
    if (!vertices || primitiveCount > DRAW_MAX_PRIMITIVES) return D3DERR_INVALIDCALL;
    const SurfaceView& rt = state.renderTarget;
    if (!rt.bits || !IsColorFormat(rt.format) || rt.pitch < int64_t(rt.width) * BytesPerPixel(rt.format))
        return D3DERR_INVALIDCALL;
    for (const SurfaceView& extra : state.extraTargets)
        if (extra.bits && (!IsColorFormat(extra.format) || extra.pitch < int64_t(extra.width) * BytesPerPixel(extra.format)))
            return D3DERR_INVALIDCALL;
    const SurfaceView& ds = state.depthStencil;
    if (ds.bits && ds.pitch < int64_t(ds.width) * BytesPerPixel(ds.format)) return D3DERR_INVALIDCALL;
    VertexLayout layout;
    // A stride larger than the layout is fine, the extra bytes being skipped; a smaller one would
    // make vertices overlap.
    if (!DescribeFvf(state.fvf, &layout, nullptr) || stride < layout.size) return D3DERR_INVALIDCALL;

    uint32_t vertexCount;
    // Four triangles need 12 vertices as a list and 6 as a strip or fan; four lines need 8 or 5.
    // The primitive cap keeps the largest count, 3 * 16777216 = 50331648, within 32 bits.
    switch (type) {
    case D3DPT_TRIANGLELIST: vertexCount = primitiveCount * 3; break;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: vertexCount = primitiveCount + 2; break;
    case D3DPT_POINTLIST: vertexCount = primitiveCount; break;
    case D3DPT_LINELIST: vertexCount = primitiveCount * 2; break;
    case D3DPT_LINESTRIP: vertexCount = primitiveCount + 1; break;
    default: return D3DERR_INVALIDCALL;
    }

    // Sharing ownership of the snapshot keeps the context's plain state pointer valid for the life
    // of the command.
    out->state = snapshot;
    const DrawState& s = state;
    DrawContext& c = out->context;
    BuildDrawContext(s, kind, &c);
    if (c.clip.x0 >= c.clip.x1 || c.clip.y0 >= c.clip.y1) return D3D_OK;

    bool corners = type == D3DPT_POINTLIST || type == D3DPT_LINELIST || type == D3DPT_LINESTRIP;
    std::vector<SetupVertex>& v = out->vertices;
    // Triangles point into the vertices: room for the corners of points and lines is made first.
    v.reserve(vertexCount + (corners ? 4 * size_t(primitiveCount) : 0));
    for (uint32_t i = 0; i < vertexCount; ++i) v.push_back(FetchVertex(layout, vertices + size_t(i) * stride));

    DWORD cull = s.renderStates[D3DRS_CULLMODE];
    // The fast path's masks are filled in by PrepareFast, so they can be read only after
    // BuildDrawContext; the reference path takes all eight sets.
    uint32_t texSets = kind == PipelineKind::Reference ? 0xFF : c.fast.texSetMask;
    bool colors = kind == PipelineKind::Reference || c.fast.colors;
    float bias = FloatState(s, D3DRS_DEPTHBIAS), slopeBias = FloatState(s, D3DRS_SLOPESCALEDEPTHBIAS);
    std::vector<Triangle>& triangles = out->triangles;
    triangles.reserve(corners ? 2 * size_t(primitiveCount) : primitiveCount);
    auto add = [&](const SetupVertex* a, const SetupVertex* b, const SetupVertex* cc, DWORD cullMode) {
        Triangle t;
        // A triangle that setup refuses is dropped here, so the command may hold fewer triangles
        // than primitives.
        if (!SetupTriangle(a, b, cc, cullMode, &t)) return;
        ApplyDepthBias(bias, slopeBias, &t);
        SetupPlanes(&t, texSets, colors, c.flatShading);
        triangles.push_back(t);
    };
    if (corners) {
        for (uint32_t i = 0; i < primitiveCount; ++i) {
            SetupVertex quad[4];
            if (type == D3DPT_POINTLIST) {
                float size = FloatState(s, D3DRS_POINTSIZE);
                // A size stored in the vertex replaces the render state's; it is copied bytewise
                // because vertex data need not be aligned.
                if (layout.pointSizeOffset >= 0)
                    std::memcpy(&size, vertices + size_t(i) * stride + size_t(layout.pointSizeOffset), sizeof size);
                PointCorners(s, v[i], size, quad);
            } else {
                // Line lists pair vertices 0-1, 2-3; strips reuse the previous end, 0-1, 1-2.
                uint32_t first = type == D3DPT_LINELIST ? 2 * i : i;
                LineCorners(s, v[first], v[first + 1], quad);
            }
            // Corners go behind the fetched vertices, within the reserved room: 10 list lines
            // reserve 20 + 40 entries, so earlier triangles' pointers survive the insert.
            size_t base = v.size();
            v.insert(v.end(), quad, quad + 4);
            // Two triangles, never culled: points and lines have no facing.
            add(&v[base], &v[base + 1], &v[base + 2], D3DCULL_NONE);
            add(&v[base], &v[base + 2], &v[base + 3], D3DCULL_NONE);
        }
        return D3D_OK;
    }
    // Strip triangle 0 takes vertices 0, 1, 2 and triangle 1 takes 2, 1, 3; fan triangle 0 takes
    // 1, 2, 0.
    for (uint32_t i = 0; i < primitiveCount; ++i) {
        if (type == D3DPT_TRIANGLELIST) {
            add(&v[3 * i], &v[3 * i + 1], &v[3 * i + 2], cull);
        } else if (type == D3DPT_TRIANGLESTRIP) {
            // Odd triangles swap their first two vertices to keep the strip's winding.
            add(&v[i + (i & 1)], &v[i + 1 - (i & 1)], &v[i + 2], cull);
        } else {
            // Fan triangles run (i + 1, i + 2, 0): the first of them provokes flat shading.
            add(&v[i + 1], &v[i + 2], &v[0], cull);
        }
    }
    return D3D_OK;
}

HRESULT Draw(const DrawState& state, PipelineKind kind, D3DPRIMITIVETYPE type, uint32_t primitiveCount,
             const uint8_t* vertices, uint32_t stride) {
    DrawQueue queue(kind);
    HRESULT hr = queue.Draw(state, type, primitiveCount, vertices, stride);
    // The queue is flushed even after a failed draw, and the caller gets the draw's own result.
    queue.Flush();
    return hr;
}

}  // namespace d3d9pipe
