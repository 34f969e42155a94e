// HAL against REF: the fast pipeline and the reference pipeline render the same images for
// the same calls. Both round one float result per channel to 8 bits, and the fast path may
// order the same operations differently, so a channel may differ by one step and no more.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "D3D9Fixture.h"

namespace d3d9test {
namespace {

using DifferentialTest = D3D9Test;
using Scene = std::function<void(IDirect3DDevice9*)>;

constexpr int TOLERANCE = 1;  // 8-bit steps per channel
// The scenes place their shapes by hand inside this 160 by 96 area, with x up to 157 and y up to
// 95. A smaller target would cut them off and could push a scene below the count of changed pixels
// the test asks for.
constexpr UINT W = 160, H = 96;

// ps_2_0: dcl t0.xy; dcl_2d s0; texld r0, t0, s0; mul r0, r0, c0; mov oC0, r0.
const DWORD TINT_SHADER[] = {
    0xFFFF0200, 0x0200001F, 0x80000000, 0xB0030000, 0x0200001F, 0x90000000, 0xA00F0800,
    0x03000042, 0x800F0000, 0xB0E40000, 0xA0E40800, 0x03000005, 0x800F0000, 0x80E40000, 0xA0E40000,
    0x02000001, 0x800F0800, 0x80E40000, 0x0000FFFF,
};

// Field order must match FVF, because the device finds each field by the offset the FVF implies:
// position, then diffuse, then one coordinate pair. The draws pass sizeof(Vertex), 28 bytes, as
// the stride.
struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};
constexpr DWORD FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Fills a one-level texture with pseudo-random texels. The seed restarts at 7 on each call, so
// both devices get identical texels for the same format and size. The caller owns the returned
// reference and must release it.
IDirect3DTexture9* Pattern(IDirect3DDevice9* d, D3DFORMAT format, UINT size) {
    IDirect3DTexture9* t = nullptr;
    d->CreateTexture(size, size, 1, 0, format, D3DPOOL_MANAGED, &t, nullptr);
    D3DLOCKED_RECT r;
    t->LockRect(0, &r, nullptr, 0);
    unsigned seed = 7;
    for (UINT y = 0; y < size; ++y)
        for (UINT x = 0; x < size; ++x) {
            // Unsigned arithmetic wraps with defined behaviour, so the sequence is repeatable.
            seed = seed * 1103515245u + 12345u;
            // Rows are found through Pitch, which may be larger than the texel size times the
            // width.
            uint8_t* row = static_cast<uint8_t*>(r.pBits) + y * r.Pitch;
            // A 16-bit texel takes bits 12 to 27 of the seed, because the low bits of such a
            // generator repeat with short periods.
            if (format == D3DFMT_A4R4G4B4) reinterpret_cast<uint16_t*>(row)[x] = uint16_t(seed >> 12);
            else reinterpret_cast<uint32_t*>(row)[x] = seed ^ (x * 0x01030507u);
        }
    t->UnlockRect(0);
    return t;
}

// The corners run clockwise from the top left, which the default culling keeps. Passing u1 or v1
// above 1 makes the coordinates leave the texture, so the sampler's address mode takes part.
void Quad(IDirect3DDevice9* d, float x0, float y0, float x1, float y1, D3DCOLOR c, float u1 = 1, float v1 = 1) {
    Vertex q[4] = {{x0, y0, 0.5f, 1, c, 0, 0}, {x1, y0, 0.5f, 1, c, u1, 0}, {x1, y1, 0.5f, 1, c, u1, v1},
                   {x0, y1, 0.5f, 1, c, 0, v1}};
    d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, q, sizeof(Vertex));
}

