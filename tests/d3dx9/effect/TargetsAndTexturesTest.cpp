// HLSL through the runtime into several render targets and from cube, volume, 16-bit and
// signed textures: COLOR1..3 / SV_Target1..3 reach targets 1..3, texCUBE and tex3D declare their
// samplers so that cube and volume textures are read, and wide and signed texels arrive as the
// fractions their formats hold.
#include "d3dx9/effect/FloatTargetFixture.h"

#include <cstring>
#include <vector>

namespace {

using d3dx9test::Float4;

class TargetsAndTexturesTest : public d3dx9test::FloatTargetTest {
protected:
    // Binds a four-float render target as target i (1..3).
    IDirect3DSurface9* ExtraTarget(DWORD i) {
        IDirect3DSurface9* s = nullptr;
        EXPECT_EQ(device->CreateRenderTarget(SIZE, SIZE, D3DFMT_A32B32G32R32F, D3DMULTISAMPLE_NONE, 0, FALSE, &s, nullptr),
                  D3D_OK);
        EXPECT_EQ(device->SetRenderTarget(i, s), D3D_OK);
        return s;
    }

    // Compiles the shader, binds `texture` to sampler 0 (point filtering) and draws it.
    Float4 Sample(const std::string& shader, const char* profile, IDirect3DBaseTexture9* texture) {
        device->SetTexture(0, texture);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        Float4 got = Run(shader, profile);
        device->SetTexture(0, nullptr);
        return got;
    }
};

TEST_F(TargetsAndTexturesTest, EachColourOutputReachesItsRenderTarget) {
    const char* shader = R"(
        struct Out { float4 a : COLOR0; float4 b : COLOR1; float4 c : SV_Target2; float4 d : color3; };
        Out main() {
            Out o;
            o.a = float4(1, 2, 3, 4);
            o.b = float4(-1, 0.5, 0.25, 1);
            o.c = float4(7, 8, 9, 10);
            o.d = float4(0.125, -0.125, 1000, 0);
            return o;
        })";
    IDirect3DSurface9* extra[3] = {ExtraTarget(1), ExtraTarget(2), ExtraTarget(3)};
    for (const char* profile : {"ps_2_0", "ps_3_0"}) {
        SCOPED_TRACE(profile);
        EXPECT_EQ(Run(shader, profile), (Float4{1, 2, 3, 4}));
        EXPECT_EQ(ReadFloat(1, 1, extra[0]), (Float4{-1, 0.5f, 0.25f, 1}));
        EXPECT_EQ(ReadFloat(1, 1, extra[1]), (Float4{7, 8, 9, 10}));
        EXPECT_EQ(ReadFloat(1, 1, extra[2]), (Float4{0.125f, -0.125f, 1000, 0}));
    }
    for (IDirect3DSurface9* s : extra) s->Release();
}

