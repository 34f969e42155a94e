// Multiple render targets: which indices bind and read back, what Reset and Clear do to targets
// 1..3, and a pixel shader writing oC0..oC3 into targets of different formats with blending and
// per-target write masks, the HAL and REF devices writing the same bytes.
#include <cstring>
#include <vector>

#include "D3D9Fixture.h"
#include "pipeline/ShaderAssembler.h"

namespace d3d9test {
namespace {

using RenderTargetsTest = D3D9Test;

// The back buffers and the extra targets all use this size, so one quad covers each of them.
constexpr UINT SIZE = 8;

IDirect3DSurface9* MakeTarget(IDirect3DDevice9* d, D3DFORMAT format) {
    IDirect3DSurface9* s = nullptr;
    // A check that returns on failure cannot be used in a function with a result, so a failed
    // create is reported and null is returned. The surface is not lockable, so the tests read it
    // through TargetBytes. The caller owns the reference.
    EXPECT_EQ(d->CreateRenderTarget(SIZE, SIZE, format, D3DMULTISAMPLE_NONE, 0, FALSE, &s, nullptr), D3D_OK) << format;
    return s;
}

TEST_F(RenderTargetsTest, TargetsOneToThreeBindByIndexAndResetUnbindsThem) {
    CreateWindowed(SIZE, SIZE);
    D3DCAPS9 caps;
    device->GetDeviceCaps(&caps);
    EXPECT_EQ(caps.NumSimultaneousRTs, 4u);
    IDirect3DSurface9* rt = MakeTarget(device, D3DFMT_A8R8G8B8);
    // A non-null dummy, so the null check below proves that the failed call cleared it.
    IDirect3DSurface9* got = reinterpret_cast<IDirect3DSurface9*>(1);
    EXPECT_EQ(device->GetRenderTarget(1, &got), D3DERR_NOTFOUND);
    EXPECT_EQ(got, nullptr);
    // Targets are numbered 0 to 3, so 4 is the first index past them. Target 0 may not be unbound,
    // while the others accept null.
    EXPECT_EQ(device->SetRenderTarget(4, rt), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->GetRenderTarget(4, &got), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderTarget(3, nullptr), D3D_OK);
    // Target 1 leaves the viewport alone (target 0 resets it to its size).
    D3DVIEWPORT9 vp = {1, 1, 4, 4, 0, 1};
    device->SetViewport(&vp);
    EXPECT_EQ(device->SetRenderTarget(1, rt), D3D_OK);
    D3DVIEWPORT9 now;
    device->GetViewport(&now);
    // The surface is 8 wide and the viewport 4, so a reset to the size of the target would be seen
    // here.
    EXPECT_EQ(now.Width, 4u);
    EXPECT_EQ(device->GetRenderTarget(1, &got), D3D_OK);
    EXPECT_EQ(got, rt);
    got->Release();
    // A depth surface is no colour target.
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(device->CreateDepthStencilSurface(SIZE, SIZE, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr),
              D3D_OK);
    EXPECT_EQ(device->SetRenderTarget(2, depth), D3DERR_INVALIDCALL);
    depth->Release();
    // The binding keeps the surface; Reset drops it.
    rt->Release();
    D3DPRESENT_PARAMETERS p = Windowed(SIZE, SIZE);
    p.hDeviceWindow = window;
    // The surface lives in the default pool, and Reset needs the application to have let go of
    // such resources. Only the binding holds it here, and the device drops that itself.
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    EXPECT_EQ(device->GetRenderTarget(1, &got), D3DERR_NOTFOUND);
}

TEST_F(RenderTargetsTest, ClearFillsEveryBoundTarget) {
    CreateWindowed(SIZE, SIZE);
    IDirect3DSurface9* rt[2] = {MakeTarget(device, D3DFMT_A8R8G8B8), MakeTarget(device, D3DFMT_A16B16G16R16)};
    device->SetRenderTarget(1, rt[0]);
    // Target 2 stays empty, so the clear must carry on past a gap to reach target 3.
    device->SetRenderTarget(3, rt[1]);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80FF0040, 1.0f, 0), D3D_OK);
    std::vector<uint8_t> a = TargetBytes(device, rt[0]), b = TargetBytes(device, rt[1]);
    // A8R8G8B8 lies in memory as blue, green, red, alpha. The alpha byte is cast before the shift,
    // as 0x80 << 24 does not fit a signed int.
    EXPECT_EQ(a[0] | a[1] << 8 | a[2] << 16 | uint32_t(a[3]) << 24, 0x80FF0040u);
    // Widening multiplies by 257: 0x40 becomes 0x4040 and 0x80 becomes 0x8080. Only the first
    // texel is compared.
    const uint16_t wide[4] = {0xFFFF, 0x0000, 0x4040, 0x8080};  // r, g, b, a: 8-bit values widened
    EXPECT_EQ(std::memcmp(b.data(), wide, sizeof wide), 0);
    for (IDirect3DSurface9* s : rt) s->Release();
}

