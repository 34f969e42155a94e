// IDirect3DPixelShader9: validated bytecode and the pipeline's translation of it.
#pragma once

#include <vector>

#include "Lifetime.h"
#include "pipeline/Pipeline.h"

namespace d3d9 {

class PixelShader final : public IDirect3DPixelShader9, public ChildLifetime {
public:
    // D3DERR_INVALIDCALL for malformed bytecode or a version above the device's.
    static HRESULT Create(Device* device, const DWORD* tokens, const d3d9pipe::ShaderLimits& limits,
                          PixelShader** shader);

    STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
    STDMETHOD_(ULONG, AddRef)() override { return AddPublic(); }
    STDMETHOD_(ULONG, Release)() override { return ReleasePublic(); }
    STDMETHOD(GetDevice)(IDirect3DDevice9** ppDevice) override;
    STDMETHOD(GetFunction)(void* pData, UINT* pSizeOfData) override;

    const d3d9pipe::ShaderProgram* Program() const { return program_.get(); }

private:
    explicit PixelShader(Device* device) : ChildLifetime(device, false) {}

    std::vector<DWORD> tokens_;
    d3d9pipe::ShaderProgramPtr program_;
};

}  // namespace d3d9
