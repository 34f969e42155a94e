// IDirect3DSurface9: a block of texels in one format, standing alone (offscreen plain,
// render target, depth/stencil), as a level of a texture, or as a back buffer of the device.
#pragma once

#include <vector>

#include "Resource.h"
#include "pipeline/Pipeline.h"

namespace d3d9 {

enum class SurfaceKind {
    Standalone,    // counts for itself
    TextureLevel,  // counts are the texture's
    Implicit,      // back buffer or automatic depth buffer: counts are the device's
};

struct SurfaceLayout {
    UINT width = 0;
    UINT height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    D3DPOOL pool = D3DPOOL_DEFAULT;
    DWORD usage = 0;
    bool lockable = true;
};

class Surface final : public ResourceBase<IDirect3DSurface9> {
public:
    // container: the texture for TextureLevel surfaces, null otherwise.
    Surface(Device* device, SurfaceKind kind, const SurfaceLayout& layout, ChildLifetime* containerLife,
            IUnknown* container);

    STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    STDMETHOD(GetContainer)(REFIID riid, void** ppContainer) override;
    STDMETHOD(GetDesc)(D3DSURFACE_DESC* pDesc) override;
    STDMETHOD(LockRect)(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
    STDMETHOD(UnlockRect)() override;
    STDMETHOD(GetDC)(HDC* phdc) override;
    STDMETHOD(ReleaseDC)(HDC hdc) override;

    d3d9pipe::SurfaceView View();
    const SurfaceLayout& Layout() const { return layout_; }
    SurfaceKind Kind() const { return kind_; }
    bool IsLocked() const { return locked_; }
    // References the application holds on an implicit surface.
    ULONG ExternalRefs() const { return externalRefs_; }
    uint8_t* Bits() { return bits_.data(); }
    uint32_t Pitch() const { return pitch_; }
    uint64_t Bytes() const { return bits_.size(); }
    void SetLockable(bool lockable) { layout_.lockable = lockable; }

private:
    SurfaceKind kind_;
    SurfaceLayout layout_;
    ChildLifetime* containerLife_;
    IUnknown* container_;
    uint32_t pitch_;
    std::vector<uint8_t> bits_;
    bool locked_ = false;
    ULONG externalRefs_ = 0;
};

}  // namespace d3d9
