// Textures: creation rules for every pool, mip levels, locking and the pipeline's view.
#include "Texture.h"

#include "Device.h"
#include "FormatRules.h"
#include "Surface.h"

namespace d3d9 {

// Builds a mip chain with one Surface per level and forwards level calls to the surface once the
// index is checked. Create validates the arguments, reserves video memory, makes the levels and
// then builds the view the pipeline reads. The levels pass their reference counts on to the
// texture, so the destructor can delete them outright before it returns the reserved bytes.
Texture::Texture(Device* device, D3DPOOL pool) : TextureCommon(device, D3DRTYPE_TEXTURE, pool) {}

HRESULT Texture::Create(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool, Texture** texture) {
    *texture = nullptr;
    D3DCAPS9 caps;
    device->GetDeviceCaps(&caps);
    if (width == 0 || height == 0 || width > caps.MaxTextureWidth || height > caps.MaxTextureHeight)
        return D3DERR_INVALIDCALL;
    HRESULT hr = CheckTextureUsage(pool, usage, format, true);
    if (FAILED(hr)) return hr;
    // From here levels is the real length of the chain, no longer the caller's request; 0 means
    // the request cannot be met.
    levels = TextureLevelCount(width, height, 1, levels, usage);
    if (levels == 0) return D3DERR_INVALIDCALL;

    uint64_t bytes = 0;
    // Each side halves separately and stops at 1: 8 by 2 gives 8 by 2, 4 by 1, 2 by 1 and 1 by 1.
    for (UINT i = 0, w = width, h = height; i < levels; ++i, w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1)
        bytes += SurfaceBytes(w, h, format);
    bool video = pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED;
    // Reserving before anything is allocated means a refusal leaves nothing to undo. Pools other
    // than default and managed do not count against the budget.
    if (video && !device->ReserveVideoMemory(bytes)) return D3DERR_OUTOFVIDEOMEMORY;

    Texture* t = new Texture(device, pool);
    // Remembers the exact amount reserved for the destructor to give back; 0 means nothing was
    // reserved.
    t->videoBytes_ = video ? bytes : 0;
    // Default-pool textures are locked only when dynamic; render targets never are.
    bool lockable = TextureLockable(pool, usage);
    for (UINT i = 0, w = width, h = height; i < levels; ++i, w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1) {
        SurfaceLayout layout{w, h, format, pool, usage, lockable};
        t->levels_.push_back(new Surface(device, SurfaceKind::TextureLevel, layout, t,
                                         static_cast<IDirect3DTexture9*>(t)));
    }
    t->levelCount_ = DWORD(t->levels_.size());
    t->BuildView();
    *texture = t;
    return D3D_OK;
}

Texture::~Texture() {
    for (Surface* level : levels_) delete level;
    if (videoBytes_) OwnerDevice()->ReturnVideoMemory(videoBytes_);
}

void Texture::BuildView() {
    view_ = d3d9pipe::TextureView();
    // Levels above FirstLevel() are left out and the rest move up: with five levels and a first
    // level of 2, the view's levels 0 to 2 are surfaces 2 to 4.
    for (size_t i = FirstLevel(); i < levels_.size(); ++i) view_.levels[view_.levelCount++] = levels_[i]->View();
}

STDMETHODIMP Texture::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (QueryResource(riid) || IsEqualIID(riid, IID_IDirect3DBaseTexture9) || IsEqualIID(riid, IID_IDirect3DTexture9)) {
        AddRef();
        *object = static_cast<IDirect3DTexture9*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP Texture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) {
    if (Level >= levels_.size()) return D3DERR_INVALIDCALL;
    return levels_[Level]->GetDesc(pDesc);
}

STDMETHODIMP Texture::GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) {
    if (!ppSurfaceLevel) return D3DERR_INVALIDCALL;
    *ppSurfaceLevel = nullptr;
    if (Level >= levels_.size()) return D3DERR_INVALIDCALL;
    levels_[Level]->AddRef();
    *ppSurfaceLevel = levels_[Level];
    return D3D_OK;
}

STDMETHODIMP Texture::LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) {
    if (Level >= levels_.size()) return D3DERR_INVALIDCALL;
    return levels_[Level]->LockRect(pLockedRect, pRect, Flags);
}

STDMETHODIMP Texture::UnlockRect(UINT Level) {
    if (Level >= levels_.size()) return D3DERR_INVALIDCALL;
    return levels_[Level]->UnlockRect();
}

// No dirty region is kept here, so the rectangle is accepted and ignored.
STDMETHODIMP Texture::AddDirtyRect(const RECT*) { return D3D_OK; }

}  // namespace d3d9
