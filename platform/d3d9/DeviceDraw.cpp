// Scenes, Clear and the draw calls, which hand a snapshot of the device state to the pipeline.
#include <algorithm>

#include "Device.h"
#include "FormatRules.h"
#include "IndexBuffer.h"
#include "PixelShader.h"
#include "Surface.h"
#include "Texture.h"
#include "VertexBuffer.h"
#include "VertexDeclaration.h"
#include "VertexShader.h"
#include "VertexOutput.h"
#include "VertexShading.h"
#include "VertexProcessing.h"
#include "VertexTextures.h"

namespace d3d9 {

namespace {

// Turns draw calls and clears into work for queue_. Draws that use a declaration, a vertex shader
// or indices first list their vertex numbers in an order vector; DrawFetched then either shades
// those vertices or assembles them into an FVF layout for DrawVertices. Other draws reach
// DrawVertices directly. PrepareDraw refreshes state_.draw from the current bindings just before
// the queue receives it. Draws need an open scene, and on a device that is not operational they
// are checked but not queued. ProcessVertices shares the fetching and shading steps but writes its
// result to a vertex buffer.
UINT VertexCountOf(D3DPRIMITIVETYPE type, UINT primitives) {
    switch (type) {
        case D3DPT_POINTLIST: return primitives;
        case D3DPT_LINELIST: return primitives * 2;
        case D3DPT_LINESTRIP: return primitives + 1;
        case D3DPT_TRIANGLELIST: return primitives * 3;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN: return primitives + 2;
        default: return 0;
    }
}

// Rectangles that do not overlap give an inverted result, not an error: {0,0,10,10} with
// {20,0,30,10} gives left 20 and right 10. Test the result with IsEmpty before using it.
RECT Intersect(const RECT& a, const RECT& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// Also true for an inverted rectangle, which is how Intersect shows that there is no overlap.
bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

}  // namespace

// Scenes do not nest: a second BeginScene before EndScene is refused and leaves the open scene as
// it was. Clear and ProcessVertices do not test inScene_, so they also work outside a scene.
STDMETHODIMP Device::BeginScene() {
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
}

STDMETHODIMP Device::EndScene() {
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    // Draws recorded during the scene are carried out here instead of waiting for a later flush.
    FlushDraws();
    return D3D_OK;
}

// Returns state_.draw itself, not a copy, so a field that a caller changes afterwards stays
// changed in the device until it is put back. Unbound slots are set to null or an empty view so
// that nothing from an earlier draw remains in them.
d3d9pipe::DrawState& Device::PrepareDraw() {
    d3d9pipe::DrawState& s = state_.draw;
    for (UINT i = 0; i < d3d9pipe::SAMPLER_COUNT; ++i)
        s.textures[i] = state_.textures[i] ? state_.textures[i]->View() : nullptr;
    s.pixelShader = state_.pixelShader ? state_.pixelShader->Program() : nullptr;
    s.renderTarget = renderTarget_ ? renderTarget_->View() : d3d9pipe::SurfaceView();
    // Target 0 lives in renderTarget_, so there is one extra target fewer than MAX_RENDER_TARGETS:
    // with a maximum of 4, i would run from 0 to 2.
    for (UINT i = 0; i + 1 < d3d9pipe::MAX_RENDER_TARGETS; ++i)
        s.extraTargets[i] = extraTargets_[i] ? extraTargets_[i]->View() : d3d9pipe::SurfaceView();
    s.depthStencil = depthStencil_ ? depthStencil_->View() : d3d9pipe::SurfaceView();
    return s;
}

// The parameters are checked first, so wrong ones fail even on a lost device; after that, a device
// that is not operational reports success without clearing. The area cleared is the overlap of the
// viewport, the render target, the scissor rectangle if enabled, and the caller's rectangles if
// there are any.
STDMETHODIMP Device::Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) {
    if (Flags == 0 || (Flags & ~DWORD(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))) return D3DERR_INVALIDCALL;
    // Count and pointer must agree: a count without rectangles and rectangles without a count are
    // both refused.
    if ((Count && !pRects) || (!Count && pRects)) return D3DERR_INVALIDCALL;
    if ((Flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depthStencil_) return D3DERR_INVALIDCALL;
    if ((Flags & D3DCLEAR_STENCIL) && !HasStencil(depthStencil_->Layout().format)) return D3DERR_INVALIDCALL;
    // The range test is negated so that a NaN depth, for which both comparisons are false, is
    // refused as well.
    if ((Flags & D3DCLEAR_ZBUFFER) && !(Z >= 0.0f && Z <= 1.0f)) return D3DERR_INVALIDCALL;
    if (cooperation_ != Cooperation::Operational || !renderTarget_) return D3D_OK;

    const D3DVIEWPORT9& v = state_.draw.viewport;
    // Right and bottom are exclusive: a viewport at X 100 with width 200 covers 100 up to but not
    // including 300.
    RECT clip = {LONG(v.X), LONG(v.Y), LONG(v.X + v.Width), LONG(v.Y + v.Height)};
    clip = Intersect(clip, {0, 0, LONG(renderTarget_->Layout().width), LONG(renderTarget_->Layout().height)});
    if (state_.draw.renderStates[D3DRS_SCISSORTESTENABLE]) clip = Intersect(clip, state_.draw.scissorRect);
    std::vector<D3DRECT> rects;
    if (Count == 0) {
        if (!IsEmpty(clip)) rects.push_back({clip.left, clip.top, clip.right, clip.bottom});
    } else {
        for (DWORD i = 0; i < Count; ++i) {
            // With a clip of {0,0,640,480}, the rectangle {600,400,700,500} is cut to
            // {600,400,640,480}; one that starts at x 700 comes out inverted and is dropped.
            RECT r = Intersect(clip, {pRects[i].x1, pRects[i].y1, pRects[i].x2, pRects[i].y2});
            if (!IsEmpty(r)) rects.push_back({r.left, r.top, r.right, r.bottom});
        }
    }
    if (rects.empty()) return D3D_OK;
    queue_.Clear(PrepareDraw(), UINT(rects.size()), rects.data(), Flags, Color, Z, Stencil);
    return D3D_OK;
}

// The layout comes from state_.draw.fvf, so that must describe the data passed in; available is
// the number of bytes readable from vertices onward. XYZRHW positions are queued as they are,
// while XYZ positions go through ProcessPrimitives first.
HRESULT Device::DrawVertices(D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* vertices, UINT stride,
                             UINT available) {
    if (!inScene_) return D3DERR_INVALIDCALL;
    UINT needed = VertexCountOf(type, primitiveCount);
    if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN) return D3DERR_INVALIDCALL;
    // This follows the type check, so an unknown type fails even without primitives, while an
    // empty draw of a known type succeeds. It also keeps an empty point or triangle list from
    // reaching needed - 1 below, which would wrap.
    if (primitiveCount == 0) return D3D_OK;
    const DWORD fvf = state_.draw.fvf;
    const UINT vertexSize = FvfVertexSize(fvf);
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    if ((position != D3DFVF_XYZRHW && position != D3DFVF_XYZ) || vertexSize == 0 || stride < vertexSize)
        return D3DERR_INVALIDCALL;
    // The last vertex needs vertexSize bytes, not a full stride. Two triangles in a list are 6
    // vertices; with stride 32 and size 28 they need 5 * 32 + 28 = 188 bytes, not 192. The 64-bit
    // product keeps large draws from wrapping past the check.
    if (uint64_t(needed - 1) * stride + vertexSize > available) return D3DERR_INVALIDCALL;
    if (!renderTarget_) return D3DERR_INVALIDCALL;
    if (position == D3DFVF_XYZ) {
        // Software vertex processing turns them into pre-transformed triangles.
        ProcessedPrimitives processed;
        HRESULT hr = ProcessPrimitives(state_, type, primitiveCount, vertices, stride, processed);
        // Processing has already run by now, so its errors reach the caller even when the device
        // is lost. If it left no primitives, there is nothing to queue and the draw succeeds.
        if (FAILED(hr) || cooperation_ != Cooperation::Operational || processed.count == 0) return hr;
        // s refers to state_.draw, so the processed FVF code must be swapped back whatever Draw
        // returns. Otherwise the next draw would read the application's vertices by the wrong
        // layout.
        d3d9pipe::DrawState& s = PrepareDraw();
        s.fvf = processed.fvf;
        hr = queue_.Draw(s, processed.type, processed.count, processed.vertices.data(), processed.stride);
        s.fvf = fvf;
        return hr;
    }
    if (cooperation_ != Cooperation::Operational) return D3D_OK;
    return queue_.Draw(PrepareDraw(), type, primitiveCount, vertices, stride);
}

// Run before any vertices are fetched; DrawVertices makes the same tests for the paths that enter
// it directly. A missing render target is an error here, whereas Clear accepts it.
HRESULT Device::CheckDraw(D3DPRIMITIVETYPE type) const {
    if (!inScene_ || type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN || !renderTarget_) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// Fills one view per stream slot and returns false if a stream that the draw reads is locked. A
// lock on a stream that is not read does no harm. Unbound streams, and offsets at or past the end
// of the buffer, leave an empty view, which the fetching code refuses if an element needs it.
bool Device::BoundStreams(StreamView (&streams)[MAX_STREAMS]) const {
    bool read[MAX_STREAMS] = {};
    if (state_.declaration) {
        for (const D3DVERTEXELEMENT9& e : state_.declaration->Elements()) read[e.Stream] = true;
    } else {
        // Without a declaration the FVF code describes a single interleaved vertex, read from
        // stream 0.
        read[0] = true;
    }
    for (UINT i = 0; i < MAX_STREAMS; ++i) {
        const StreamBinding& b = state_.streams[i];
        streams[i] = StreamView();
        if (!b.buffer) continue;
        if (read[i] && b.buffer->IsLocked()) return false;
        // The length shrinks with the offset: a buffer of 1000 bytes bound at offset 400 gives a
        // view of 600 bytes. The test above keeps this subtraction from wrapping.
        if (b.offset < b.buffer->Length())
            streams[i] = {b.buffer->Data() + b.offset, b.buffer->Length() - b.offset, b.stride};
    }
    return true;
}

namespace {

// The elements a vertex shader reads: the declaration's or those of the FVF code (into fromFvf);
// null for an invalid code.
const std::vector<D3DVERTEXELEMENT9>* ShaderInputs(const DeviceState& state, std::vector<D3DVERTEXELEMENT9>& fromFvf) {
    // The result may point at fromFvf, so the caller's vector has to live as long as the returned
    // pointer is used.
    if (state.declaration) return &state.declaration->Elements();
    return ElementsOfFvf(state.draw.fvf, fromFvf) ? &fromFvf : nullptr;
}

// Pre-transformed vertices bypass a vertex shader.
bool IsPretransformed(const std::vector<D3DVERTEXELEMENT9>& elements) {
    for (const D3DVERTEXELEMENT9& e : elements)
        if (e.Usage == D3DDECLUSAGE_POSITIONT) return true;
    return false;
}

// The vertices at the given indices in the FVF layout the fixed-function stage reads: assembled
// from the declaration's elements, or gathered from stream 0 by the FVF code. False when a
// stream is missing or too short.
bool FixedFunctionInput(const DeviceState& state, const StreamView (&streams)[MAX_STREAMS],
                        const std::vector<uint32_t>& order, std::vector<uint8_t>& vertices, DWORD& fvf, UINT& size) {
    // Both branches produce one vertex per entry of order, repeats included, so the result can be
    // drawn without indices. fvf and size describe that result and are set by the branch taken.
    if (state.declaration) {
        const std::vector<D3DVERTEXELEMENT9>& elements = state.declaration->Elements();
        FixedVertexFormat format;
        if (!FixedFormatOf(elements, format)) return false;
        for (const D3DVERTEXELEMENT9& e : elements)
            if (!streams[e.Stream].data) return false;
        if (!AssembleVertices(elements, format, streams, order.data(), UINT(order.size()), vertices)) return false;
        fvf = format.fvf;
        size = format.stride;
    } else {
        fvf = state.draw.fvf;
        size = FvfVertexSize(fvf);
        if (size == 0 || !streams[0].data || streams[0].stride < size) return false;
        if (!GatherVertices(streams[0], size, order.data(), UINT(order.size()), vertices)) return false;
    }
    // DrawFetched passes the byte count on as a UINT, so a larger result would lose its upper bits
    // there.
    return vertices.size() <= 0xFFFFFFFFu;
}

}  // namespace

// Needs a bound vertex shader, which callers test for first. The result has two parts: slots[i] is
// the place in shaded of the vertex at position i of order, so positions can share one shaded
// vertex.
bool Device::ShadeOrder(const std::vector<D3DVERTEXELEMENT9>& elements, const StreamView (&streams)[MAX_STREAMS],
                        const std::vector<uint32_t>& order, std::vector<ClipVertex>& shaded,
                        std::vector<uint32_t>& slots) {
    for (const D3DVERTEXELEMENT9& e : elements)
        if (!streams[e.Stream].data) return false;
    const VertexShaderProgram& program = state_.vertexShader->Program();
    // Vertex textures are read now, so draws recorded into them must have been carried out.
    if (program.samplerMask) FlushDraws();
    const VertexTextures textures(state_, program);
    // constants holds a pointer to the local textures object, which therefore has to stay alive
    // until RunShader returns.
    const VsConstants constants = {state_.vsConstantsF, state_.vsConstantsI, state_.vsConstantsB, &textures};
    return RunShader(state_, program, elements, streams, order, constants, shaded, slots);
}

// Shaded vertices still need clipping, so ClipPrimitives turns them into primitives with their own
// type, count and FVF code. That code replaces the device's one just for the queue call, as in
// DrawVertices.
HRESULT Device::DrawShaded(D3DPRIMITIVETYPE type, UINT primitiveCount, const std::vector<uint32_t>& order,
                           const StreamView (&streams)[MAX_STREAMS], const std::vector<D3DVERTEXELEMENT9>& elements) {
    std::vector<ClipVertex> shaded;
    std::vector<uint32_t> slots;
    if (!ShadeOrder(elements, streams, order, shaded, slots)) return D3DERR_INVALIDCALL;
    ProcessedPrimitives processed;
    // The clipper asks for vertices by their position in the draw, and slots leads from there to
    // the shaded vertex. With the order 0, 1, 2, 2, 1, 3, position 3 yields the vertex shaded for
    // index 2.
    HRESULT hr = ClipPrimitives(state_, type, primitiveCount, SHADED_TEX_FORMAT, sizeof(ClipVertex::tex),
                                [&](UINT i) { return shaded[slots[i]]; }, processed);
    if (FAILED(hr)) return hr;
    if (cooperation_ != Cooperation::Operational || processed.count == 0) return D3D_OK;
    d3d9pipe::DrawState& s = PrepareDraw();
    const DWORD fvf = s.fvf;
    s.fvf = processed.fvf;
    hr = queue_.Draw(s, processed.type, processed.count, processed.vertices.data(), processed.stride);
    s.fvf = fvf;
    return hr;
}

// Expects CheckDraw to have passed, order to hold the vertices of all primitives in drawing order,
// and streams to be filled by BoundStreams. Instanced draws call this once per instance.
HRESULT Device::DrawFetched(D3DPRIMITIVETYPE type, UINT primitiveCount, const std::vector<uint32_t>& order,
                            const StreamView (&streams)[MAX_STREAMS]) {
    if (state_.vertexShader) {
        // A shader replaces the fixed-function transform unless the vertices are pre-transformed.
        std::vector<D3DVERTEXELEMENT9> fromFvf;
        const std::vector<D3DVERTEXELEMENT9>* elements = ShaderInputs(state_, fromFvf);
        if (!elements) return D3DERR_INVALIDCALL;
        if (!IsPretransformed(*elements)) return DrawShaded(type, primitiveCount, order, streams, *elements);
    }
    std::vector<uint8_t> vertices;
    DWORD fvf = 0;
    UINT size = 0;
    if (!FixedFunctionInput(state_, streams, order, vertices, fvf, size)) return D3DERR_INVALIDCALL;
    // The fixed-function stage reads the fetched vertices by their FVF code.
    const DWORD bound = state_.draw.fvf;
    // DrawVertices takes its layout from state_.draw.fvf, not from an argument. The vertices are
    // packed in drawing order, so size serves as the stride and the vector's length as the
    // available bytes. The bound code is put back on success and failure alike.
    state_.draw.fvf = fvf;
    HRESULT hr = DrawVertices(type, primitiveCount, vertices.data(), size, UINT(vertices.size()));
    state_.draw.fvf = bound;
    return hr;
}

// With a declaration or a vertex shader the vertices are gathered through an order list. Otherwise
// DrawVertices reads the buffer directly and makes the scene, type and target checks itself.
STDMETHODIMP Device::DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) {
    if (state_.declaration || state_.vertexShader) {
        HRESULT hr = CheckDraw(PrimitiveType);
        if (FAILED(hr) || PrimitiveCount == 0) return hr;
        const UINT needed = VertexCountOf(PrimitiveType, PrimitiveCount);
        // Keeps StartVertex + i within 32 bits: a start of 0xFFFFFFFE with 3 vertices would wrap
        // round to vertex 0, so it is refused.
        if (uint64_t(StartVertex) + needed > 0xFFFFFFFFu) return D3DERR_INVALIDCALL;
        StreamView streams[MAX_STREAMS];
        if (!BoundStreams(streams)) return D3DERR_INVALIDCALL;
        std::vector<uint32_t> order(needed);
        for (UINT i = 0; i < needed; ++i) order[i] = StartVertex + i;
        return DrawFetched(PrimitiveType, PrimitiveCount, order, streams);
    }
    // An FVF code reads stream 0 in place.
    const StreamBinding& stream = state_.streams[0];
    VertexBuffer* buffer = stream.buffer;
    if (!buffer || buffer->IsLocked() || stream.stride == 0) return D3DERR_INVALIDCALL;
    // Computed in 64 bits so that a large StartVertex cannot wrap back into the buffer. Offset 64,
    // start vertex 10 and stride 32 give byte 64 + 320 = 384.
    uint64_t start = uint64_t(stream.offset) + uint64_t(StartVertex) * stream.stride;
    // A start inside the buffer also keeps the remaining length passed below from going negative.
    if (start >= buffer->Length()) return D3DERR_INVALIDCALL;
    return DrawVertices(PrimitiveType, PrimitiveCount, buffer->Data() + start, stream.stride,
                        UINT(buffer->Length() - start));
}

// Streams other than 0 keep their bindings. indices is true for the indexed call, which gives up
// the index buffer too.
void Device::UnbindUserStreams(bool indices) {
    StreamBinding& stream = state_.streams[0];
    Rebind<VertexBuffer>(stream.buffer, nullptr);
    stream.offset = 0;
    stream.stride = 0;
    if (indices) Rebind<IndexBuffer>(state_.indices, nullptr);
}

STDMETHODIMP Device::DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                                     const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) {
    if (!pVertexStreamZeroData || VertexStreamZeroStride == 0) return D3DERR_INVALIDCALL;
    UINT needed = VertexCountOf(PrimitiveType, PrimitiveCount);
    uint64_t available = uint64_t(needed) * VertexStreamZeroStride;
    // DrawVertices takes the available bytes as a UINT, so data of 4 GB or more is refused instead
    // of being cut to a smaller size.
    if (available > 0xFFFFFFFFu) return D3DERR_INVALIDCALL;
    const auto* data = static_cast<const uint8_t*>(pVertexStreamZeroData);
    HRESULT hr;
    if (state_.declaration || state_.vertexShader) {
        hr = CheckDraw(PrimitiveType);
        if (FAILED(hr) || PrimitiveCount == 0) return hr;
        StreamView streams[MAX_STREAMS];
        if (!BoundStreams(streams)) return D3DERR_INVALIDCALL;
        // This has to follow BoundStreams, which resets every view. The other streams still come
        // from the bound buffers, so a declaration can mix user memory with vertex buffers.
        streams[0] = {data, available, VertexStreamZeroStride};
        std::vector<uint32_t> order(needed);
        for (UINT i = 0; i < needed; ++i) order[i] = i;
        hr = DrawFetched(PrimitiveType, PrimitiveCount, order, streams);
    } else {
        hr = DrawVertices(PrimitiveType, PrimitiveCount, data, VertexStreamZeroStride, UINT(available));
    }
    // As documented: stream 0 is unset after a draw from user memory.
    if (SUCCEEDED(hr)) UnbindUserStreams(false);
    return hr;
}

