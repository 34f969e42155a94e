// What the device binds as a texture (2-D, cube and volume textures alike) and the parts of
// IDirect3DBaseTexture9 they share: level of detail, level count, the pipeline's view, and the
// creation rules common to every kind.
#pragma once

#include <d3d9.h>

#include "Resource.h"
#include "pipeline/Pipeline.h"

namespace d3d9 {

// A texture as device state holds it.
class BaseTexture {
public:
    virtual ~BaseTexture() = default;
    virtual IDirect3DBaseTexture9* BaseInterface() = 0;
    virtual ChildLifetime& Lifetime() = 0;
    virtual D3DPOOL TexturePool() const = 0;
    // The levels the pipeline samples (from the level of detail set with SetLOD on).
    virtual const d3d9pipe::TextureView* View() const = 0;
};

// Binds a texture to device state, releasing the previous one; null clears.
inline void Rebind(BaseTexture*& slot, BaseTexture* object) {
    if (slot == object) return;
    if (object) object->Lifetime().Bind();
    BaseTexture* old = slot;
    slot = object;
    if (old) old->Lifetime().Unbind();
}

// Checks the pool, usage and format of a new texture of any kind; D3D_OK or D3DERR_INVALIDCALL.
// renderTargets: the kind may be created with D3DUSAGE_RENDERTARGET.
HRESULT CheckTextureUsage(D3DPOOL pool, DWORD usage, D3DFORMAT format, bool renderTargets);

// The number of levels a texture gets: levels (0 = the full chain down to 1x1x1), or 0 when
// that is more than the chain has. AUTOGENMIPMAP keeps one level (none are generated).
UINT TextureLevelCount(UINT width, UINT height, UINT depth, UINT levels, DWORD usage);

// Whether a new texture's levels can be locked: all but default-pool ones that are not dynamic.
inline bool TextureLockable(D3DPOOL pool, DWORD usage) {
    return pool != D3DPOOL_DEFAULT || ((usage & D3DUSAGE_DYNAMIC) && !(usage & D3DUSAGE_RENDERTARGET));
}

template <class Interface>
class TextureCommon : public ResourceBase<Interface>, public BaseTexture {
public:
    TextureCommon(Device* device, D3DRESOURCETYPE type, D3DPOOL pool)
        : ResourceBase<Interface>(device, type, pool, pool == D3DPOOL_DEFAULT, true) {}

    STDMETHOD_(DWORD, SetLOD)(DWORD LODNew) override {
        DWORD old = lod_;
        if (this->Pool() != D3DPOOL_MANAGED) return 0;
        lod_ = LODNew < levelCount_ ? LODNew : levelCount_ - 1;
        BuildView();
        return old;
    }
    STDMETHOD_(DWORD, GetLOD)() override { return this->Pool() == D3DPOOL_MANAGED ? lod_ : 0; }
    STDMETHOD_(DWORD, GetLevelCount)() override { return levelCount_; }
    STDMETHOD(SetAutoGenFilterType)(D3DTEXTUREFILTERTYPE FilterType) override {
        if (FilterType != D3DTEXF_POINT && FilterType != D3DTEXF_LINEAR) return D3DERR_INVALIDCALL;
        autoGenFilter_ = FilterType;
        return D3D_OK;
    }
    STDMETHOD_(D3DTEXTUREFILTERTYPE, GetAutoGenFilterType)() override { return autoGenFilter_; }
    STDMETHOD_(void, GenerateMipSubLevels)() override {}

    IDirect3DBaseTexture9* BaseInterface() override { return this; }
    ChildLifetime& Lifetime() override { return *this; }
    D3DPOOL TexturePool() const override { return this->Pool(); }
    const d3d9pipe::TextureView* View() const override { return &view_; }

protected:
    // Rebuilds view_ from the levels from lod_ on.
    virtual void BuildView() = 0;
    // The first level the pipeline samples.
    DWORD FirstLevel() const { return lod_ < levelCount_ ? lod_ : levelCount_ - 1; }

    DWORD levelCount_ = 0;
    d3d9pipe::TextureView view_;

private:
    DWORD lod_ = 0;
    D3DTEXTUREFILTERTYPE autoGenFilter_ = D3DTEXF_LINEAR;
};

}  // namespace d3d9
