// D3DXDisassembleShader and D3DXGetPixelShaderProfile over the compiler's disassembler.
#include <d3dx9.h>

#include <cstring>
#include <string>

#include "hlslc/Hlslc.h"

namespace {

// Turns shader bytecode into readable text and picks a pixel shader profile name from a device's
// caps. ShaderLength finds the token count first, because the disassembler takes an explicit
// length and the caller passes only a pointer. The text then goes into a D3DX buffer that the
// caller releases.
constexpr size_t MAX_SHADER_TOKENS = 1u << 20;

// Length in tokens up to and including the end token, walking instruction lengths; 0 when
// no end token is found within the limit.
size_t ShaderLength(const DWORD* tokens) {
    // Index 0 holds the version token, so the walk starts behind it.
    size_t i = 1;
    while (i < MAX_SHADER_TOKENS) {
        DWORD t = tokens[i];
        if (t == 0x0000FFFF) return i + 1;
        // A comment token keeps its length in bits 16 to 30: 0x0003FFFE moves on by 4 tokens.
        // Other instructions keep theirs in bits 24 to 27.
        if ((t & 0xFFFF) == 0xFFFE) i += 1 + ((t >> 16) & 0x7FFF);
        else i += 1 + ((t >> 24) & 0xF);
    }
    return 0;
}

}  // namespace

extern "C" HRESULT WINAPI D3DXDisassembleShader(const DWORD* pShader, BOOL, LPCSTR pComments, LPD3DXBUFFER* ppDisassembly) {
    if (!pShader || !ppDisassembly) return D3DERR_INVALIDCALL;
    *ppDisassembly = nullptr;
    size_t count = ShaderLength(pShader);
    if (count == 0) return D3DXERR_INVALIDDATA;
    std::string text;
    if (pComments) text += std::string("// ") + pComments + "\n";
    text += hlslc::Disassemble(reinterpret_cast<const uint32_t*>(pShader), count);
    LPD3DXBUFFER buffer = nullptr;
    HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(text.size() + 1), &buffer);
    if (FAILED(hr)) return hr;
    // The extra byte copies the terminating zero, so the buffer can be read as a C string.
    std::memcpy(buffer->GetBufferPointer(), text.c_str(), text.size() + 1);
    *ppDisassembly = buffer;
    return D3D_OK;
}

extern "C" LPCSTR WINAPI D3DXGetPixelShaderProfile(LPDIRECT3DDEVICE9 pDevice) {
    if (!pDevice) return nullptr;
    D3DCAPS9 caps;
    std::memset(&caps, 0, sizeof caps);
    if (FAILED(pDevice->GetDeviceCaps(&caps))) return nullptr;
    // Highest version first, since a 3.0 device also passes the 2.0 test.
    if (caps.PixelShaderVersion >= D3DPS_VERSION(3, 0)) return "ps_3_0";
    if (caps.PixelShaderVersion >= D3DPS_VERSION(2, 0)) return "ps_2_0";
    return nullptr;
}
