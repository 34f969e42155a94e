// Volume textures: creation rules, levels, box locking and the pipeline's view.
#include "VolumeTexture.h"

#include "Device.h"
#include "Volume.h"

namespace d3d9 {

// Builds a mip chain of Volumes and answers the texture interface by passing each call to the
// level it names. Create checks the arguments, reserves video memory for the whole chain, fills
// the levels from largest to smallest and then builds the view that the pipeline samples. The
// texture owns its levels and the reservation, and its destructor gives both back. Level numbers
// outside the chain are turned down with D3DERR_INVALIDCALL.
VolumeTexture::VolumeTexture(Device* device, D3DPOOL pool) : TextureCommon(device, D3DRTYPE_VOLUMETEXTURE, pool) {}

HRESULT VolumeTexture::Create(Device* device, UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                              D3DFORMAT format, D3DPOOL pool, VolumeTexture** texture) {
    *texture = nullptr;
    D3DCAPS9 caps;
    device->GetDeviceCaps(&caps);
    if (!(caps.TextureCaps & D3DPTEXTURECAPS_VOLUMEMAP)) return D3DERR_INVALIDCALL;
    if (width == 0 || height == 0 || depth == 0 || width > caps.MaxVolumeExtent || height > caps.MaxVolumeExtent ||
        depth > caps.MaxVolumeExtent)
        return D3DERR_INVALIDCALL;
    HRESULT hr = CheckTextureUsage(pool, usage, format, false);  // no volume render targets
    if (FAILED(hr)) return hr;
    levels = TextureLevelCount(width, height, depth, levels, usage);
    if (levels == 0) return D3DERR_INVALIDCALL;

    // Each extent halves on its own and stops at 1, so 8x4x1 is followed by 4x2x1, 2x1x1 and
    // 1x1x1.
    auto half = [](UINT n) { return n > 1 ? n / 2 : 1; };
    uint64_t bytes = 0;
    for (UINT i = 0, w = width, h = height, d = depth; i < levels; ++i, w = half(w), h = half(h), d = half(d))
        bytes += VolumeBytes(w, h, d, format);
    bool video = pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED;
    // Reserved after the argument checks, so the error returns above have nothing to give back.
    if (video && !device->ReserveVideoMemory(bytes)) return D3DERR_OUTOFVIDEOMEMORY;

    VolumeTexture* t = new VolumeTexture(device, pool);
    // Zero for the other pools, which tells the destructor that no memory was reserved.
    t->videoBytes_ = video ? bytes : 0;
    t->levelCount_ = levels;
    bool lockable = TextureLockable(pool, usage);
    for (UINT i = 0, w = width, h = height, d = depth; i < levels; ++i, w = half(w), h = half(h), d = half(d)) {
        VolumeLayout layout{w, h, d, format, pool, usage, lockable};
        t->levels_.push_back(new Volume(device, layout, t, static_cast<IDirect3DVolumeTexture9*>(t)));
    }
    // Needs the finished chain, since it takes a view of each level from FirstLevel() on.
    t->BuildView();
    *texture = t;
    return D3D_OK;
}

VolumeTexture::~VolumeTexture() {
    // Deleted directly: Release on a level would only lower the texture's own count.
    for (Volume* level : levels_) delete level;
    if (videoBytes_) OwnerDevice()->ReturnVideoMemory(videoBytes_);
}

void VolumeTexture::BuildView() {
    // Starting from an empty view lets a rebuild replace the old levels instead of adding to them.
    // If FirstLevel() is 2 in a chain of 5, levels 2, 3 and 4 become view levels 0, 1 and 2.
    view_ = d3d9pipe::TextureView();
    view_.kind = d3d9pipe::TEXTURE_VOLUME;
    for (size_t i = FirstLevel(); i < levels_.size(); ++i) view_.levels[view_.levelCount++] = levels_[i]->View();
}

STDMETHODIMP VolumeTexture::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (QueryResource(riid) || IsEqualIID(riid, IID_IDirect3DBaseTexture9) ||
        IsEqualIID(riid, IID_IDirect3DVolumeTexture9)) {
        AddRef();
        *object = static_cast<IDirect3DVolumeTexture9*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP VolumeTexture::GetLevelDesc(UINT Level, D3DVOLUME_DESC* pDesc) {
    Volume* v = this->Level(Level);
    return v ? v->GetDesc(pDesc) : D3DERR_INVALIDCALL;
}

STDMETHODIMP VolumeTexture::GetVolumeLevel(UINT Level, IDirect3DVolume9** ppVolumeLevel) {
    if (!ppVolumeLevel) return D3DERR_INVALIDCALL;
    *ppVolumeLevel = nullptr;
    Volume* v = this->Level(Level);
    if (!v) return D3DERR_INVALIDCALL;
    // This counts on the texture, so the texture outlives the caller's pointer to the level.
    v->AddRef();
    *ppVolumeLevel = v;
    return D3D_OK;
}

STDMETHODIMP VolumeTexture::LockBox(UINT Level, D3DLOCKED_BOX* pLockedVolume, const D3DBOX* pBox, DWORD Flags) {
    Volume* v = this->Level(Level);
    return v ? v->LockBox(pLockedVolume, pBox, Flags) : D3DERR_INVALIDCALL;
}

STDMETHODIMP VolumeTexture::UnlockBox(UINT Level) {
    Volume* v = this->Level(Level);
    return v ? v->UnlockBox() : D3DERR_INVALIDCALL;
}

// The box is ignored: the view points at the same bytes that LockBox hands out, so there is no
// second copy here to update.
STDMETHODIMP VolumeTexture::AddDirtyBox(const D3DBOX*) { return D3D_OK; }

}  // namespace d3d9
