// Draws recorded by the HAL device between flushes: whatever reads or changes texels inside a
// scene sees the draws before it, and a texture released mid-scene still shows in its draw.
#include "D3D9Fixture.h"

namespace d3d9test {
namespace {

class RecordedDrawTest : public D3D9Test {
protected:
    IDirect3DTexture9* SolidTexture(uint32_t argb) {
        return MakeTexture(4, 4, D3DFMT_A8R8G8B8, [argb](UINT x, UINT, uint8_t* row) {
            reinterpret_cast<uint32_t*>(row)[x] = argb;
        });
    }
    // A device drawing textured quads in a scene begun on a black target.
    void BeginTexturedScene(UINT width, UINT height) {
        CreateWindowed(width, height);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetFVF(TEXTURED_FVF);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
    }
};

// A quad over [x0, x1) x [y0, y1) with texture coordinates 0..1.
void DrawRect(IDirect3DDevice9* d, float x0, float y0, float x1, float y1) {
    TexturedVertex quad[4] = {{x0, y0, 0, 1, 0, 0}, {x1, y0, 0, 1, 1, 0}, {x1, y1, 0, 1, 1, 1}, {x0, y1, 0, 1, 0, 1}};
    ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(TexturedVertex)), D3D_OK);
}

TEST_F(RecordedDrawTest, LocksReadBacksAndReleasesInsideASceneSeeTheDrawsBeforeThem) {
    BeginTexturedScene(96, 64);
    if (HasFatalFailure()) return;

    // Released while its draw is still recorded: the draw shows it.
    IDirect3DTexture9* red = SolidTexture(0xFFFF0000);
    device->SetTexture(0, red);
    DrawRect(device, 0, 0, 48, 64);
    device->SetTexture(0, nullptr);
    EXPECT_EQ(red->Release(), 0u);

    // Locked and rewritten after a draw that samples it: the draw keeps the old texels.
    IDirect3DTexture9* green = SolidTexture(0xFF00FF00);
    device->SetTexture(0, green);
    DrawRect(device, 48, 0, 96, 32);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(green->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] = 0xFF0000FF;
    green->UnlockRect(0);
    DrawRect(device, 48, 32, 96, 64);

    // A read-back inside the scene sees every draw so far.
    UINT w, h;
    std::vector<uint32_t> pixels = ReadBack(w, h);
    EXPECT_EQ(pixels[10 * w + 10] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixels[10 * w + 70] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(pixels[50 * w + 70] & 0xFFFFFF, 0x0000FFu);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    device->SetTexture(0, nullptr);
    green->Release();
}

TEST_F(RecordedDrawTest, ATextureHeldOnlyByAReleasedStateBlockStillShowsInItsDraw) {
    // Releasing a state block does not flush by itself (draws copy the state), but the
    // texture it held goes with it, and that must flush the draw that samples it first.
    BeginTexturedScene(32, 32);
    if (HasFatalFailure()) return;
    IDirect3DTexture9* red = SolidTexture(0xFFFF0000);
    device->SetTexture(0, red);
    DrawRect(device, 0, 0, 32, 32);
    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(device->CreateStateBlock(D3DSBT_ALL, &block), D3D_OK);
    device->SetTexture(0, nullptr);
    EXPECT_EQ(red->Release(), 0u);  // the block still holds it
    EXPECT_EQ(block->Release(), 0u);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    UINT w, h;
    std::vector<uint32_t> pixels = ReadBack(w, h);
    EXPECT_EQ(pixels[16 * w + 16] & 0xFFFFFF, 0xFF0000u);
}

TEST_F(RecordedDrawTest, ATextureRenderedToInASceneShowsItsDrawsWhenSampled) {
    CreateWindowed(64, 64);
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
              D3D_OK);
    IDirect3DSurface9 *back = nullptr, *level = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &back), D3D_OK);
    ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
    IDirect3DTexture9* blue = SolidTexture(0xFF0000FF);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetFVF(TEXTURED_FVF);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // Into the texture: cleared yellow, the left half blue.
    ASSERT_EQ(device->SetRenderTarget(0, level), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFF00, 1.0f, 0), D3D_OK);
    device->SetTexture(0, blue);
    DrawRect(device, 0, 0, 8, 16);
    // Then the texture over the whole back buffer.
    ASSERT_EQ(device->SetRenderTarget(0, back), D3D_OK);
    device->SetTexture(0, target);
    DrawRect(device, 0, 0, 64, 64);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    UINT w, h;
    std::vector<uint32_t> pixels = ReadBack(w, h);
    EXPECT_EQ(pixels[20 * w + 10] & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(pixels[20 * w + 50] & 0xFFFFFF, 0xFFFF00u);
    device->SetTexture(0, nullptr);
    blue->Release();
    level->Release();
    back->Release();
    target->Release();
}

}  // namespace
}  // namespace d3d9test
