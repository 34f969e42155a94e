// Resource creation on the device, render-target binding and the surface copy calls.
#include <algorithm>
#include <cstring>

#include "CubeTexture.h"
#include "Device.h"
#include "FormatRules.h"
#include "IndexBuffer.h"
#include "PixelShader.h"
#include "Surface.h"
#include "Texture.h"
#include "VertexBuffer.h"
#include "Volume.h"
#include "VolumeTexture.h"

namespace d3d9 {

namespace {

// Null and foreign surfaces both come back as null, so callers need a single test for either.
Surface* SurfaceOf(IDirect3DSurface9* surface) { return surface ? dynamic_cast<Surface*>(surface) : nullptr; }

}  // namespace

// The Create calls below share one pattern: clear the caller's pointer, refuse a shared handle,
// let the class's own Create check the arguments, and hand out the object only on success. On
// failure the caller sees null.
STDMETHODIMP Device::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                   IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) {
    if (!ppTexture) return D3DERR_INVALIDCALL;
    *ppTexture = nullptr;
    if (pSharedHandle) return D3DERR_INVALIDCALL;  // shared resources are a Direct3D 9Ex feature
    // A pointer of the concrete class is needed because Create fills a Texture**. The assignment
    // after it converts the object to its interface, which a cast of ppTexture itself would not do
    // correctly if the base sits at an offset.
    Texture* texture = nullptr;
    HRESULT hr = Texture::Create(this, Width, Height, Levels, Usage, Format, Pool, &texture);
    if (SUCCEEDED(hr)) *ppTexture = texture;
    return hr;
}

STDMETHODIMP Device::CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage,
                                         D3DFORMAT Format, D3DPOOL Pool, IDirect3DVolumeTexture9** ppVolumeTexture,
                                         HANDLE* pSharedHandle) {
    if (!ppVolumeTexture) return D3DERR_INVALIDCALL;
    *ppVolumeTexture = nullptr;
    if (pSharedHandle) return D3DERR_INVALIDCALL;
    VolumeTexture* texture = nullptr;
    // Size, level, usage, format and pool rules are left to VolumeTexture::Create, whose result
    // code is returned unchanged.
    HRESULT hr = VolumeTexture::Create(this, Width, Height, Depth, Levels, Usage, Format, Pool, &texture);
    if (SUCCEEDED(hr)) *ppVolumeTexture = texture;
    return hr;
}

STDMETHODIMP Device::CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                       IDirect3DCubeTexture9** ppCubeTexture, HANDLE* pSharedHandle) {
    if (!ppCubeTexture) return D3DERR_INVALIDCALL;
    *ppCubeTexture = nullptr;
    if (pSharedHandle) return D3DERR_INVALIDCALL;
    CubeTexture* texture = nullptr;
    // One edge length serves for width and height, as cube faces are square.
    HRESULT hr = CubeTexture::Create(this, EdgeLength, Levels, Usage, Format, Pool, &texture);
    if (SUCCEEDED(hr)) *ppCubeTexture = texture;
    return hr;
}

STDMETHODIMP Device::CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                        IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) {
    if (!ppVertexBuffer) return D3DERR_INVALIDCALL;
    *ppVertexBuffer = nullptr;
    if (pSharedHandle) return D3DERR_INVALIDCALL;
    VertexBuffer* buffer = nullptr;
    // The FVF code is passed on unchecked here; VertexBuffer::Create decides whether it fits the
    // other arguments.
    HRESULT hr = VertexBuffer::Create(this, Length, Usage, FVF, Pool, &buffer);
    if (SUCCEEDED(hr)) *ppVertexBuffer = buffer;
    return hr;
}

STDMETHODIMP Device::CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                       IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) {
    if (!ppIndexBuffer) return D3DERR_INVALIDCALL;
    *ppIndexBuffer = nullptr;
    if (pSharedHandle) return D3DERR_INVALIDCALL;
    IndexBuffer* buffer = nullptr;
    HRESULT hr = IndexBuffer::Create(this, Length, Usage, Format, Pool, &buffer);
    if (SUCCEEDED(hr)) *ppIndexBuffer = buffer;
    return hr;
}