TEST_F(TargetsAndTexturesTest, TexCubeAndTex3DReadCubeAndVolumeTextures) {
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(2, 1, 0, D3DFMT_A32B32G32R32F, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    for (UINT face = 0; face < 6; ++face) {
        D3DLOCKED_RECT r;
        ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACES(face), 0, &r, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < 2; ++y)
            for (UINT x = 0; x < 2; ++x) {
                float* t = reinterpret_cast<float*>(static_cast<uint8_t*>(r.pBits) + y * r.Pitch) + 4 * x;
                t[0] = float(face), t[1] = float(x), t[2] = float(y), t[3] = 1;
            }
        cube->UnlockRect(D3DCUBEMAP_FACES(face), 0);
    }
    // -Y: u along +x, v along -z: (0.5, -1, 0.5) lands on texel (1, 0).
    EXPECT_EQ(Sample("samplerCUBE s; float4 main() : COLOR { return texCUBE(s, float3(0.5, -1, 0.5)); }", "ps_2_0", cube),
              (Float4{3, 1, 0, 1}));
    // A plain sampler is declared a cube by its texCUBE call.
    EXPECT_EQ(Sample("sampler s; float4 main() : COLOR { return texCUBE(s, float3(-2, 0.5, -0.5)); }", "ps_3_0", cube),
              (Float4{1, 0, 0, 1}));
    // A 2-D sampler reads a cube texture as no texture: opaque black.
    EXPECT_EQ(Sample("sampler2D s; float4 main() : COLOR { return tex2D(s, float2(0.5, 0.5)); }", "ps_2_0", cube),
              (Float4{0, 0, 0, 1}));
    cube->Release();

    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(2, 1, 4, 1, 0, D3DFMT_A32B32G32R32F, D3DPOOL_MANAGED, &volume, nullptr), D3D_OK);
    D3DLOCKED_BOX b;
    ASSERT_EQ(volume->LockBox(0, &b, nullptr, 0), D3D_OK);
    for (UINT z = 0; z < 4; ++z)
        for (UINT x = 0; x < 2; ++x) {
            float* t = reinterpret_cast<float*>(static_cast<uint8_t*>(b.pBits) + z * b.SlicePitch) + 4 * x;
            t[0] = float(x), t[1] = float(z), t[2] = 0, t[3] = 1;
        }
    volume->UnlockBox(0);
    EXPECT_EQ(Sample("sampler3D s; float4 main() : COLOR { return tex3D(s, float3(0.75, 0.5, 0.625)); }", "ps_2_0", volume),
              (Float4{1, 2, 0, 1}));
    // Linear filtering along w only: half way between slices 1 and 2.
    device->SetSamplerState(0, D3DSAMP_ADDRESSW, D3DTADDRESS_CLAMP);
    device->SetTexture(0, volume);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    EXPECT_EQ(Run("sampler3D s; float4 main() : COLOR { return tex3D(s, float3(0.75, 0.5, 0.5)); }", "ps_3_0"),
              (Float4{1, 1.5f, 0, 1}));
    device->SetTexture(0, nullptr);
    volume->Release();
}

// Texels written through LockRect, read back as the fractions the format holds.
TEST_F(TargetsAndTexturesTest, WideAndSignedTexelsReadAsTheirFractions) {
    struct Case {
        D3DFORMAT format;
        std::vector<uint8_t> texel;
        Float4 expected;
    };
    const float k = 1.0f / 65535.0f;
    const Case cases[] = {
        {D3DFMT_A16B16G16R16, {0x00, 0x80, 0x01, 0x00, 0xFF, 0xFF, 0x00, 0x00}, {32768 * k, k, 1, 0}},
        {D3DFMT_G16R16, {0x01, 0x00, 0x00, 0x40}, {k, 16384 * k, 1, 1}},
        {D3DFMT_L16, {0x00, 0x40}, {16384 * k, 16384 * k, 16384 * k, 1}},
        {D3DFMT_A2B10G10R10, {0xFF, 0x03, 0x00, 0xC0}, {1, 0, 0, 1}},
        {D3DFMT_V8U8, {0x80, 0x40}, {-1, 64.0f / 127.0f, 1, 1}},
        {D3DFMT_Q8W8V8U8, {0x81, 0x7F, 0x00, 0xC0}, {-1, 1, 0, -64.0f / 127.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.format));
        EXPECT_EQ(runtime->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE,
                                             c.format),
                  D3D_OK);
        IDirect3DTexture9* tex = nullptr;
        ASSERT_EQ(device->CreateTexture(SIZE, SIZE, 1, 0, c.format, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
        D3DLOCKED_RECT r;
        ASSERT_EQ(tex->LockRect(0, &r, nullptr, 0), D3D_OK);
        EXPECT_GE(r.Pitch, INT(SIZE * c.texel.size()));
        for (UINT y = 0; y < SIZE; ++y)
            for (UINT x = 0; x < SIZE; ++x)
                std::memcpy(static_cast<uint8_t*>(r.pBits) + y * r.Pitch + x * c.texel.size(), c.texel.data(), c.texel.size());
        tex->UnlockRect(0);
        Float4 got = Sample("sampler2D s; float4 main(float2 t : TEXCOORD0) : COLOR { return tex2D(s, float2(0.5, 0.5)); }",
                            "ps_2_0", tex);
        for (int ch = 0; ch < 4; ++ch) EXPECT_FLOAT_EQ(got[size_t(ch)], c.expected[size_t(ch)]) << "channel " << ch;
        tex->Release();
    }
}

}  // namespace
