// IDirect3DVertexShader9: validated vs_2_0, vs_2_x or vs_3_0 bytecode and its program.
#pragma once

#include <vector>

#include "Lifetime.h"
#include "VertexShaderProgram.h"

namespace d3d9 {

// Holds one shader in two forms: the tokens as given, for handing back, and the decoded program to
// run. Create fills both before anyone sees the object, and reference counting is left to
// ChildLifetime.
class VertexShader final : public IDirect3DVertexShader9, public ChildLifetime {
public:
    // D3DERR_INVALIDCALL for malformed bytecode.
    static HRESULT Create(Device* device, const DWORD* tokens, VertexShader** shader);

    STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
    STDMETHOD_(ULONG, AddRef)() override { return AddPublic(); }
    STDMETHOD_(ULONG, Release)() override { return ReleasePublic(); }
    STDMETHOD(GetDevice)(IDirect3DDevice9** ppDevice) override;
    STDMETHOD(GetFunction)(void* pData, UINT* pSizeOfData) override;

    const VertexShaderProgram& Program() const { return program_; }

private:
    // Private because an object made without Create would hold an empty program.
    explicit VertexShader(Device* device) : ChildLifetime(device, false) {}

    std::vector<DWORD> tokens_;
    VertexShaderProgram program_;
};

}  // namespace d3d9
