// Float surface formats as render targets and textures: the runtime's format answers, values
// outside 0..1 and between 8-bit steps stored as the format holds them, half rounding, and
// missing channels of one- and two-channel float textures reading as 1.
#include "d3dx9/effect/FloatTargetFixture.h"

#include <cmath>
#include <cstring>

namespace {

using d3dx9test::Float4;

class FloatTargetTest : public d3dx9test::FloatTargetTest {};

const D3DFORMAT FLOAT_FORMATS[] = {D3DFMT_R16F, D3DFMT_G16R16F, D3DFMT_A16B16G16R16F,
                                   D3DFMT_R32F, D3DFMT_G32R32F, D3DFMT_A32B32G32R32F};

TEST_F(FloatTargetTest, FloatFormatsAreOfferedAsTexturesAndRenderTargets) {
    for (D3DFORMAT f : FLOAT_FORMATS) {
        for (DWORD usage : {DWORD(0), DWORD(D3DUSAGE_RENDERTARGET), DWORD(D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING)})
            EXPECT_EQ(runtime->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, usage,
                                                 D3DRTYPE_TEXTURE, f),
                      D3D_OK)
                << f << " usage " << usage;
        IDirect3DTexture9* tex = nullptr;
        EXPECT_EQ(device->CreateTexture(SIZE, SIZE, 1, D3DUSAGE_RENDERTARGET, f, D3DPOOL_DEFAULT, &tex, nullptr), D3D_OK) << f;
        if (tex) tex->Release();
    }
    // Depth stencil use stays refused.
    EXPECT_EQ(runtime->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL,
                                         D3DRTYPE_SURFACE, D3DFMT_R32F),
              D3DERR_NOTAVAILABLE);
}

TEST_F(FloatTargetTest, ShaderValuesReachTheTargetUnclampedAndUnrounded) {
    const char* shader = "float4 main() : COLOR { return float4(-2.5, 3.25, 100000.0, 0.1); }";
    for (const char* profile : {"ps_2_0", "ps_3_0"}) {
        Float4 got = Run(shader, profile);
        EXPECT_EQ(got, (Float4{-2.5f, 3.25f, 100000.0f, 0.1f})) << profile;
    }
    // The clear colour arrives as unit values.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(255, 0, 51, 255), 1.0f, 0), D3D_OK);
    EXPECT_EQ(ReadFloat(3, 3), (Float4{0, 0.2f, 1, 1}));
}

// Renders into a texture of the format, then samples it with point filtering into the
// four-float target: the stored value, and 1 for the channels the format lacks.
TEST_F(FloatTargetTest, FloatTexturesKeepWhatTheirFormatHolds) {
    struct Case {
        D3DFORMAT format;
        Float4 expected;
    } cases[] = {
        {D3DFMT_R32F, {-2.5f, 1, 1, 1}},
        {D3DFMT_G32R32F, {-2.5f, 0.1f, 1, 1}},
        {D3DFMT_A32B32G32R32F, {-2.5f, 0.1f, 70000.0f, 1.0f / 3}},
        // Halves round to 11 significant bits: 0.1 -> 0.0999755859375, 1/3 -> 0.333251953125,
        // and beyond 65504 to infinity.
        {D3DFMT_R16F, {-2.5f, 1, 1, 1}},
        {D3DFMT_G16R16F, {-2.5f, 0.0999755859375f, 1, 1}},
        {D3DFMT_A16B16G16R16F, {-2.5f, 0.0999755859375f, INFINITY, 0.333251953125f}},
    };
    std::string errors;
    ID3DXEffect* write = Compile("float4 main() : COLOR { return float4(-2.5, 0.1, 70000.0, 1.0 / 3); }", "ps_2_0", &errors);
    ASSERT_NE(write, nullptr) << errors;
    ID3DXEffect* read = Compile("sampler s; float4 main() : COLOR { return tex2D(s, float2(0.375, 0.375)); }", "ps_2_0",
                                &errors);
    ASSERT_NE(read, nullptr) << errors;
    for (const Case& c : cases) {
        IDirect3DTexture9* tex = nullptr;
        ASSERT_EQ(device->CreateTexture(SIZE, SIZE, 1, D3DUSAGE_RENDERTARGET, c.format, D3DPOOL_DEFAULT, &tex, nullptr),
                  D3D_OK);
        IDirect3DSurface9* level = nullptr;
        ASSERT_EQ(tex->GetSurfaceLevel(0, &level), D3D_OK);
        ASSERT_EQ(device->SetRenderTarget(0, level), D3D_OK);
        Draw(write);
        ASSERT_EQ(device->SetRenderTarget(0, target), D3D_OK);
        ASSERT_EQ(device->SetTexture(0, tex), D3D_OK);
        ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT), D3D_OK);
        ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT), D3D_OK);
        Draw(read);
        EXPECT_EQ(ReadFloat(2, 1), c.expected) << "format " << c.format;
        ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
        level->Release();
        tex->Release();
    }
    write->Release();
    read->Release();
}

// Blending on a float target works on the unclamped values.
TEST_F(FloatTargetTest, BlendingOnAFloatTargetIsUnclamped) {
    std::string errors;
    ID3DXEffect* fx = Compile("float4 main() : COLOR { return float4(2.5, -1, 0.5, 1); }", "ps_2_0", &errors);
    ASSERT_NE(fx, nullptr) << errors;
    Draw(fx);
    ASSERT_EQ(device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE), D3D_OK);
    struct Vertex {
        float x, y, z, rhw;
    } quad[4] = {{0, 0, 0, 1}, {float(SIZE), 0, 0, 1}, {float(SIZE), float(SIZE), 0, 1}, {0, float(SIZE), 0, 1}};
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(fx->Begin(nullptr, 0), D3D_OK);
    ASSERT_EQ(fx->Pass(0), D3D_OK);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]), D3D_OK);
    ASSERT_EQ(fx->End(), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(ReadFloat(0, 0), (Float4{5, -2, 1, 2}));
    fx->Release();
}

// System-value semantics in any letter case stand for the registers they name.
TEST_F(FloatTargetTest, SystemValueSemanticsMapToShaderModel3Registers) {
    for (const char* profile : {"ps_2_0", "ps_3_0"}) {
        EXPECT_EQ(Run("float4 main() : sv_target { return float4(1, 2, 3, 4); }", profile), (Float4{1, 2, 3, 4})) << profile;
        EXPECT_EQ(Run("float4 main() : SV_Target0 { return 0.5; }", profile), (Float4{0.5f, 0.5f, 0.5f, 0.5f})) << profile;
        EXPECT_EQ(Run("void main(out float4 c : SV_TARGET, out float d : SV_Depth) { c = 7; d = 0.5; }", profile),
                  (Float4{7, 7, 7, 7}))
            << profile;
    }
    // SV_Position is the pixel position register of ps_3_0 (integer coordinates here).
    EXPECT_EQ(Run("float4 main(float4 p : SV_Position) : SV_Target { return float4(p.xy, 0, 1); }", "ps_3_0", 2, 3),
              (Float4{2, 3, 0, 1}));
    std::string errors;
    EXPECT_EQ(Compile("float4 main(float4 p : SV_Position) : SV_Target { return p; }", "ps_2_0", &errors), nullptr);
    EXPECT_NE(errors.find("invalid input semantic 'SV_Position'"), std::string::npos) << errors;
}

}  // namespace
