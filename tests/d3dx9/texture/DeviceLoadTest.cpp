// The loader on the real runtime and a headless window: texels and mip levels read back
// through LockRect, sizes under the adapter's caps and limits, and no device object left
// behind on failure (the fixture checks that the device's last Release returns 0).
#include <d3dx9tex.h>

#include "d3d9/D3D9Fixture.h"
#include "d3dx9/texture/ImageWriters.h"
#include "d3dx9/texture/TestImages.h"

using namespace fixtures;

namespace {

// Loads bitmaps written to temporary files into textures on a live device and compares what comes
// back with values computed from the same source pixels. Each test creates its window and device
// first, builds a file from a generated pixel pattern, loads it, and reads sizes or texels.
// Textures are released by hand, because an object left alive would show when the fixture releases
// the device.
class DeviceLoad : public d3d9test::D3D9Test {
protected:
    // Fields of the layout other than the size keep their defaults. The positive height means that
    // rows are stored bottom-up in the file. Returns the path to hand to the loader.
    std::string Bmp24(const std::string& name, uint32_t w, uint32_t h) {
        BmpLayout layout;
        layout.width = w;
        layout.height = int32_t(h);
        return SaveTemp(name, WriteBmp(layout, Pixels(w, h)));
    }
    // Works for 32-bit formats. Rows are stepped in bytes by Pitch, which may exceed width * 4,
    // and only then is the row indexed as 32-bit texels. The value is copied before UnlockRect,
    // after which the pointer is no longer valid.
    static uint32_t Texel(IDirect3DTexture9* texture, UINT level, UINT x, UINT y) {
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        uint32_t value = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch)[x];
        texture->UnlockRect(level);
        return value;
    }
};

TEST_F(DeviceLoad, DefaultLoadHasTheSourceTexelsAndTheBoxFilteredChain) {
    CreateWindowed(64, 64);
    const UINT W = 8, H = 4;
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(device, Bmp24("device_chain.bmp", W, H).c_str(), &texture), D3D_OK);
    // A full chain from 8x4 goes 4x2, 2x1, 1x1, which makes four levels.
    ASSERT_EQ(texture->GetLevelCount(), 4u);
    IDirect3DSurface9* surface = nullptr;  // as the demo reads the size back
    ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    // GetSurfaceLevel added a reference, which has to be given back here.
    surface->Release();
    EXPECT_EQ(desc.Width, W);
    EXPECT_EQ(desc.Height, H);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    std::vector<uint32_t> src = Pixels(W, H);
    for (UINT level = 0; level < 4; ++level) {
        texture->GetLevelDesc(level, &desc);
        // Size of the source block behind one texel. Level 2 is 2x1, so a block is 4x4 and texel
        // (1, 0) is the mean of the block starting at source (4, 0).
        UINT bw = W / desc.Width, bh = H / desc.Height;
        // Every level is compared with the original pixels, not with the level above it. The top
        // byte is forced on because it carries no data in an X8 format.
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x)
                EXPECT_EQ(Texel(texture, level, x, y) | 0xFF000000u, BlockMean(src, W, x * bw, y * bh, bw, bh))
                    << "level " << level << " texel " << x << "," << y;
    }
    texture->Release();
}

TEST_F(DeviceLoad, NonPowerOfTwoFollowsTheCaps) {
    CreateWindowed(64, 64);
    D3DCAPS9 caps{};
    device->GetDeviceCaps(&caps);
    bool pow2 = (caps.TextureCaps & D3DPTEXTURECAPS_POW2) != 0;
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(device, Bmp24("device_npot.bmp", 5, 3).c_str(), &texture), D3D_OK);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    // A device limited to powers of two gets each side rounded up, 5 to 8 and 3 to 4; otherwise
    // the size is kept.
    EXPECT_EQ(desc.Width, pow2 ? 8u : 5u);
    EXPECT_EQ(desc.Height, pow2 ? 4u : 3u);
    texture->Release();
}

TEST_F(DeviceLoad, ImagesOverTheAdapterLimitAreScaledToFit) {
    d3d9::testing::CapsOverride limit;
    limit.maxTextureWidth = 16;
    limit.maxTextureHeight = 16;
    // Set before the device is created, so it is in force from the start.
    d3d9::testing::SetCapsOverride(d3d9::testing::ALL_ADAPTERS, D3DDEVTYPE_HAL, limit);
    CreateWindowed(64, 64);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(device, Bmp24("device_big.bmp", 64, 32).c_str(), &texture), D3D_OK);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 16u);
    // Each side is limited separately, so the 2:1 image becomes square.
    EXPECT_EQ(desc.Height, 16u);
    // Scaling 64x32 to 16x16 makes each texel the mean of a 4x2 block, so texel (5, 9) covers the
    // block at source (5 * 4, 9 * 2) = (20, 18).
    EXPECT_EQ(Texel(texture, 0, 5, 9) | 0xFF000000u, BlockMean(Pixels(64, 32), 64, 20, 18, 4, 2));
    texture->Release();
}

TEST_F(DeviceLoad, FailuresLeaveNoObjectOnTheDevice) {
    CreateWindowed(64, 64);
    IDirect3DTexture9* texture = nullptr;
    std::string missing = ProcessTempDir() + "device_missing.bmp";
    // Removes a leftover of the same name; the result is ignored because the file being absent
    // already is fine.
    std::remove(missing.c_str());
    // Each failure is also said on the debug output (standard error): the file, why, and
    // the working directory a relative name is looked up in.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ::testing::internal::CaptureStderr();
    // 0x80070002 is the HRESULT form of the Win32 error for a file not found.
    EXPECT_EQ(D3DXCreateTextureFromFileA(device, missing.c_str(), &texture), HRESULT(0x80070002));
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "D3DX: D3DXCreateTextureFromFile: cannot use '" + missing +
                        "' (no such file); the working directory is " + cwd + "\n");
    fixtures::Bytes truncated = WriteBmp(BmpLayout{}, {0});
    // Forty bytes end inside the headers, which take 14 + 40 = 54 bytes, so the file starts like a
    // bitmap but can't be read as one.
    truncated.resize(40);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(D3DXCreateTextureFromFileA(device, SaveTemp("device_cut.bmp", truncated).c_str(), &texture),
              D3DXERR_INVALIDDATA);
    said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("device_cut.bmp' (it is not an image the loader can read)"), std::string::npos) << said;
    // The file used next is complete, so this failure has a different cause from the two before
    // it.
    d3d9::testing::SetVideoMemoryBudget(64);
    EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileA(device, Bmp24("device_budget.bmp", 64, 64).c_str(), &texture)));
    // The pointer is shared by all three calls, so none of them may have left anything in it.
    EXPECT_EQ(texture, nullptr);
}

}  // namespace
