// IDirect3DVolumeTexture9: a 3-D texture with its mip chain, one Volume per level.
#pragma once

#include <vector>

#include "BaseTexture.h"

namespace d3d9 {

class Volume;

class VolumeTexture final : public TextureCommon<IDirect3DVolumeTexture9> {
public:
    // Validates the arguments against the device's caps and its video-memory budget.
    static HRESULT Create(Device* device, UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, VolumeTexture** texture);
    ~VolumeTexture() override;

    STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
    STDMETHOD(GetLevelDesc)(UINT Level, D3DVOLUME_DESC* pDesc) override;
    STDMETHOD(GetVolumeLevel)(UINT Level, IDirect3DVolume9** ppVolumeLevel) override;
    STDMETHOD(LockBox)(UINT Level, D3DLOCKED_BOX* pLockedVolume, const D3DBOX* pBox, DWORD Flags) override;
    STDMETHOD(UnlockBox)(UINT Level) override;
    STDMETHOD(AddDirtyBox)(const D3DBOX* pDirtyBox) override;

    Volume* Level(UINT level) const { return level < levels_.size() ? levels_[level] : nullptr; }

private:
    VolumeTexture(Device* device, D3DPOOL pool);
    void BuildView() override;

    std::vector<Volume*> levels_;
    uint64_t videoBytes_ = 0;
};

}  // namespace d3d9
