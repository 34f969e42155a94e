// StretchRect: a rectangle of one default-pool surface copied onto a rectangle of another,
// stretched by point or linear filtering, with the surface kinds, formats and rectangles the
// runtime accepts.
#include "Device.h"
#include "FormatRules.h"
#include "Surface.h"
#include "pipeline/StretchSurface.h"

namespace d3d9 {
namespace {

// What a surface is to StretchRect.
enum class StretchRole { Texture, TargetTexture, Target, Plain, DepthStencil };

StretchRole RoleOf(const Surface& s) {
    const SurfaceLayout& l = s.Layout();
    if (IsDepthFormat(l.format)) return StretchRole::DepthStencil;
    bool target = (l.usage & D3DUSAGE_RENDERTARGET) != 0;
    if (s.Kind() == SurfaceKind::TextureLevel) return target ? StretchRole::TargetTexture : StretchRole::Texture;
    return target ? StretchRole::Target : StretchRole::Plain;
}

// Which kinds may be copied onto which: render targets (textures or not) take any colour
// source, since the device stretches from textures (D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES);
// an off-screen plain surface only another; a texture that is not a render target nothing.
bool KindsAllowed(StretchRole from, StretchRole to) {
    if (from == StretchRole::DepthStencil || to == StretchRole::DepthStencil)
        return from == StretchRole::DepthStencil && to == StretchRole::DepthStencil;
    switch (to) {
    case StretchRole::TargetTexture:
    case StretchRole::Target: return true;
    case StretchRole::Plain: return from == StretchRole::Plain;
    default: return false;
    }
}

// The rectangle, or the whole surface for null; false if it is empty or leaves the surface.
bool RectOf(const Surface& s, const RECT* r, d3d9pipe::PixelRect* out) {
    const SurfaceLayout& l = s.Layout();
    *out = {0, 0, int32_t(l.width), int32_t(l.height)};
    if (!r) return true;
    if (r->left < 0 || r->top < 0 || r->left >= r->right || r->top >= r->bottom || r->right > LONG(l.width) ||
        r->bottom > LONG(l.height))
        return false;
    *out = {int32_t(r->left), int32_t(r->top), int32_t(r->right), int32_t(r->bottom)};
    return true;
}

bool Overlap(const d3d9pipe::PixelRect& a, const d3d9pipe::PixelRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

STDMETHODIMP Device::StretchRect(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                                 IDirect3DSurface9* pDestSurface, const RECT* pDestRect, D3DTEXTUREFILTERTYPE Filter) {
    Surface* source = pSourceSurface ? dynamic_cast<Surface*>(pSourceSurface) : nullptr;
    Surface* dest = pDestSurface ? dynamic_cast<Surface*>(pDestSurface) : nullptr;
    if (!source || !dest || source->OwnerDevice() != this || dest->OwnerDevice() != this) return D3DERR_INVALIDCALL;
    if (Filter != D3DTEXF_NONE && Filter != D3DTEXF_POINT && Filter != D3DTEXF_LINEAR) return D3DERR_INVALIDCALL;
    const SurfaceLayout &from = source->Layout(), &to = dest->Layout();
    if (from.pool != D3DPOOL_DEFAULT || to.pool != D3DPOOL_DEFAULT || source->IsLocked() || dest->IsLocked())
        return D3DERR_INVALIDCALL;
    const StretchRole fromRole = RoleOf(*source), toRole = RoleOf(*dest);
    if (!KindsAllowed(fromRole, toRole)) return D3DERR_INVALIDCALL;
    d3d9pipe::PixelRect fromRect, toRect;
    if (!RectOf(*source, pSourceRect, &fromRect) || !RectOf(*dest, pDestRect, &toRect)) return D3DERR_INVALIDCALL;
    if (source == dest && Overlap(fromRect, toRect)) return D3DERR_INVALIDCALL;
    if (fromRole == StretchRole::DepthStencil) {
        // Depth and stencil copy whole, unstretched, in one format, outside a scene.
        if (pSourceRect || pDestRect || from.width != to.width || from.height != to.height || from.format != to.format ||
            inScene_)
            return D3DERR_INVALIDCALL;
        Filter = D3DTEXF_NONE;
    } else {
        // Any stored colour format converts into a format the pipeline renders to.
        if (!d3d9pipe::IsColorFormat(from.format) || d3d9pipe::BytesPerPixel(from.format) == 0 ||
            !d3d9pipe::IsColorFormat(to.format) || d3d9pipe::BytesPerPixel(to.format) == 0 ||
            (from.format != to.format && !IsRenderTargetFormat(to.format)))
            return D3DERR_INVALIDCALL;
    }
    FlushDraws();  // recorded draws into either surface land first
    d3d9pipe::StretchSurface(source->View(), fromRect, dest->View(), toRect, DWORD(Filter));
    return D3D_OK;
}

}  // namespace d3d9
