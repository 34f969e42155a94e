// Pixel shaders: creation through the pipeline's validating translator.
#include "PixelShader.h"
#include "ShaderFunction.h"

#include "Device.h"
#include "Resource.h"

namespace d3d9 {

// Turns application bytecode into a shader object that holds both the raw tokens and the
// translated program. Create runs the translator before it allocates the object, so a failure
// leaves no object to undo. GetFunction later returns the stored tokens, not the translation.
HRESULT PixelShader::Create(Device* device, const DWORD* tokens, const d3d9pipe::ShaderLimits& limits,
                            PixelShader** shader) {
    *shader = nullptr;
    if (!tokens) return D3DERR_INVALIDCALL;
    d3d9pipe::ShaderProgramPtr program;
    size_t count = 0;
    std::string error;
    HRESULT hr = d3d9pipe::TranslatePixelShader(tokens, limits, &program, &count, &error);
    // Whatever the translator reports, the caller sees D3DERR_INVALIDCALL, and the error text is
    // dropped.
    if (FAILED(hr) || !program || count == 0) return D3DERR_INVALIDCALL;
    PixelShader* s = new PixelShader(device);
    // The caller passes no length, so the count found by the translator bounds this copy.
    s->tokens_.assign(tokens, tokens + count);
    s->program_ = std::move(program);
    *shader = s;
    return D3D_OK;
}

STDMETHODIMP PixelShader::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDirect3DPixelShader9)) {
        AddRef();
        *object = static_cast<IDirect3DPixelShader9*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP PixelShader::GetDevice(IDirect3DDevice9** ppDevice) {
    if (!ppDevice) return D3DERR_INVALIDCALL;
    *ppDevice = InterfaceOf(OwnerDevice());
    (*ppDevice)->AddRef();
    return D3D_OK;
}

STDMETHODIMP PixelShader::GetFunction(void* pData, UINT* pSizeOfData) {
    return CopyShaderFunction(tokens_, pData, pSizeOfData);
}

}  // namespace d3d9
