// Surfaces: memory, description, locking and the reference counts of their kind.
#include "Surface.h"

#include "Device.h"
#include "FormatRules.h"

namespace d3d9 {

// Holds one block of texels in a vector, zero-filled at creation, and gives access to it through
// LockRect for the application and View for the pipeline. The kind decides whose reference count
// AddRef and Release move: the surface's own, the texture's or the device's. A lock copies
// nothing: the pointer leads straight into bits_, and a flag refuses a second lock until
// UnlockRect. pitch_ must stay declared before bits_, because the size of bits_ is computed from
// it.
Surface::Surface(Device* device, SurfaceKind kind, const SurfaceLayout& layout, ChildLifetime* containerLife,
                 IUnknown* container)
    : ResourceBase(device, D3DRTYPE_SURFACE, layout.pool, kind == SurfaceKind::Standalone && layout.pool == D3DPOOL_DEFAULT,
                   kind == SurfaceKind::Standalone),
      kind_(kind),
      layout_(layout),
      containerLife_(containerLife),
      container_(container),
      pitch_(PitchOf(layout.width, layout.format)),
      bits_(size_t(pitch_) * layout.height, 0) {}

STDMETHODIMP Surface::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (QueryResource(riid) || IsEqualIID(riid, IID_IDirect3DSurface9)) {
        AddRef();
        *object = static_cast<IDirect3DSurface9*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) Surface::AddRef() {
    switch (kind_) {
        case SurfaceKind::Standalone: return AddPublic();
        // Counting on the container keeps the whole texture alive while the application holds one
        // level; the texture deletes its levels itself.
        case SurfaceKind::TextureLevel: return containerLife_->AddPublic();
        case SurfaceKind::Implicit: ++externalRefs_; return InterfaceOf(OwnerDevice())->AddRef();
    }
    return 0;
}

STDMETHODIMP_(ULONG) Surface::Release() {
    switch (kind_) {
        case SurfaceKind::Standalone: return ReleasePublic();
        case SurfaceKind::TextureLevel: return containerLife_->ReleasePublic();
        case SurfaceKind::Implicit:
            // A Release with no outside reference left must not reach the device, or it would take
            // away a reference that belongs to someone else.
            if (externalRefs_ == 0) return 0;
            // The own count drops first, so that no member is touched after a call that may give
            // up the device's last reference.
            --externalRefs_;
            return InterfaceOf(OwnerDevice())->Release();
    }
    return 0;
}

STDMETHODIMP Surface::GetContainer(REFIID riid, void** ppContainer) {
    if (!ppContainer) return D3DERR_INVALIDCALL;
    // Surfaces made without a container answer with the device instead.
    IUnknown* container = container_ ? container_ : static_cast<IUnknown*>(InterfaceOf(OwnerDevice()));
    return container->QueryInterface(riid, ppContainer);
}

STDMETHODIMP Surface::GetDesc(D3DSURFACE_DESC* pDesc) {
    if (!pDesc) return D3DERR_INVALIDCALL;
    pDesc->Format = layout_.format;
    pDesc->Type = D3DRTYPE_SURFACE;
    pDesc->Usage = layout_.usage;
    pDesc->Pool = layout_.pool;
    pDesc->MultiSampleType = D3DMULTISAMPLE_NONE;
    pDesc->MultiSampleQuality = 0;
    pDesc->Width = layout_.width;
    pDesc->Height = layout_.height;
    return D3D_OK;
}

STDMETHODIMP Surface::LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD) {
    if (!pLockedRect || !layout_.lockable || locked_) return D3DERR_INVALIDCALL;
    OwnerDevice()->FlushDraws();  // recorded draws may read or write these texels
    RECT r = {0, 0, LONG(layout_.width), LONG(layout_.height)};
    if (pRect) {
        // right and bottom are exclusive: a full 64 by 64 surface is {0, 0, 64, 64}. Empty and
        // inverted rectangles are refused.
        if (pRect->left < 0 || pRect->top < 0 || pRect->left >= pRect->right || pRect->top >= pRect->bottom ||
            pRect->right > LONG(layout_.width) || pRect->bottom > LONG(layout_.height))
            return D3DERR_INVALIDCALL;
        r = *pRect;
    }
    locked_ = true;
    pLockedRect->Pitch = INT(pitch_);
    // With 4 bytes per pixel and a pitch of 256, left 2 and top 3 give the offset 3 * 256 + 2 * 4
    // = 776.
    pLockedRect->pBits = bits_.data() + size_t(r.top) * pitch_ + size_t(r.left) * d3d9pipe::BytesPerPixel(layout_.format);
    return D3D_OK;
}

STDMETHODIMP Surface::UnlockRect() {
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    return D3D_OK;
}

// GDI interoperation is not offered.
STDMETHODIMP Surface::GetDC(HDC* phdc) {
    if (phdc) *phdc = nullptr;
    return D3DERR_INVALIDCALL;
}

STDMETHODIMP Surface::ReleaseDC(HDC) { return D3DERR_INVALIDCALL; }

// The view points into bits_, which keeps its size after construction, so a texture can store the
// views of its levels.
d3d9pipe::SurfaceView Surface::View() {
    d3d9pipe::SurfaceView view;
    view.bits = bits_.data();
    view.pitch = int32_t(pitch_);
    view.width = layout_.width;
    view.height = layout_.height;
    view.format = layout_.format;
    return view;
}

}  // namespace d3d9