// ps_3_0 writing a different function of the texture coordinate to each target.
const char* const FOUR_TARGETS = R"(ps_3_0
dcl_texcoord0 v0.xy
def c0, 0.5, 0.25, 1, 0.75
mov oC0, v0.xyxy
mul oC1, v0.yxyx, c0.x
add oC2, v0.xxyy, c0.y
mad oC3, v0.yyxx, c0.w, c0.y
)";

// Draws the same quad on both devices and collects the bytes of the back buffer and the three
// targets in images[k], HAL at 0 and REF at 1. Exact values are checked on REF only, and the final
// comparison extends them to HAL.
TEST_F(RenderTargetsTest, AShaderWritesFourTargetsOfMixedFormatsAlikeOnHalAndRef) {
    const D3DFORMAT formats[3] = {D3DFMT_A16B16G16R16, D3DFMT_A2B10G10R10, D3DFMT_R16F};
    std::vector<std::vector<uint8_t>> images[2];
    int k = 0;
    for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
        IDirect3DDevice9* d = nullptr;
        ASSERT_EQ(Create(Windowed(SIZE, SIZE, D3DFMT_X8R8G8B8), type, &d), D3D_OK);
        IDirect3DSurface9* rt[3];
        for (int i = 0; i < 3; ++i) {
            rt[i] = MakeTarget(d, formats[i]);
            // Target 0 is the back buffer, so formats[i] is written by output i + 1.
            ASSERT_EQ(d->SetRenderTarget(DWORD(i + 1), rt[i]), D3D_OK);
        }
        // Every channel starts at 0x40, which gives the additive blend a known destination to add
        // to.
        d->Clear(0, nullptr, D3DCLEAR_TARGET, 0x40404040, 1.0f, 0);
        std::vector<DWORD> code = d3d9pipe::test::ShaderAssembler::Assemble(FOUR_TARGETS);
        IDirect3DPixelShader9* ps = nullptr;
        ASSERT_EQ(d->CreatePixelShader(code.data(), &ps), D3D_OK);
        d->SetPixelShader(ps);
        // Additive blending on every target; target 2 keeps its green, blue and alpha.
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        // The 2 is the target index, so this mask applies to the A2B10G10R10 surface and leaves
        // the other targets fully writable.
        d->SetRenderState(D3DRS_COLORWRITEENABLE2, D3DCOLORWRITEENABLE_RED);
        // Direct3D 9 has pixel centres at whole coordinates, so the quad is moved by half a pixel.
        // Pixel x then samples (x + 0.5) / 8: 1 gives 0.1875 and 2 gives 0.3125.
        TexturedVertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0, 0}, {SIZE - 0.5f, -0.5f, 0, 1, 1, 0},
                                  {SIZE - 0.5f, SIZE - 0.5f, 0, 1, 1, 1}, {-0.5f, SIZE - 0.5f, 0, 1, 0, 1}};
        d->SetFVF(TEXTURED_FVF);
        d->BeginScene();
        EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]), D3D_OK);
        d->EndScene();
        IDirect3DSurface9* back = nullptr;
        d->GetRenderTarget(0, &back);
        images[k].push_back(TargetBytes(d, back));
        back->Release();
        for (IDirect3DSurface9* s : rt) {
            images[k].push_back(TargetBytes(d, s));
            s->Release();
        }
        d->SetPixelShader(nullptr);
        ps->Release();
        // Pixel (1, 2) has texture coordinate (0.1875, 0.3125) and the clear colour 0x40 / 255.
        if (type == D3DDEVTYPE_REF) {
            const float dst = 64.0f / 255.0f, u = 0.1875f, v = 0.3125f;
            // Two rows of 64 bytes and one texel of 8 make offset 136.
            const uint8_t* p1 = images[k][1].data() + 2 * (SIZE * 8) + 8;  // A16B16G16R16: 8 bytes a texel
            uint16_t c1[4];
            std::memcpy(c1, p1, sizeof c1);
            // v / 2 is 0.15625, and with the clear colour's 0.25098 it is about 0.40723, stored as
            // 26688. Adding 0.5 before the cast rounds to nearest.
            EXPECT_EQ(c1[0], uint16_t((v * 0.5f + dst) * 65535.0f + 0.5f));  // oC1.r = v / 2 on the clear colour
            EXPECT_EQ(c1[1], uint16_t((u * 0.5f + dst) * 65535.0f + 0.5f));
            uint32_t c2;
            // At 4 bytes a texel the offset is 2 * 32 + 4 = 68. Red is in the low ten bits: 0.1875
            // + 0.25 on top of 257 / 1023 gives 705.
            std::memcpy(&c2, images[k][2].data() + 2 * (SIZE * 4) + 4, 4);
            // The clear colour's 0x40 widens to 10 bits as 0x101.
            EXPECT_EQ(c2 & 0x3FF, uint32_t((u + 0.25f + 257.0f / 1023.0f) * 1023.0f + 0.5f));  // red blended
            EXPECT_EQ((c2 >> 10) & 0x3FF, 257u);                                             // green kept by the mask
        }
        // A count of 0 shows that the draw left no reference to the device behind.
        EXPECT_EQ(d->Release(), 0u);
        ++k;
    }
    // The sizes must match before images[1] is indexed by the length of images[0]. Index 0 is the
    // back buffer, 1 to 3 the extra targets.
    ASSERT_EQ(images[0].size(), images[1].size());
    for (size_t i = 0; i < images[0].size(); ++i) EXPECT_EQ(images[0][i], images[1][i]) << "target " << i;
}

