// IDirect3DCubeTexture9: six square faces with one mip chain each, one Surface per face and level.
#pragma once

#include <vector>

#include "BaseTexture.h"

namespace d3d9 {

class Surface;

class CubeTexture final : public TextureCommon<IDirect3DCubeTexture9> {
public:
    // Validates the arguments against the device's caps and its video-memory budget.
    static HRESULT Create(Device* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          CubeTexture** texture);
    ~CubeTexture() override;

    STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
    STDMETHOD(GetLevelDesc)(UINT Level, D3DSURFACE_DESC* pDesc) override;
    STDMETHOD(GetCubeMapSurface)(D3DCUBEMAP_FACES FaceType, UINT Level, IDirect3DSurface9** ppCubeMapSurface) override;
    STDMETHOD(LockRect)(D3DCUBEMAP_FACES FaceType, UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                        DWORD Flags) override;
    STDMETHOD(UnlockRect)(D3DCUBEMAP_FACES FaceType, UINT Level) override;
    STDMETHOD(AddDirtyRect)(D3DCUBEMAP_FACES FaceType, const RECT* pDirtyRect) override;

    // The surface of a face and level, or null when either is out of range.
    Surface* FaceLevel(DWORD face, UINT level) const;

private:
    CubeTexture(Device* device, D3DPOOL pool);
    void BuildView() override;

    std::vector<Surface*> surfaces_;  // face-major: face * levels + level
    uint64_t videoBytes_ = 0;
};

}  // namespace d3d9
