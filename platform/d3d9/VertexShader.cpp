// Vertex shaders: creation through the validator, and the bytecode handed back.
#include "VertexShader.h"
#include "ShaderFunction.h"

#include "Device.h"
#include "Resource.h"

namespace d3d9 {

// Creates and answers for the shader object an application holds. Validation runs first, so an
// object exists only for bytecode that passed, and the count it returns bounds the copy of the
// tokens. On failure the caller gets null and an error code; the reason string goes no further.
HRESULT VertexShader::Create(Device* device, const DWORD* tokens, VertexShader** shader) {
    *shader = nullptr;
    VertexShaderProgram program;
    size_t count = 0;
    std::string error;
    if (FAILED(ValidateVertexShader(tokens, program, count, error))) return D3DERR_INVALIDCALL;
    VertexShader* s = new VertexShader(device);
    s->tokens_.assign(tokens, tokens + count);
    s->program_ = std::move(program);
    *shader = s;
    return D3D_OK;
}

STDMETHODIMP VertexShader::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDirect3DVertexShader9)) {
        AddRef();
        *object = static_cast<IDirect3DVertexShader9*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP VertexShader::GetDevice(IDirect3DDevice9** ppDevice) {
    // The reference added below belongs to the caller, who must release it.
    if (!ppDevice) return D3DERR_INVALIDCALL;
    *ppDevice = InterfaceOf(OwnerDevice());
    (*ppDevice)->AddRef();
    return D3D_OK;
}

STDMETHODIMP VertexShader::GetFunction(void* pData, UINT* pSizeOfData) {
    // Hands back the bytecode as it was given, not the decoded program.
    return CopyShaderFunction(tokens_, pData, pSizeOfData);
}

}  // namespace d3d9
