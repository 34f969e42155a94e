// IDirect3DVolume9: one level of a volume texture, a box of texels in slices; its reference
// counts are the texture's.
#pragma once

#include <d3d9.h>

#include <vector>

#include "Resource.h"
#include "pipeline/Pipeline.h"

namespace d3d9 {

// Describes one mip level and the object that owns its texels. The layout is copied into the
// Volume at construction and then decides the size of the storage and whether it can be locked.
// Identity and lifetime come from the container: reference calls go to its counts, while the
// texels, lock flag and private data belong to the level itself.
struct VolumeLayout {
    UINT width = 0, height = 0, depth = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    D3DPOOL pool = D3DPOOL_MANAGED;
    DWORD usage = 0;
    bool lockable = true;
};

class Volume final : public IDirect3DVolume9 {
public:
    Volume(Device* device, const VolumeLayout& layout, ChildLifetime* containerLife, IUnknown* container);

    STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
    // A reference to the level is a reference to its container, so holding a level alone keeps the
    // whole texture alive. Release does not delete the Volume; the texture's destructor does.
    STDMETHOD_(ULONG, AddRef)() override { return containerLife_->AddPublic(); }
    STDMETHOD_(ULONG, Release)() override { return containerLife_->ReleasePublic(); }
    STDMETHOD(GetDevice)(IDirect3DDevice9** ppDevice) override;
    STDMETHOD(SetPrivateData)(REFGUID refguid, const void* pData, DWORD SizeOfData, DWORD Flags) override {
        return privateData_.Set(refguid, pData, SizeOfData, Flags);
    }
    STDMETHOD(GetPrivateData)(REFGUID refguid, void* pData, DWORD* pSizeOfData) override {
        return privateData_.Get(refguid, pData, pSizeOfData);
    }
    STDMETHOD(FreePrivateData)(REFGUID refguid) override { return privateData_.Free(refguid); }
    STDMETHOD(GetContainer)(REFIID riid, void** ppContainer) override;
    STDMETHOD(GetDesc)(D3DVOLUME_DESC* pDesc) override;
    STDMETHOD(LockBox)(D3DLOCKED_BOX* pLockedVolume, const D3DBOX* pBox, DWORD Flags) override;
    STDMETHOD(UnlockBox)() override;

    d3d9pipe::SurfaceView View();
    const VolumeLayout& Layout() const { return layout_; }
    bool IsLocked() const { return locked_; }
    uint8_t* Bits() { return bits_.data(); }
    uint64_t Bytes() const { return bits_.size(); }

private:
    Device* device_;
    VolumeLayout layout_;
    // VolumeTexture passes itself for both this and container_, one for counting references and
    // the other for interface queries.
    ChildLifetime* containerLife_;
    IUnknown* container_;
    uint32_t rowPitch_;
    uint64_t slicePitch_;
    // Declared after layout_ and slicePitch_ because members are initialized in declaration order
    // and its size is computed from slicePitch_.
    std::vector<uint8_t> bits_;
    bool locked_ = false;
    PrivateData privateData_;
};

// Bytes of a volume level: rows padded as surfaces pad them, slices of whole rows.
uint64_t VolumeBytes(uint32_t width, uint32_t height, uint32_t depth, D3DFORMAT format);

}  // namespace d3d9