namespace {

// Shared last step of the three surface calls below. It checks no sizes or formats itself, so
// callers must have done so, and they must have cleared *out, which stays untouched on failure.
HRESULT MakeSurface(Device* device, const SurfaceLayout& layout, bool video, IDirect3DSurface9** out) {
    uint64_t bytes = SurfaceBytes(layout.width, layout.height, layout.format);
    // Memory is reserved before the surface is built, so a full budget fails with nothing to undo.
    // Surfaces outside the default pool pass video as false and skip the budget.
    if (video && !device->ReserveVideoMemory(bytes)) return D3DERR_OUTOFVIDEOMEMORY;
    Surface* surface = new Surface(device, SurfaceKind::Standalone, layout, nullptr, nullptr);
    *out = surface;
    return D3D_OK;
}

}  // namespace

STDMETHODIMP Device::CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                        DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface,
                                        HANDLE* pSharedHandle) {
    if (!ppSurface) return D3DERR_INVALIDCALL;
    *ppSurface = nullptr;
    // Sides from 1 to 16384 are accepted. Multisampling is refused outright, so a caller asking
    // for it must retry with D3DMULTISAMPLE_NONE and quality 0.
    if (pSharedHandle || Width == 0 || Height == 0 || Width > 16384 || Height > 16384 || !IsRenderTargetFormat(Format) ||
        MultiSample != D3DMULTISAMPLE_NONE || MultisampleQuality != 0)
        return D3DERR_INVALIDCALL;
    // The usage flag stored here is what SetRenderTarget and GetRenderTargetData later test.
    // Lockable != FALSE turns any non-zero BOOL into true.
    return MakeSurface(this, {Width, Height, Format, D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET, Lockable != FALSE}, true,
                       ppSurface);
}

// The unnamed BOOL, the discard flag, has no effect.
STDMETHODIMP Device::CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                               D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality, BOOL,
                                               IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) {
    if (!ppSurface) return D3DERR_INVALIDCALL;
    *ppSurface = nullptr;
    if (pSharedHandle || Width == 0 || Height == 0 || Width > 16384 || Height > 16384 || !IsDepthFormat(Format) ||
        MultiSample != D3DMULTISAMPLE_NONE || MultisampleQuality != 0)
        return D3DERR_INVALIDCALL;
    // There is no lockable argument for depth surfaces, so the format alone decides whether the
    // surface can be locked.
    return MakeSurface(this, {Width, Height, Format, D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL, IsLockableDepthFormat(Format)},
                       true, ppSurface);
}

STDMETHODIMP Device::CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                                 IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) {
    if (!ppSurface) return D3DERR_INVALIDCALL;
    *ppSurface = nullptr;
    if (pSharedHandle || Width == 0 || Height == 0 || Width > 16384 || Height > 16384) return D3DERR_INVALIDCALL;
    // Default, system-memory and scratch pools are accepted. The managed pool, like any unknown
    // value, is refused.
    if (Pool == D3DPOOL_MANAGED || (Pool != D3DPOOL_DEFAULT && Pool != D3DPOOL_SYSTEMMEM && Pool != D3DPOOL_SCRATCH))
        return D3DERR_INVALIDCALL;
    if (!IsTextureFormat(Format)) return D3DERR_INVALIDCALL;
    // With usage 0 the surface fails the usage tests in SetRenderTarget and
    // SetDepthStencilSurface, so it can't be bound as either. It is lockable in every pool, and
    // only the default pool counts against video memory.
    return MakeSurface(this, {Width, Height, Format, Pool, 0, true}, Pool == D3DPOOL_DEFAULT, ppSurface);
}