// The shader gives oC0 an alpha of 0 and oC1 an alpha of 1. With GREATER and a reference of 0 the
// first fails and the second would pass, so target 1 keeps its clear colour only if oC0 decides
// for both.
TEST_F(RenderTargetsTest, TheAlphaTestOfOC0DiscardsThePixelInEveryTarget) {
    CreateWindowed(SIZE, SIZE);
    IDirect3DSurface9* rt = MakeTarget(device, D3DFMT_A8R8G8B8);
    device->SetRenderTarget(1, rt);
    // The shader writes white to oC1, so this colour cannot be mistaken for a drawn pixel.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
    std::vector<DWORD> code = d3d9pipe::test::ShaderAssembler::Assemble(
        "ps_2_0\ndef c0, 1, 1, 1, 0\ndef c1, 1, 1, 1, 1\nmov oC0, c0\nmov oC1, c1\n");
    IDirect3DPixelShader9* ps = nullptr;
    ASSERT_EQ(device->CreatePixelShader(code.data(), &ps), D3D_OK);
    device->SetPixelShader(ps);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    device->SetRenderState(D3DRS_ALPHAREF, 0);
    TexturedVertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0, 0}, {SIZE - 0.5f, -0.5f, 0, 1, 1, 0},
                              {SIZE - 0.5f, SIZE - 0.5f, 0, 1, 1, 1}, {-0.5f, SIZE - 0.5f, 0, 1, 0, 1}};
    device->SetFVF(TEXTURED_FVF);
    device->BeginScene();
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]);
    device->EndScene();
    std::vector<uint8_t> bytes = TargetBytes(device, rt);
    EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24, 0xFF102030u);
    device->SetPixelShader(nullptr);
    ps->Release();
    rt->Release();
}

}  // namespace
}  // namespace d3d9test