// An unlocked index buffer is required even when there are no primitives. Without instancing this
// is a single DrawFetched call over the vertices that the indices name.
STDMETHODIMP Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT, UINT,
                                          UINT startIndex, UINT primCount) {
    HRESULT hr = CheckDraw(PrimitiveType);
    if (FAILED(hr)) return hr;
    const IndexBuffer* indices = state_.indices;
    if (!indices || indices->IsLocked()) return D3DERR_INVALIDCALL;
    if (primCount == 0) return D3D_OK;
    // The vertex range hint is not needed: every index is checked against its streams.
    std::vector<uint32_t> order;
    // The indices are read once and serve all instances. Their number follows from the primitive
    // type: a strip of 2 triangles reads 4 indices from startIndex.
    if (!ReadIndices(indices->Data(), indices->Length(), indices->Format(), startIndex,
                     VertexCountOf(PrimitiveType, primCount), BaseVertexIndex, order))
        return D3DERR_INVALIDCALL;
    StreamView streams[MAX_STREAMS];
    if (!BoundStreams(streams)) return D3DERR_INVALIDCALL;
    const UINT geometry = state_.streamFrequency[0];
    // Instancing needs both the indexed flag on stream 0 and a declaration; otherwise the geometry
    // is drawn once.
    if (!(geometry & D3DSTREAMSOURCE_INDEXEDDATA) || !state_.declaration) return DrawFetched(PrimitiveType, primCount, order, streams);
    // Instancing: the geometry once per instance, instance streams at instance / divider.
    const UINT instances = geometry & ~D3DSTREAMSOURCE_INDEXEDDATA;
    for (UINT instance = 0; instance < instances; ++instance) {
        // Stream 0 carries the geometry, so the search for instance streams starts at 1. With a
        // divider of 2, instances 0 and 1 read element 0 and instances 2 and 3 read element 1.
        for (UINT s = 1; s < MAX_STREAMS; ++s)
            if (state_.streamFrequency[s] & D3DSTREAMSOURCE_INSTANCEDATA)
                streams[s].instance = instance / (state_.streamFrequency[s] & ~D3DSTREAMSOURCE_INSTANCEDATA);
        HRESULT hr = DrawFetched(PrimitiveType, primCount, order, streams);
        if (FAILED(hr)) return hr;
    }
    return D3D_OK;
}