STDMETHODIMP Device::SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) {
    Surface* surface = SurfaceOf(pRenderTarget);
    // This bound also protects the array index below. With NumSimultaneousRTs at 4, indices 0 to 3
    // pass, and 1 to 3 map to extraTargets_[0] to [2].
    if (RenderTargetIndex >= caps_.NumSimultaneousRTs) return D3DERR_INVALIDCALL;
    // Targets 1..3 may be unset; target 0 never is.
    if (!pRenderTarget && RenderTargetIndex > 0) {
        // Queued draws may still write to the target being removed, so they run while it is bound.
        FlushDraws();
        // The template argument is spelled out because nullptr has no type from which it could be
        // deduced.
        Rebind<Surface>(extraTargets_[RenderTargetIndex - 1], nullptr);
        return D3D_OK;
    }
    // A null target gets this far only for index 0 and is refused here. A surface of another
    // device is refused too, as is one created without render-target usage.
    if (!surface || surface->OwnerDevice() != this || !(surface->Layout().usage & D3DUSAGE_RENDERTARGET))
        return D3DERR_INVALIDCALL;
    // Draws that sampled the new target or wrote the old one run before the switch.
    FlushDraws();
    // The additional targets leave the viewport and scissor rectangle alone; only target 0 resets
    // them.
    if (RenderTargetIndex > 0) {
        Rebind(extraTargets_[RenderTargetIndex - 1], surface);
        return D3D_OK;
    }
    Rebind(renderTarget_, surface);
    // Setting a render target resets the viewport and scissor rectangle to its size.
    const SurfaceLayout& s = surface->Layout();
    // A 1024 x 512 target gives a viewport of 1024 x 512 at the origin with depth 0 to 1, and the
    // scissor rectangle 0, 0, 1024, 512. Any viewport set earlier is lost, so callers must set
    // theirs after the target.
    state_.draw.viewport = {0, 0, s.width, s.height, 0.0f, 1.0f};
    state_.draw.scissorRect = {0, 0, LONG(s.width), LONG(s.height)};
    return D3D_OK;
}

STDMETHODIMP Device::GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) {
    if (!ppRenderTarget) return D3DERR_INVALIDCALL;
    *ppRenderTarget = nullptr;
    // As in SetRenderTarget, the index must be checked before it is used on extraTargets_.
    if (RenderTargetIndex >= caps_.NumSimultaneousRTs) return D3DERR_INVALIDCALL;
    Surface* target = RenderTargetIndex == 0 ? renderTarget_ : extraTargets_[RenderTargetIndex - 1];
    // An unset additional target is reported as not found, which tells it apart from an index out
    // of range.
    if (!target) return D3DERR_NOTFOUND;
    // The reference is taken for the caller, who must release it.
    target->AddRef();
    *ppRenderTarget = target;
    return D3D_OK;
}

STDMETHODIMP Device::SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) {
    Surface* surface = nullptr;
    // Null is valid here and unbinds the depth buffer, unlike render target 0, which can't be
    // removed. A non-null surface must belong to this device and have depth-stencil usage.
    if (pNewZStencil) {
        surface = SurfaceOf(pNewZStencil);
        if (!surface || surface->OwnerDevice() != this || !(surface->Layout().usage & D3DUSAGE_DEPTHSTENCIL))
            return D3DERR_INVALIDCALL;
    }
    // Queued draws were issued against the old depth buffer and must finish before it is replaced.
    FlushDraws();
    Rebind(depthStencil_, surface);
    return D3D_OK;
}

STDMETHODIMP Device::GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) {
    if (!ppZStencilSurface) return D3DERR_INVALIDCALL;
    *ppZStencilSurface = nullptr;
    // Having no depth buffer bound is an ordinary state, reported as not found with the output
    // left null.
    if (!depthStencil_) return D3DERR_NOTFOUND;
    depthStencil_->AddRef();
    *ppZStencilSurface = depthStencil_;
    return D3D_OK;
}

