// A pixel shader sampling a texture that is written between two draws of one scene: the second
// draw shows the new texels (the device keeps each texture's decoded texels between draws) and
// the first keeps the old ones.
#include <vector>

#include "D3D9Fixture.h"
#include "pipeline/ShaderAssembler.h"

namespace d3d9test {
namespace {

using ShaderTextureWriteTest = D3D9Test;

// The target is split into two halves of 8 columns, each covered by the whole 4x4 texture.
constexpr UINT WIDTH = 16, HEIGHT = 8, TEXTURE_SIZE = 4;
// The two colours differ in red, green and blue, so stale texels show in any of these channels.
constexpr D3DCOLOR BEFORE = 0xFF2040C0, AFTER = 0xFFC08010;

// Owns the two shaders but only borrows the device, on which it takes no reference. It must
// therefore be destroyed before the device goes away.
struct ShaderScene {
    IDirect3DDevice9* d;
    IDirect3DPixelShader9* sampling = nullptr;
    IDirect3DPixelShader9* constant = nullptr;  // writes AFTER

    explicit ShaderScene(IDirect3DDevice9* device) : d(device) {
        std::vector<DWORD> code =
            d3d9pipe::test::ShaderAssembler::Assemble("ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0\n");
        EXPECT_EQ(d->CreatePixelShader(code.data(), &sampling), D3D_OK);
        // AFTER as unit floats: 0xC0, 0x80, 0x10.
        code = d3d9pipe::test::ShaderAssembler::Assemble(
            "ps_2_0\ndef c0, 0.752941203, 0.501960814, 0.0627451017, 1\nmov oC0, c0\n");
        EXPECT_EQ(d->CreatePixelShader(code.data(), &constant), D3D_OK);
        d->SetFVF(TEXTURED_FVF);
    }
    // The tests release their texture before this runs, while it is still bound to stage 0.
    // Clearing the shader and the texture here drops the device's hold on them before the shaders
    // are released.
    ~ShaderScene() {
        d->SetPixelShader(nullptr);
        d->SetTexture(0, nullptr);
        sampling->Release();
        constant->Release();
    }
    // Draws the texture over columns x0..x0+width of the target.
    void DrawHalf(IDirect3DBaseTexture9* texture, float x0, float width, float height) {
        // A null texture selects the constant shader and also unbinds stage 0. The render-target
        // test relies on this, since the texture must not be sampled while it is being drawn into.
        d->SetPixelShader(texture ? sampling : constant);
        d->SetTexture(0, texture);
        // Direct3D 9 puts pixel centres on whole coordinates, so the shift by half a pixel lines
        // the quad's edges up with pixel borders. With x0 = 8 and width = 8 it spans 7.5 to 15.5
        // and covers columns 8 to 15.
        TexturedVertex quad[4] = {{x0 - 0.5f, -0.5f, 0, 1, 0, 0},
                                  {x0 + width - 0.5f, -0.5f, 0, 1, 1, 0},
                                  {x0 + width - 0.5f, height - 0.5f, 0, 1, 1, 1},
                                  {x0 - 0.5f, height - 0.5f, 0, 1, 0, 1}};
        EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]), D3D_OK);
    }
};

// Columns 0 to 7 must show BEFORE and 8 to 15 AFTER. Alpha is masked out, and the assertion stops
// at the first wrong pixel to keep the output short.
void ExpectHalves(const std::vector<uint32_t>& pixels) {
    for (UINT y = 0; y < HEIGHT; ++y)
        for (UINT x = 0; x < WIDTH; ++x)
            ASSERT_EQ(pixels[y * WIDTH + x] & 0xFFFFFF, (x < WIDTH / 2 ? BEFORE : AFTER) & 0xFFFFFF)
                << "pixel " << x << "," << y;
}

TEST_F(ShaderTextureWriteTest, ADrawAfterLockAndUnlockSamplesTheNewTexels) {
    CreateWindowed(WIDTH, HEIGHT);
    ShaderScene scene(device);
    IDirect3DTexture9* texture = MakeTexture(TEXTURE_SIZE, TEXTURE_SIZE, D3DFMT_A8R8G8B8,
                                             [](UINT, UINT, uint8_t* row) {
                                                 for (UINT x = 0; x < TEXTURE_SIZE; ++x)
                                                     reinterpret_cast<D3DCOLOR*>(row)[x] = BEFORE;
                                             });
    for (int frame = 0; frame < 2; ++frame) {  // the second frame starts from a texture drawn unchanged
        device->BeginScene();
        scene.DrawHalf(texture, 0, WIDTH / 2, HEIGHT);
        device->EndScene();
    }
    device->BeginScene();
    // This draw has not been closed by EndScene when the texture is locked. If it read its texels
    // only later, the left half would show AFTER.
    scene.DrawHalf(texture, 0, WIDTH / 2, HEIGHT);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Rows are stepped by the returned pitch, which may be larger than the 16 bytes that four
    // texels take.
    for (UINT y = 0; y < TEXTURE_SIZE; ++y)
        for (UINT x = 0; x < TEXTURE_SIZE; ++x)
            reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] = AFTER;
    texture->UnlockRect(0);
    scene.DrawHalf(texture, WIDTH / 2, WIDTH / 2, HEIGHT);
    device->EndScene();
    UINT w, h;
    ExpectHalves(ReadBack(w, h));
    texture->Release();
}

// The texture is changed by drawing into it instead of locking it, so the new texels have to be
// noticed without any LockRect or UnlockRect call.
TEST_F(ShaderTextureWriteTest, ADrawAfterRenderingIntoTheTextureSamplesWhatWasRendered) {
    CreateWindowed(WIDTH, HEIGHT);
    ShaderScene scene(device);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(TEXTURE_SIZE, TEXTURE_SIZE, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                    D3DPOOL_DEFAULT, &texture, nullptr),
              D3D_OK);
    IDirect3DSurface9 *level = nullptr, *back = nullptr;
    texture->GetSurfaceLevel(0, &level);
    device->GetRenderTarget(0, &back);
    // Setting render target 0 also resets the viewport to the whole surface. The clear therefore
    // covers all 4x4 texels, and the later switch back restores the full 16x8 area.
    device->SetRenderTarget(0, level);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, BEFORE, 1.0f, 0);
    device->SetRenderTarget(0, back);
    device->BeginScene();
    scene.DrawHalf(texture, 0, WIDTH / 2, HEIGHT);
    device->SetRenderTarget(0, level);
    // The quad is as large as the texture and overwrites every texel with AFTER, between the two
    // draws that sample it.
    scene.DrawHalf(nullptr, 0, TEXTURE_SIZE, TEXTURE_SIZE);
    device->SetRenderTarget(0, back);
    scene.DrawHalf(texture, WIDTH / 2, WIDTH / 2, HEIGHT);
    device->EndScene();
    UINT w, h;
    ExpectHalves(ReadBack(w, h));
    // GetSurfaceLevel and GetRenderTarget each returned a reference of their own, so both surfaces
    // are released besides the texture.
    level->Release();
    back->Release();
    texture->Release();
}

}  // namespace
}  // namespace d3d9test