// The vertex pointer addresses vertex 0, not MinVertexIndex, so the view has to cover the skipped
// vertices as well: a minimum of 4, 8 vertices and stride 32 make it 12 * 32 = 384 bytes long.
STDMETHODIMP Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices,
                                            UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                            const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) {
    if (!pIndexData || !pVertexStreamZeroData || VertexStreamZeroStride == 0) return D3DERR_INVALIDCALL;
    if (IndexDataFormat != D3DFMT_INDEX16 && IndexDataFormat != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
    HRESULT hr = CheckDraw(PrimitiveType);
    if (FAILED(hr) || PrimitiveCount == 0) return hr;
    const UINT needed = VertexCountOf(PrimitiveType, PrimitiveCount);
    std::vector<uint32_t> order;
    // User memory has no length of its own, so the index bytes are derived from the draw: 6
    // indices take 12 bytes at 16 bits or 24 bytes at 32 bits.
    if (!ReadIndices(static_cast<const uint8_t*>(pIndexData), uint64_t(needed) * (IndexDataFormat == D3DFMT_INDEX32 ? 4 : 2),
                     IndexDataFormat, 0, needed, 0, order))
        return D3DERR_INVALIDCALL;
    StreamView streams[MAX_STREAMS];
    if (!BoundStreams(streams)) return D3DERR_INVALIDCALL;
    // The user's vertices are those up to MinVertexIndex + NumVertices; an index past them is refused.
    streams[0] = {static_cast<const uint8_t*>(pVertexStreamZeroData),
                  (uint64_t(MinVertexIndex) + NumVertices) * VertexStreamZeroStride, VertexStreamZeroStride};
    hr = DrawFetched(PrimitiveType, PrimitiveCount, order, streams);
    // As documented: stream 0 and the index buffer are unset after an indexed draw from user memory.
    if (SUCCEEDED(hr)) UnbindUserStreams(true);
    return hr;
}

// Produces one output vertex per entry of order, in the same sequence, so that they can be written
// out one after another. No primitives are formed, so nothing is clipped.
HRESULT Device::ProcessOrder(const std::vector<uint32_t>& order, const StreamView (&streams)[MAX_STREAMS],
                             StageOutput& output) {
    output = StageOutput();
    if (state_.vertexShader) {
        std::vector<D3DVERTEXELEMENT9> fromFvf;
        const std::vector<D3DVERTEXELEMENT9>* elements = ShaderInputs(state_, fromFvf);
        if (!elements || IsPretransformed(*elements)) return D3DERR_INVALIDCALL;  // nothing to process
        std::vector<ClipVertex> shaded;
        std::vector<uint32_t> slots;
        if (!ShadeOrder(*elements, streams, order, shaded, slots)) return D3DERR_INVALIDCALL;
        // Shared shaded vertices are copied out again for each position, since the destination
        // buffer has no indices to refer to them.
        for (uint32_t slot : slots) output.vertices.push_back(shaded[slot]);
        // Every output slot is the shader's.
        output.texSets = MAX_TEXTURE_SETS;
        for (int i = 0; i < MAX_TEXTURE_SETS; ++i) output.texSize[i] = 4, output.texComputed[i] = true;
        return D3D_OK;
    }
    std::vector<uint8_t> vertices;
    DWORD fvf = 0;
    UINT size = 0;
    if (!FixedFunctionInput(state_, streams, order, vertices, fvf, size)) return D3DERR_INVALIDCALL;
    const FixedFunctionVertices stage(state_, fvf);
    if (!stage.Valid()) return D3DERR_INVALIDCALL;  // pre-transformed or blended positions
    for (size_t i = 0; i < order.size(); ++i) output.vertices.push_back(stage.Transform(vertices.data() + i * size));
    const TextureTransforms& tex = stage.TexTransforms();
    output.texSets = tex.Sets();
    for (int i = 0; i < tex.Sets(); ++i) output.texSize[i] = tex.OutputSize(i), output.texComputed[i] = tex.Transformed(i);
    // These flags record what the stage computed itself, and they go to WriteOutput together with
    // the vertices.
    output.colorsComputed = stage.ComputesColors();
    output.fogComputed = stage.ComputesFog();
    output.pointSizeComputed = stage.ComputesPointSize();
    return D3D_OK;
}

// As a software vertex processing device does: the vertices are transformed (or shaded) and
// mapped to the viewport, not clipped, and written in screen space.
STDMETHODIMP Device::ProcessVertices(UINT SrcStartIndex, UINT DestIndex, UINT VertexCount,
                                     IDirect3DVertexBuffer9* pDestBuffer, IDirect3DVertexDeclaration9* pVertexDecl,
                                     DWORD Flags) {
    // The cast gives null for a null pointer as well as for a buffer of another class, so one test
    // below covers both.
    auto* dest = dynamic_cast<VertexBuffer*>(pDestBuffer);
    if (!dest || dest->OwnerDevice() != this || dest->Fvf() == 0 || dest->IsLocked()) return D3DERR_INVALIDCALL;
    if (Flags & ~DWORD(D3DPV_DONOTCOPYDATA)) return D3DERR_INVALIDCALL;
    VertexDeclaration* declaration = nullptr;
    if (pVertexDecl) {
        declaration = dynamic_cast<VertexDeclaration*>(pVertexDecl);
        if (!declaration || declaration->OwnerDevice() != this) return D3DERR_INVALIDCALL;
    }
    // vs_3_0 outputs have no fixed layout: the output declaration places them by usage.
    if (state_.vertexShader && state_.vertexShader->Program().version >= D3DVS_VERSION(3, 0) && !declaration)
        return D3DERR_INVALIDCALL;
    std::vector<D3DVERTEXELEMENT9> fromFvf;
    if (!declaration && !ElementsOfFvf(dest->Fvf(), fromFvf)) return D3DERR_INVALIDCALL;
    // The declaration, if given, decides the output layout; otherwise the destination buffer's own
    // FVF code does. fromFvf is declared outside the branch because this reference may point to
    // it.
    const std::vector<D3DVERTEXELEMENT9>& elements = declaration ? declaration->Elements() : fromFvf;
    const UINT stride = OutputStride(elements);
    // The whole destination range must fit: index 10 with 5 vertices of stride 32 needs 15 * 32 =
    // 480 bytes. Since this precedes the empty case, a DestIndex past the end fails even for no
    // vertices.
    if (stride == 0 || (uint64_t(DestIndex) + VertexCount) * stride > dest->Length()) return D3DERR_INVALIDCALL;
    if (uint64_t(SrcStartIndex) + VertexCount > 0xFFFFFFFFu) return D3DERR_INVALIDCALL;
    if (VertexCount == 0) return D3D_OK;
    StreamView streams[MAX_STREAMS];
    if (!BoundStreams(streams)) return D3DERR_INVALIDCALL;
    std::vector<uint32_t> order(VertexCount);
    for (UINT i = 0; i < VertexCount; ++i) order[i] = SrcStartIndex + i;
    StageOutput output;
    // All vertices are processed into output before the first byte is written, so a failure leaves
    // the destination buffer as it was.
    const HRESULT hr = ProcessOrder(order, streams, output);
    if (FAILED(hr)) return hr;
    WriteOutput(state_.draw.viewport, output, elements, stride, !(Flags & D3DPV_DONOTCOPYDATA),
                dest->WritableData() + size_t(DestIndex) * stride);
    return D3D_OK;
}

// Patches are not supported; these calls fail whatever their arguments are.
STDMETHODIMP Device::DrawRectPatch(UINT, const float*, const D3DRECTPATCH_INFO*) { return D3DERR_INVALIDCALL; }
STDMETHODIMP Device::DrawTriPatch(UINT, const float*, const D3DTRIPATCH_INFO*) { return D3DERR_INVALIDCALL; }
STDMETHODIMP Device::DeletePatch(UINT) { return D3DERR_INVALIDCALL; }

// No query type is offered. The out pointer is optional, and it is cleared so that the caller is
// not left holding a stale one.
STDMETHODIMP Device::CreateQuery(D3DQUERYTYPE, IDirect3DQuery9** ppQuery) {
    if (ppQuery) *ppQuery = nullptr;
    return D3DERR_NOTAVAILABLE;
}

}  // namespace d3d9