// Copies a rectangle of a system-memory surface into a default-pool surface of the same format.
STDMETHODIMP Device::UpdateSurface(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                                   IDirect3DSurface9* pDestinationSurface, const POINT* pDestPoint) {
    Surface* source = SurfaceOf(pSourceSurface);
    Surface* dest = SurfaceOf(pDestinationSurface);
    // The direction is fixed from system memory to the default pool. No conversion takes place, so
    // the formats must be equal, and neither surface may be locked while its memory is copied.
    if (!source || !dest || source == dest || source->Layout().pool != D3DPOOL_SYSTEMMEM ||
        dest->Layout().pool != D3DPOOL_DEFAULT || source->Layout().format != dest->Layout().format ||
        IsDepthFormat(dest->Layout().format) || source->IsLocked() || dest->IsLocked())
        return D3DERR_INVALIDCALL;
    // Draws queued earlier must see the old contents of the destination, so they run before it is
    // overwritten.
    FlushDraws();
    RECT r = {0, 0, LONG(source->Layout().width), LONG(source->Layout().height)};
    if (pSourceRect) {
        // The source rectangle is not clipped: one that is empty or reaches past an edge fails the
        // call, whereas ColorFill trims its rectangle.
        if (pSourceRect->left < 0 || pSourceRect->top < 0 || pSourceRect->right > r.right ||
            pSourceRect->bottom > r.bottom || pSourceRect->left >= pSourceRect->right ||
            pSourceRect->top >= pSourceRect->bottom)
            return D3DERR_INVALIDCALL;
        r = *pSourceRect;
    }
    // Without a destination point the block keeps its source position: a rectangle starting at 16,
    // 8 is written at 16, 8.
    POINT at = pDestPoint ? *pDestPoint : POINT{r.left, r.top};
    LONG w = r.right - r.left, h = r.bottom - r.top;
    // The block must fit whole, as nothing is scaled or cut. A width of 64 at x = 200 ends at 264
    // and is refused by a destination 256 wide.
    if (at.x < 0 || at.y < 0 || at.x + w > LONG(dest->Layout().width) || at.y + h > LONG(dest->Layout().height))
        return D3DERR_INVALIDCALL;
    const uint32_t bpp = d3d9pipe::BytesPerPixel(source->Layout().format);
    // Each row is addressed through its own surface's pitch, since the two may differ.
    for (LONG y = 0; y < h; ++y)
        std::memcpy(dest->Bits() + size_t(at.y + y) * dest->Pitch() + size_t(at.x) * bpp,
                    source->Bits() + size_t(r.top + y) * source->Pitch() + size_t(r.left) * bpp, size_t(w) * bpp);
    return D3D_OK;
}

// Copies every level (and face) of a system-memory texture into a default-pool texture of the
// same kind, shape and format.
STDMETHODIMP Device::UpdateTexture(IDirect3DBaseTexture9* pSourceTexture, IDirect3DBaseTexture9* pDestinationTexture) {
    BaseTexture* source = pSourceTexture ? dynamic_cast<BaseTexture*>(pSourceTexture) : nullptr;
    BaseTexture* dest = pDestinationTexture ? dynamic_cast<BaseTexture*>(pDestinationTexture) : nullptr;
    // The kinds must be equal before the casts below, which rely on a source of one class having a
    // destination of the same class. Equal level counts let one loop index both textures.
    if (!source || !dest || source == dest || source->TexturePool() != D3DPOOL_SYSTEMMEM ||
        dest->TexturePool() != D3DPOOL_DEFAULT || source->View()->kind != dest->View()->kind ||
        pSourceTexture->GetLevelCount() != pDestinationTexture->GetLevelCount())
        return D3DERR_INVALIDCALL;
    const DWORD levels = pSourceTexture->GetLevelCount();
    // Pairs of surfaces to copy, checked whole before any is written.
    std::vector<std::pair<Surface*, Surface*>> surfaces;
    if (auto* from = dynamic_cast<Texture*>(source)) {
        auto* to = dynamic_cast<Texture*>(dest);
        for (DWORD level = 0; level < levels; ++level) surfaces.push_back({from->Level(level), to->Level(level)});
    } else if (auto* fromCube = dynamic_cast<CubeTexture*>(source)) {
        auto* toCube = dynamic_cast<CubeTexture*>(dest);
        // A cube contributes one pair for each face and level, so 6 faces with 3 levels give 18
        // pairs.
        for (DWORD face = 0; face < d3d9pipe::CUBE_FACES; ++face)
            for (DWORD level = 0; level < levels; ++level)
                surfaces.push_back({fromCube->FaceLevel(face, level), toCube->FaceLevel(face, level)});
    } else {
        auto* fromVolume = dynamic_cast<VolumeTexture*>(source);
        auto* toVolume = dynamic_cast<VolumeTexture*>(dest);
        // This branch takes whatever is neither a 2D nor a cube texture, so the casts need a test
        // of their own.
        if (!fromVolume || !toVolume) return D3DERR_INVALIDCALL;
        // Every level is compared before the first is copied, so a mismatch in a small level can't
        // leave the larger ones already replaced.
        for (DWORD level = 0; level < levels; ++level) {
            Volume* a = fromVolume->Level(level);
            Volume* b = toVolume->Level(level);
            const VolumeLayout &la = a->Layout(), &lb = b->Layout();
            if (la.width != lb.width || la.height != lb.height || la.depth != lb.depth || la.format != lb.format ||
                a->IsLocked() || b->IsLocked())
                return D3DERR_INVALIDCALL;
        }
        // This path copies directly and has to flush for itself; the surface path below leaves
        // that to UpdateSurface.
        FlushDraws();
        // The layouts were found equal above, so each level is copied as one block, all depth
        // slices included.
        for (DWORD level = 0; level < levels; ++level)
            std::memcpy(toVolume->Level(level)->Bits(), fromVolume->Level(level)->Bits(), fromVolume->Level(level)->Bytes());
        return D3D_OK;
    }
    // Sizes, formats and locks of all pairs are tested first. UpdateSurface alone would notice a
    // bad pair only after the earlier ones had been written.
    for (auto [from, to] : surfaces) {
        if (from->Layout().width != to->Layout().width || from->Layout().height != to->Layout().height ||
            from->Layout().format != to->Layout().format || from->IsLocked() || to->IsLocked())
            return D3DERR_INVALIDCALL;
    }
    for (auto [from, to] : surfaces) {
        // A null rectangle and a null point copy the whole surface to the same place.
        // UpdateSurface applies its own checks again, such as refusing depth formats, and an error
        // ends the loop.
        HRESULT hr = UpdateSurface(from, nullptr, to, nullptr);
        if (FAILED(hr)) return hr;
    }
    return D3D_OK;
}

