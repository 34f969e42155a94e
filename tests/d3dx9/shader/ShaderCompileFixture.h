// D3DXCompileShader into bytecode and a device to run it on: compile helpers that fail the
// test with the compiler's messages, and a quad drawn with a pixel shader into the float
// target of FloatTargetTest.
#pragma once

#include <d3dx9.h>

#include <string>
#include <vector>

#include "d3dx9/effect/FloatTargetFixture.h"

namespace d3dx9test {

// Bytecode of `entry` compiled for `profile`; empty (with *errors) when it does not compile.
inline std::vector<DWORD> CompileShaderCode(const std::string& source, const char* profile,
                                            std::string* errors = nullptr, const char* entry = "main",
                                            DWORD flags = 0) {
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* messages = nullptr;
    HRESULT hr = D3DXCompileShader(source.data(), UINT(source.size()), nullptr, nullptr, entry, profile, flags, &code,
                                   &messages, nullptr);
    if (errors) *errors = messages ? static_cast<const char*>(messages->GetBufferPointer()) : "";
    if (messages) messages->Release();
    std::vector<DWORD> out;
    if (SUCCEEDED(hr) && code) {
        const DWORD* p = static_cast<const DWORD*>(code->GetBufferPointer());
        out.assign(p, p + code->GetBufferSize() / sizeof(DWORD));
        ExpectAssemblesBack(p);
    }
    if (code) code->Release();
    return out;
}

class ShaderDeviceTest : public FloatTargetTest {
protected:
    // Draws a pre-transformed quad over the target with `shader` bound and returns pixel (1, 1).
    Float4 DrawWith(const std::vector<DWORD>& code) {
        IDirect3DPixelShader9* shader = nullptr;
        EXPECT_EQ(device->CreatePixelShader(code.data(), &shader), D3D_OK);
        if (!shader) return {-99, -99, -99, -99};
        struct Vertex {
            float x, y, z, rhw;
        } quad[4] = {{0, 0, 0, 1}, {float(SIZE), 0, 0, 1}, {float(SIZE), float(SIZE), 0, 1}, {0, float(SIZE), 0, 1}};
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        EXPECT_EQ(device->SetFVF(D3DFVF_XYZRHW), D3D_OK);
        EXPECT_EQ(device->SetPixelShader(shader), D3D_OK);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]), D3D_OK);
        EXPECT_EQ(device->EndScene(), D3D_OK);
        device->SetPixelShader(nullptr);
        shader->Release();
        return ReadFloat(1, 1);
    }

    // The float constants c[first] .. c[first + count - 1] as the device holds them.
    std::vector<float> Constants(UINT first, UINT count) {
        std::vector<float> out(count * 4, -99.0f);
        EXPECT_EQ(device->GetPixelShaderConstantF(first, out.data(), count), D3D_OK);
        return out;
    }
};

}  // namespace d3dx9test
