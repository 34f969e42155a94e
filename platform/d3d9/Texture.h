// IDirect3DTexture9: a 2-D texture with its mip chain, one Surface per level.
#pragma once

#include <vector>

#include "Resource.h"
#include "pipeline/Pipeline.h"

namespace d3d9 {

class Surface;

class Texture final : public ResourceBase<IDirect3DTexture9> {
public:
    // Validates the arguments against the device's caps and its video-memory budget.
    static HRESULT Create(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, Texture** texture);
    ~Texture() override;

    STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
    STDMETHOD_(DWORD, SetLOD)(DWORD LODNew) override;
    STDMETHOD_(DWORD, GetLOD)() override;
    STDMETHOD_(DWORD, GetLevelCount)() override;
    STDMETHOD(SetAutoGenFilterType)(D3DTEXTUREFILTERTYPE FilterType) override;
    STDMETHOD_(D3DTEXTUREFILTERTYPE, GetAutoGenFilterType)() override;
    STDMETHOD_(void, GenerateMipSubLevels)() override;
    STDMETHOD(GetLevelDesc)(UINT Level, D3DSURFACE_DESC* pDesc) override;
    STDMETHOD(GetSurfaceLevel)(UINT Level, IDirect3DSurface9** ppSurfaceLevel) override;
    STDMETHOD(LockRect)(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
    STDMETHOD(UnlockRect)(UINT Level) override;
    STDMETHOD(AddDirtyRect)(const RECT* pDirtyRect) override;

    // The levels the pipeline samples (from the level of detail set with SetLOD on).
    const d3d9pipe::TextureView* View() const { return &view_; }

private:
    Texture(Device* device, D3DPOOL pool);
    void BuildView();

    std::vector<Surface*> levels_;
    d3d9pipe::TextureView view_;
    uint64_t videoBytes_ = 0;
    DWORD lod_ = 0;
    D3DTEXTUREFILTERTYPE autoGenFilter_ = D3DTEXF_LINEAR;
};

}  // namespace d3d9
