// A device rendering a pixel shader into a 4x4 A32B32G32R32F render target and reading the
// result back as floats, so that shader values outside 0..1 and between 8-bit steps are seen
// exactly; the shader is compiled through an effect (technique T, pass P).
#pragma once

#include <d3dx9.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "d3d9/D3D9Fixture.h"
#include "d3dx9/shader/AssemblesBack.h"

namespace d3dx9test {

using Float4 = std::array<float, 4>;

class FloatTargetTest : public d3d9test::D3D9Test {
protected:
    static constexpr UINT SIZE = 4;

    void SetUp() override {
        D3D9Test::SetUp();
        CreateWindowed(SIZE, SIZE);
        ASSERT_EQ(device->CreateRenderTarget(SIZE, SIZE, D3DFMT_A32B32G32R32F, D3DMULTISAMPLE_NONE, 0, FALSE, &target,
                                             nullptr),
                  D3D_OK);
        ASSERT_EQ(device->SetRenderTarget(0, target), D3D_OK);
    }

    void TearDown() override {
        if (target) target->Release();
        target = nullptr;
        D3D9Test::TearDown();
    }

    // Compiles an effect whose pass P compiles `entry` for `profile`; null with the errors in
    // *errors when it fails.
    ID3DXEffect* Compile(const std::string& shader, const char* profile, std::string* errors = nullptr,
                         const char* entry = "main") {
        std::string src = shader + "\ntechnique T { pass P { PixelShader = compile " + profile + " " + entry + "(); } }\n";
        ID3DXEffect* fx = nullptr;
        ID3DXBuffer* err = nullptr;
        D3DXCreateEffect(device, src.data(), UINT(src.size()), nullptr, nullptr, 0, nullptr, &fx, &err);
        if (errors) *errors = err ? static_cast<const char*>(err->GetBufferPointer()) : "";
        if (err) err->Release();
        D3DXPASS_DESC pass = {};
        if (fx && fx->GetPassDesc(fx->GetPass(fx->GetTechnique(0), 0), &pass) == D3D_OK && pass.pPixelShaderFunction)
            ExpectAssemblesBack(pass.pPixelShaderFunction);
        return fx;
    }

    // Draws a pre-transformed quad over the whole target with the effect's pass 0.
    void Draw(ID3DXEffect* fx) {
        struct Vertex {
            float x, y, z, rhw;
        } quad[4] = {{0, 0, 0, 1}, {float(SIZE), 0, 0, 1}, {float(SIZE), float(SIZE), 0, 1}, {0, float(SIZE), 0, 1}};
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        ASSERT_EQ(device->SetFVF(D3DFVF_XYZRHW), D3D_OK);
        ASSERT_EQ(fx->SetTechnique(fx->GetTechnique(0)), D3D_OK);
        ASSERT_EQ(fx->Begin(nullptr, 0), D3D_OK);
        ASSERT_EQ(fx->Pass(0), D3D_OK);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]), D3D_OK);
        ASSERT_EQ(fx->End(), D3D_OK);
        ASSERT_EQ(device->EndScene(), D3D_OK);
    }

    // The float texel at (x, y) of a surface of four-float texels, through a system-memory copy.
    Float4 ReadFloat(UINT x, UINT y, IDirect3DSurface9* surface = nullptr) {
        if (!surface) surface = target;
        IDirect3DSurface9* copy = nullptr;
        Float4 out = {-99, -99, -99, -99};
        if (device->CreateOffscreenPlainSurface(SIZE, SIZE, D3DFMT_A32B32G32R32F, D3DPOOL_SYSTEMMEM, &copy, nullptr) !=
            D3D_OK)
            return out;
        D3DLOCKED_RECT locked;
        if (device->GetRenderTargetData(surface, copy) == D3D_OK && copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
            const float* row = reinterpret_cast<const float*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch);
            for (int c = 0; c < 4; ++c) out[size_t(c)] = row[x * 4 + c];
            copy->UnlockRect();
        }
        copy->Release();
        return out;
    }

    // Compiles and draws the shader and returns the pixel at (x, y); {-99, ...} with a test
    // failure when it does not compile.
    Float4 Run(const std::string& shader, const char* profile, UINT x = 1, UINT y = 1) {
        std::string errors;
        ID3DXEffect* fx = Compile(shader, profile, &errors);
        EXPECT_NE(fx, nullptr) << profile << ":\n" << shader << "\n" << errors;
        if (!fx) return {-99, -99, -99, -99};
        Draw(fx);
        fx->Release();
        return ReadFloat(x, y);
    }

    IDirect3DSurface9* target = nullptr;
};

}  // namespace d3dx9test
