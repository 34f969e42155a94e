// Textures: creation rules for every pool, mip levels, locking and the pipeline's view.
#include "Texture.h"

#include "Device.h"
#include "FormatRules.h"
#include "Surface.h"

namespace d3d9 {

// Builds a texture as a chain of surfaces, one for each mip level, and hands the pipeline a view
// of them. Create is the way in: it checks the arguments, reserves video memory, and only then
// constructs the object, its levels and the view. The levels pass their reference counts to the
// texture, which deletes them and returns the reserved memory when it is destroyed.
Texture::Texture(Device* device, D3DPOOL pool)
    : ResourceBase(device, D3DRTYPE_TEXTURE, pool, pool == D3DPOOL_DEFAULT, true) {}

HRESULT Texture::Create(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool, Texture** texture) {
    *texture = nullptr;
    D3DCAPS9 caps;
    device->GetDeviceCaps(&caps);
    if (width == 0 || height == 0 || width > caps.MaxTextureWidth || height > caps.MaxTextureHeight)
        return D3DERR_INVALIDCALL;
    if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED && pool != D3DPOOL_SYSTEMMEM && pool != D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    const DWORD known = D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC | D3DUSAGE_AUTOGENMIPMAP |
                        D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING | D3DUSAGE_DMAP;
    if (usage & ~known) return D3DERR_INVALIDCALL;
    if (usage & (D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DMAP)) return D3DERR_INVALIDCALL;  // no depth textures
    // Render targets live only in the default pool, and dynamic use is refused for managed and
    // scratch textures.
    if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DYNAMIC) && (pool == D3DPOOL_MANAGED || pool == D3DPOOL_SCRATCH)) return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_RENDERTARGET) ? !IsRenderTargetFormat(format) : !IsTextureFormat(format))
        return D3DERR_INVALIDCALL;

    UINT fullChain = 1;
    // Both sides are halved until each is 1, and a side that is already 1 stays there. A 256 by 64
    // texture takes eight halvings, so its full chain has 9 levels.
    for (UINT w = width, h = height; w > 1 || h > 1; w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1) ++fullChain;
    if (usage & D3DUSAGE_AUTOGENMIPMAP) {
        if (levels > 1) return D3DERR_INVALIDCALL;
        levels = 1;  // no automatic generation: the single level is all there is
    }
    // Zero asks for the full chain. This comes after the automatic mipmap case, which has already
    // turned 0 into 1.
    if (levels == 0) levels = fullChain;
    // BuildView appends levels without a check of its own, so the pipeline's limit has to be
    // enforced here.
    if (levels > fullChain || levels > d3d9pipe::MAX_MIP_LEVELS) return D3DERR_INVALIDCALL;

    uint64_t bytes = 0;
    for (UINT i = 0, w = width, h = height; i < levels; ++i, w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1)
        bytes += SurfaceBytes(w, h, format);
    bool video = pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED;
    // The reservation is the last step that can refuse, so none of the earlier failures has memory
    // to give back.
    if (video && !device->ReserveVideoMemory(bytes)) return D3DERR_OUTOFVIDEOMEMORY;

    Texture* t = new Texture(device, pool);
    // The exact amount is remembered for the destructor; 0 marks pools that reserved nothing.
    t->videoBytes_ = video ? bytes : 0;
    // Default-pool textures are locked only when dynamic; render targets never are.
    bool lockable = pool != D3DPOOL_DEFAULT || ((usage & D3DUSAGE_DYNAMIC) && !(usage & D3DUSAGE_RENDERTARGET));
    for (UINT i = 0, w = width, h = height; i < levels; ++i, w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1) {
        SurfaceLayout layout{w, h, format, pool, usage, lockable};
        // The texture is passed both as the owner of the counts and as the container that
        // GetContainer reports.
        t->levels_.push_back(new Surface(device, SurfaceKind::TextureLevel, layout, t,
                                         static_cast<IDirect3DTexture9*>(t)));
    }
    t->BuildView();
    *texture = t;
    return D3D_OK;
}

Texture::~Texture() {
    // Levels are deleted directly, because their Release would act on this texture's count.
    for (Surface* level : levels_) delete level;
    if (videoBytes_) OwnerDevice()->ReturnVideoMemory(videoBytes_);
}

void Texture::BuildView() {
    view_ = d3d9pipe::TextureView();
    // The start is clamped to the smallest level. With 5 levels and lod_ 2, the view holds levels
    // 2, 3 and 4 at positions 0 to 2.
    DWORD first = lod_ < levels_.size() ? lod_ : DWORD(levels_.size() - 1);
    for (size_t i = first; i < levels_.size(); ++i) view_.levels[view_.levelCount++] = levels_[i]->View();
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

STDMETHODIMP_(DWORD) Texture::SetLOD(DWORD LODNew) {
    DWORD old = lod_;
    // The level of detail applies to managed textures only; others ignore the call and report 0.
    if (Pool() != D3DPOOL_MANAGED) return 0;
    lod_ = LODNew < levels_.size() ? LODNew : DWORD(levels_.size() - 1);
    // The cached view still begins at the old level until it is rebuilt.
    BuildView();
    return old;
}

STDMETHODIMP_(DWORD) Texture::GetLOD() { return Pool() == D3DPOOL_MANAGED ? lod_ : 0; }

STDMETHODIMP_(DWORD) Texture::GetLevelCount() { return DWORD(levels_.size()); }

STDMETHODIMP Texture::SetAutoGenFilterType(D3DTEXTUREFILTERTYPE FilterType) {
    if (FilterType != D3DTEXF_POINT && FilterType != D3DTEXF_LINEAR) return D3DERR_INVALIDCALL;
    autoGenFilter_ = FilterType;
    return D3D_OK;
}

STDMETHODIMP_(D3DTEXTUREFILTERTYPE) Texture::GetAutoGenFilterType() { return autoGenFilter_; }

// Does nothing, since a texture created for automatic mipmaps has a single level.
STDMETHODIMP_(void) Texture::GenerateMipSubLevels() {}

STDMETHODIMP Texture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) {
    if (Level >= levels_.size()) return D3DERR_INVALIDCALL;
    return levels_[Level]->GetDesc(pDesc);
}

STDMETHODIMP Texture::GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) {
    if (!ppSurfaceLevel) return D3DERR_INVALIDCALL;
    *ppSurfaceLevel = nullptr;
    if (Level >= levels_.size()) return D3DERR_INVALIDCALL;
    // This adds to the texture's count, so a level held by the caller keeps the whole texture
    // alive.
    levels_[Level]->AddRef();
    *ppSurfaceLevel = levels_[Level];
    return D3D_OK;
}

STDMETHODIMP Texture::LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) {
    if (Level >= levels_.size()) return D3DERR_INVALIDCALL;
    // The lock flag belongs to the level's surface, so different levels can be locked at the same
    // time.
    return levels_[Level]->LockRect(pLockedRect, pRect, Flags);
}

STDMETHODIMP Texture::UnlockRect(UINT Level) {
    if (Level >= levels_.size()) return D3DERR_INVALIDCALL;
    return levels_[Level]->UnlockRect();
}

// Accepted without effect: the rectangle is not stored.
STDMETHODIMP Texture::AddDirtyRect(const RECT*) { return D3D_OK; }

}  // namespace d3d9