// Nothing resets device state between scenes, so their order matters. The second scene leaves
// alpha testing and blending on, and the later two draw with them. Both devices go through the
// same sequence, which keeps the comparison fair.
const Scene SCENES[] = {
    // The demo's point and bilinear panels, stretched and with wrapping.
    [](IDirect3DDevice9* d) {
        IDirect3DTexture9* t = Pattern(d, D3DFMT_A8R8G8B8, 16);
        d->SetTexture(0, t);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        Quad(d, 3, 4, 77, 60, 0xFFFFFFFF);
        d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
        // Here u reaches 2.5 while U still clamps, so the edge column is stretched, and v reaches
        // 1.75 while V wraps, so rows repeat. The fractional corners also make both pipelines
        // decide which edge pixels are covered.
        Quad(d, 80.5f, 2.25f, 157, 93.75f, 0xFFFFFFFF, 2.5f, 1.75f);
        d->SetTexture(0, nullptr);
        t->Release();
    },
    // Text-like quads: A4R4G4B4 coverage modulated by colour, alpha-tested and blended.
    [](IDirect3DDevice9* d) {
        IDirect3DTexture9* t = Pattern(d, D3DFMT_A4R4G4B4, 32);
        d->SetTexture(0, t);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        d->SetRenderState(D3DRS_ALPHAREF, 8);
        d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        IDirect3DVertexBuffer9* vb = nullptr;
        d->CreateVertexBuffer(9600, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &vb, nullptr);
        Vertex* v = nullptr;
        vb->Lock(0, 0, reinterpret_cast<void**>(&v), D3DLOCK_DISCARD);
        int n = 0;
        for (int i = 0; i < 8; ++i) {
            // Pixel centres lie on whole numbers, so the half-pixel shift lines the quad up with
            // them: the first spans 3.5 to 20.5 and covers columns 4 to 20, exactly 17 pixels.
            float x = 4.0f + 19 * i - 0.5f, y = 10.0f - 0.5f, w = 17, h = 30;
            // Red steps by 0x40 and starts again at i = 4, where 0x100 shifted by 16 lands in the
            // alpha byte. That byte is already 0xFF, so the OR leaves it unchanged.
            D3DCOLOR c = 0xFF000000u | (0x40u * i) << 16 | 0x8040u;
            Vertex quad[6] = {{x, y + h, 0.9f, 1, c, 0, 1}, {x, y, 0.9f, 1, c, 0, 0}, {x + w, y + h, 0.9f, 1, c, 1, 1},
                              {x + w, y, 0.9f, 1, c, 1, 0}, {x + w, y + h, 0.9f, 1, c, 1, 1}, {x, y, 0.9f, 1, c, 0, 0}};
            std::memcpy(v + n, quad, sizeof(quad));
            n += 6;
        }
        vb->Unlock();
        d->SetStreamSource(0, vb, 0, sizeof(Vertex));
        d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, UINT(n / 3));
        d->SetStreamSource(0, nullptr, 0, 0);
        vb->Release();
        d->SetTexture(0, nullptr);
        t->Release();
    },
    // Gouraud-shaded, depth-tested, overlapping triangles in strips and fans.
    [](IDirect3DDevice9* d) {
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // The second argument defaults to the current colour, which at stage 0 is the interpolated
        // diffuse, so no texture is needed.
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        Vertex strip[5] = {{2, 90, 0.2f, 1, 0xFFFF0000, 0, 0},
                           {30.3f, 3.7f, 0.8f, 1, 0xFF00FF00, 0, 0},
                           {61, 88.5f, 0.5f, 1, 0xFF0000FF, 0, 0},
                           {99.1f, 5, 0.1f, 1, 0xFFFFFF00, 0, 0},
                           {150, 70, 0.9f, 1, 0xFF00FFFF, 0, 0}};
        d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 3, strip, sizeof(Vertex));
        Vertex fan[5] = {{80, 48, 0.3f, 1, 0x80FFFFFF, 0, 0},
                         {20, 20, 0.3f, 1, 0xFF804020, 0, 0},
                         {140, 10, 0.6f, 1, 0xFF208040, 0, 0},
                         {150, 85, 0.0f, 1, 0xFF402080, 0, 0},
                         {10, 95, 1.0f, 1, 0xFF808080, 0, 0}};
        // Depth from the strip is still in the buffer, so the fan appears only where its
        // interpolated depth is strictly nearer. Small depth differences between the pipelines
        // would show up as whole pixels.
        d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
        d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 3, fan, sizeof(Vertex));
    },
    // A pixel shader sampling a texture and tinting it with a constant.
    [](IDirect3DDevice9* d) {
        IDirect3DTexture9* t = Pattern(d, D3DFMT_A8R8G8B8, 8);
        IDirect3DPixelShader9* ps = nullptr;
        ASSERT_EQ(d->CreatePixelShader(TINT_SHADER, &ps), D3D_OK);
        const float tint[4] = {1.0f, 0.5f, 0.25f, 1.0f};
        // The shader multiplies the sample by c0, so green is halved, blue is quartered, and red
        // and alpha pass unchanged.
        d->SetPixelShaderConstantF(0, tint, 1);
        d->SetPixelShader(ps);
        d->SetTexture(0, t);
        d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        Quad(d, 6, 6, 150, 90, 0xFFFFFFFF, 1.3f, 0.9f);
        d->SetPixelShader(nullptr);
        d->SetTexture(0, nullptr);
        ps->Release();
        t->Release();
    },
};

TEST_F(DifferentialTest, HalAndRefRenderTheSameImages) {
    IDirect3DDevice9 *hal = nullptr, *ref = nullptr;
    D3DPRESENT_PARAMETERS p = Windowed(W, H);
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    ASSERT_EQ(Create(p, D3DDEVTYPE_HAL, &hal), D3D_OK);
    ASSERT_EQ(Create(p, D3DDEVTYPE_REF, &ref), D3D_OK);
    int scene = 0;
    for (const Scene& draw : SCENES) {
        for (IDirect3DDevice9* d : {hal, ref}) {
            // The clear colour must stay equal to the 0x204060 used below to count changed pixels.
            d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF204060, 1.0f, 0);
            d->SetFVF(FVF);
            d->BeginScene();
            draw(d);
            d->EndScene();
        }
        UINT w, h;
        std::vector<uint32_t> a = ReadBack(hal, w, h), b = ReadBack(ref, w, h);
        int worst = 0, changed = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            // Two blank images would match perfectly, so pixels that differ from the background
            // are counted too. At least 1537 of the 15360 must have changed.
            changed += (b[i] & 0xFFFFFF) != 0x204060;
            for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)));
        }
        RecordProperty("scene" + std::to_string(scene) + "_worst_step", worst);
        EXPECT_LE(worst, TOLERANCE) << "scene " << scene;
        EXPECT_GT(changed, int(W * H / 10)) << "scene " << scene << " drew almost nothing";
        ++scene;
    }
    // A count of zero shows that nothing still holds the device, which is why the scenes unbind
    // and release what they create.
    EXPECT_EQ(hal->Release(), 0u);
    EXPECT_EQ(ref->Release(), 0u);
}

}  // namespace
}  // namespace d3d9test
