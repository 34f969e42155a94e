// Which mip level a texture drawn 1:1 shows under D3DSAMP_MIPFILTER and D3DSAMP_MAXMIPLEVEL, on
// the HAL and the REF device.
#include "D3D9Fixture.h"

namespace d3d9test {
namespace {

using MipLevelTest = D3D9Test;

constexpr UINT SIZE = 64;
constexpr UINT LEVELS = 7;  // 64 down to 1

// Level i is a solid colour of its own.
D3DCOLOR LevelColor(UINT level) { return D3DCOLOR_XRGB(30 * level, 255 - 30 * level, 17 * level); }

IDirect3DTexture9* MipChain(IDirect3DDevice9* d) {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(d->CreateTexture(SIZE, SIZE, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    EXPECT_EQ(t->GetLevelCount(), LEVELS);
    for (UINT level = 0; level < LEVELS; ++level) {
        D3DLOCKED_RECT r;
        EXPECT_EQ(t->LockRect(level, &r, nullptr, 0), D3D_OK);
        UINT n = SIZE >> level;
        for (UINT y = 0; y < n; ++y)
            for (UINT x = 0; x < n; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(r.pBits) + y * r.Pitch)[x] = LevelColor(level);
        t->UnlockRect(level);
    }
    return t;
}

TEST_F(MipLevelTest, MaxMipLevelClampsOnlyWhenMipmappingIsOn) {
    struct Case {
        DWORD mipFilter;
        DWORD minMag;
        UINT shownLevel;
    };
    // Drawn 1:1 the level of detail is 0; MAXMIPLEVEL 2 makes level 2 the most detailed one
    // allowed, but with MIPFILTER NONE there is no mip choice and level 0 is sampled.
    const Case cases[] = {
        {D3DTEXF_NONE, D3DTEXF_POINT, 0},  {D3DTEXF_NONE, D3DTEXF_LINEAR, 0},
        {D3DTEXF_POINT, D3DTEXF_POINT, 2}, {D3DTEXF_LINEAR, D3DTEXF_LINEAR, 2},
    };
    for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
        IDirect3DDevice9* d = nullptr;
        ASSERT_EQ(Create(Windowed(SIZE, SIZE), type, &d), D3D_OK);
        IDirect3DTexture9* t = MipChain(d);
        for (const Case& c : cases) {
            d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            d->SetTexture(0, t);
            d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            d->SetSamplerState(0, D3DSAMP_MINFILTER, c.minMag);
            d->SetSamplerState(0, D3DSAMP_MAGFILTER, c.minMag);
            d->SetSamplerState(0, D3DSAMP_MIPFILTER, c.mipFilter);
            d->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 2);
            d->SetFVF(TEXTURED_FVF);
            const float e = float(SIZE) - 0.5f;
            TexturedVertex quad[4] = {
                {-0.5f, -0.5f, 0, 1, 0, 0}, {e, -0.5f, 0, 1, 1, 0}, {e, e, 0, 1, 1, 1}, {-0.5f, e, 0, 1, 0, 1}};
            d->BeginScene();
            ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(TexturedVertex)), D3D_OK);
            d->EndScene();
            UINT w, h;
            std::vector<uint32_t> pixels = ReadBack(d, w, h);
            for (uint32_t p : {pixels[0], pixels[size_t(SIZE / 2) * SIZE + SIZE / 2], pixels.back()})
                EXPECT_EQ(p & 0xFFFFFF, LevelColor(c.shownLevel) & 0xFFFFFF)
                    << (type == D3DDEVTYPE_HAL ? "HAL" : "REF") << " mip filter " << c.mipFilter << " min/mag "
                    << c.minMag;
        }
        d->SetTexture(0, nullptr);
        t->Release();
        EXPECT_EQ(d->Release(), 0u);
    }
}

}  // namespace
}  // namespace d3d9test