STDMETHODIMP Device::ColorFill(IDirect3DSurface9* pSurface, const RECT* pRect, D3DCOLOR color) {
    Surface* surface = SurfaceOf(pSurface);
    // Only unlocked color surfaces in the default pool can be filled; render-target usage is not
    // required.
    if (!surface || surface->Layout().pool != D3DPOOL_DEFAULT || IsDepthFormat(surface->Layout().format) ||
        surface->IsLocked())
        return D3DERR_INVALIDCALL;
    FlushDraws();
    const SurfaceLayout& s = surface->Layout();
    RECT r = {0, 0, LONG(s.width), LONG(s.height)};
    if (pRect) {
        // The rectangle is clipped to the surface: columns -10 to 50 become 0 to 50. If nothing
        // remains, the call fails instead of filling nothing.
        r = {std::max<LONG>(pRect->left, 0), std::max<LONG>(pRect->top, 0), std::min<LONG>(pRect->right, r.right),
             std::min<LONG>(pRect->bottom, r.bottom)};
        if (r.left >= r.right || r.top >= r.bottom) return D3DERR_INVALIDCALL;
    }
    const uint32_t bpp = d3d9pipe::BytesPerPixel(s.format);
    // 16 bytes hold the widest texel, four 32-bit floats as in A32B32G32R32F.
    uint8_t texel[16] = {};
    // The color is converted once and its bytes are then repeated, so the cost of encoding does
    // not grow with the area.
    d3d9pipe::EncodeD3DColor(s.format, color, texel);
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x)
            std::memcpy(surface->Bits() + size_t(y) * surface->Pitch() + size_t(x) * bpp, texel, bpp);
    return D3D_OK;
}

STDMETHODIMP Device::CreatePixelShader(const DWORD* pFunction, IDirect3DPixelShader9** ppShader) {
    if (!ppShader) return D3DERR_INVALIDCALL;
    *ppShader = nullptr;
    d3d9pipe::ShaderLimits limits;
    // The highest version accepted is the one reported in the device caps, so what an application
    // reads there and what creation allows stay in step.
    limits.maxVersion = caps_.PixelShaderVersion;
    PixelShader* shader = nullptr;
    // pFunction is not tested here; PixelShader::Create receives it as given, and its result code
    // goes back to the caller.
    HRESULT hr = PixelShader::Create(this, pFunction, limits, &shader);
    if (SUCCEEDED(hr)) *ppShader = shader;
    return hr;
}

}  // namespace d3d9
