// IDirect3DTexture9: a 2-D texture with its mip chain, one Surface per level.
#pragma once

#include <vector>

#include "BaseTexture.h"

namespace d3d9 {

class Surface;

class Texture final : public TextureCommon<IDirect3DTexture9> {
public:
    // Validates the arguments against the device's caps and its video-memory budget.
    static HRESULT Create(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, Texture** texture);
    ~Texture() override;

    STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
    STDMETHOD(GetLevelDesc)(UINT Level, D3DSURFACE_DESC* pDesc) override;
    STDMETHOD(GetSurfaceLevel)(UINT Level, IDirect3DSurface9** ppSurfaceLevel) override;
    STDMETHOD(LockRect)(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
    STDMETHOD(UnlockRect)(UINT Level) override;
    STDMETHOD(AddDirtyRect)(const RECT* pDirtyRect) override;

    Surface* Level(UINT level) const { return levels_[level]; }

private:
    Texture(Device* device, D3DPOOL pool);
    void BuildView() override;

    std::vector<Surface*> levels_;
    uint64_t videoBytes_ = 0;
};

}  // namespace d3d9
