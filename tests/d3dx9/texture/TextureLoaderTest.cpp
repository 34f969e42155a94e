// The texture-loading entry points on a fake device: texel contents, the box-filtered mip
// chain, size and format choice for the device's caps, and clean failure on bad input.
#include <d3dx9tex.h>

#include "d3dx9/texture/FakeDevice.h"
#include "d3dx9/texture/ImageWriters.h"
#include "d3dx9/texture/TestImages.h"
#include "support/SpecialFiles.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace fixtures;

namespace {

// Writes the Pattern image as an opaque BMP at the layout's default of 24 bits. The file holds no
// alpha, but Pattern sets alpha to 0xFF, so tests can compare texels with Pattern or BlockMean
// directly.
std::string Bmp24(const std::string& name, uint32_t w, uint32_t h) {
    BmpLayout layout;
    layout.width = w;
    layout.height = int32_t(h);
    return SaveTemp(name, WriteBmp(layout, Pixels(w, h)));
}

// Base fixture for the loader tests. Each test gets its own fake device, and `texture` is the
// output argument whose final value tells whether a call created something or left its output
// alone.
class Loader : public testing::Test {
protected:
    FakeDevice device;
    // A non-null marker that is only compared, never dereferenced. It lets a test tell an output
    // that was left untouched from one that was overwritten with null.
    IDirect3DTexture9* const SENTINEL = reinterpret_cast<IDirect3DTexture9*>(0x1234);
    IDirect3DTexture9* texture = SENTINEL;

    // Releases the texture only if a call really stored one, then requires the device to have none
    // alive. A test that releases its texture early must put SENTINEL back, or it would be
    // released a second time here.
    void TearDown() override {
        if (texture && texture != SENTINEL) texture->Release();
        EXPECT_EQ(device.liveTextures, 0) << "a texture was leaked";
    }
    // Valid only after a creation call has returned S_OK. Before that the pointer is still
    // SENTINEL and the cast would yield a reference to a bogus address, which is why the tests
    // stop with ASSERT_EQ on the result first.
    FakeTexture& Made() { return *static_cast<FakeTexture*>(texture); }
};

TEST_F(Loader, DefaultsGiveAManagedTextureWithTheFullBoxFilteredChain) {
    const uint32_t W = 8, H = 4;
    ASSERT_EQ(D3DXCreateTextureFromFileA(&device, Bmp24("chain.bmp", W, H).c_str(), &texture), S_OK);
    FakeTexture& t = Made();
    EXPECT_EQ(t.pool, D3DPOOL_MANAGED);
    EXPECT_EQ(t.usage, 0u);
    EXPECT_EQ(t.format, D3DFMT_X8R8G8B8);
    ASSERT_EQ(t.levels.size(), 4u);  // 8x4, 4x2, 2x1, 1x1
    std::vector<uint32_t> src = Pixels(W, H);
    for (UINT level = 0; level < 4; ++level) {
        UINT lw = t.levels[level].width, lh = t.levels[level].height;
        EXPECT_EQ(lw, std::max(1u, W >> level));
        EXPECT_EQ(lh, std::max(1u, H >> level));
        // Each texel is compared with the mean of the source block it covers, not with a mean of
        // the level above, so rounding errors may not build up along the chain. For example, level
        // 2 is 2x1, so its texel (1,0) must be the mean of the 4x4 block starting at (4,0).
        for (UINT y = 0; y < lh; ++y)
            for (UINT x = 0; x < lw; ++x)
                EXPECT_EQ(t.Texel(level, x, y), BlockMean(src, W, x * (W / lw), y * (H / lh), W / lw, H / lh))
                    << "level " << level << " texel " << x << "," << y;
    }
}

// One set of device caps and the size and level count that a 5x3 image must end up with under
// them.
struct CapsCase {
    const char* name;
    DWORD textureCaps;
    UINT width, height, levels;
};

class LoaderSizes : public Loader, public testing::WithParamInterface<CapsCase> {};

TEST_P(LoaderSizes, FollowTheDeviceCaps) {
    const CapsCase& c = GetParam();
    device.caps.TextureCaps = c.textureCaps;
    ASSERT_EQ(D3DXCreateTextureFromFileA(&device, Bmp24("npot.bmp", 5, 3).c_str(), &texture), S_OK);
    EXPECT_EQ(Made().levels[0].width, c.width);
    EXPECT_EQ(Made().levels[0].height, c.height);
    EXPECT_EQ(Made().levels.size(), c.levels);
}

// Kept at 5x3, the chain is 5x3, 2x1, 1x1, so 3 levels. Rounded up to powers of two it is 8x4,
// 4x2, 2x1, 1x1, so 4 levels, and the square-only case raises the height to 8 as well. Conditional
// support covers only textures without a mip chain, so a full chain is still rounded. Without the
// mipmap cap a single level remains.
INSTANTIATE_TEST_SUITE_P(
    Caps, LoaderSizes,
    testing::Values(CapsCase{"NonPowerOfTwoKept", D3DPTEXTURECAPS_MIPMAP, 5, 3, 3},
                    CapsCase{"Pow2Rounds", D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_POW2, 8, 4, 4},
                    CapsCase{"ConditionalStillRoundsAChain",
                             D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL, 8, 4, 4},
                    CapsCase{"SquareOnly", D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY,
                             8, 8, 4},
                    CapsCase{"NoMipmaps", 0, 5, 3, 1}),
    [](const testing::TestParamInfo<CapsCase>& info) { return std::string(info.param.name); });

// Width and height are limited separately, so 64x32 becomes 16x16 and the aspect ratio is not
// kept. Each texel then averages a block 4 wide and 2 high: texel (9,7) covers the block starting
// at (36,14).
TEST_F(Loader, ScalesImagesOverTheTextureLimitWithTheBoxFilter) {
    device.caps.MaxTextureWidth = 16;
    device.caps.MaxTextureHeight = 16;
    ASSERT_EQ(D3DXCreateTextureFromFileA(&device, Bmp24("big.bmp", 64, 32).c_str(), &texture), S_OK);
    ASSERT_EQ(Made().levels[0].width, 16u);
    ASSERT_EQ(Made().levels[0].height, 16u);
    std::vector<uint32_t> src = Pixels(64, 32);
    for (UINT y : {0u, 7u, 15u})
        for (UINT x : {0u, 9u, 15u}) EXPECT_EQ(Made().Texel(0, x, y), BlockMean(src, 64, x * 4, y * 2, 4, 2));
}

TEST_F(Loader, PngAlphaGoesToA8R8G8B8) {
    // A step of 17 gives the 16 pixels the alphas 0, 17, 34 and so on up to 15 * 17 = 255, all
    // different. Pixel 0 has alpha 0 but a blue of 5, so the exact comparison below also shows
    // that colour survives under full transparency.
    std::vector<uint32_t> src = Pixels(4, 4, 17);
    std::string path = SaveTemp("alpha.png", WritePng(4, 4, src, true));
    D3DXIMAGE_INFO info{};
    // Asks for one level, so the texels can be compared with the source pixels one to one, and
    // passes `info` to check that the same call also describes the file.
    ASSERT_EQ(D3DXCreateTextureFromFileExA(&device, path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN,
                                           D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr, &texture),
              S_OK);
    EXPECT_EQ(Made().format, D3DFMT_A8R8G8B8);
    ASSERT_EQ(Made().levels.size(), 1u);
    for (UINT i = 0; i < 16; ++i) EXPECT_EQ(Made().Texel(0, i % 4, i / 4), src[i]) << i;
    EXPECT_EQ(info.Width, 4u);
    EXPECT_EQ(info.Height, 4u);
    EXPECT_EQ(info.Depth, 1u);
    EXPECT_EQ(info.MipLevels, 1u);
    EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PNG);
}

TEST_F(Loader, GreyPngGoesToL8WhereSupported) {
    std::vector<uint32_t> grey;
    // Multiplying by 0x010101 copies the grey value into red, green and blue. The largest is 15 *
    // 15 = 225, which fits a byte, so nothing carries into the next channel.
    for (uint32_t i = 0; i < 16; ++i) grey.push_back(0xFF000000u | (i * 15) * 0x010101u);
    std::string path = SaveTemp("grey.png", WritePng(4, 4, grey, false, true));
    ASSERT_EQ(D3DXCreateTextureFromFileA(&device, path.c_str(), &texture), S_OK);
    EXPECT_EQ(Made().format, D3DFMT_L8);
    EXPECT_EQ(Made().Texel(0, 3, 3), 225u);
    texture->Release();
    // Restored so that TearDown does not release the old texture again if the next load fails and
    // the assertion ends the test.
    texture = SENTINEL;

    // With L8 gone, the same file must widen to X8R8G8B8: the grey 225 is 0xE1, repeated in the
    // three colour channels under an opaque top byte.
    device.direct3d.supported.erase(D3DFMT_L8);
    ASSERT_EQ(D3DXCreateTextureFromFileA(&device, path.c_str(), &texture), S_OK);
    EXPECT_EQ(Made().format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(Made().Texel(0, 3, 3), 0xFFE1E1E1u);
}

TEST_F(Loader, SixteenBitFilesKeepTheirLayoutWhereSupported) {
    BmpLayout layout;
    layout.width = 2;
    layout.height = 1;
    layout.bitCount = 16;
    layout.compression = 3;
    // Five bits of red, six of green and five of blue, with no alpha. The masks describe the
    // file's pixels because compression 3 selects BITFIELDS.
    const uint32_t masks[4] = {0xF800, 0x07E0, 0x001F, 0};
    std::copy(masks, masks + 4, layout.masks);
    // Pure red and pure blue fill their fields completely, so the expected texels 0xF800 and
    // 0x001F are the masks themselves and do not depend on rounding.
    std::string path = SaveTemp("565.bmp", WriteBmp(layout, {0xFFFF0000u, 0xFF0000FFu}));
    ASSERT_EQ(D3DXCreateTextureFromFileA(&device, path.c_str(), &texture), S_OK);
    EXPECT_EQ(Made().format, D3DFMT_R5G6B5);
    EXPECT_EQ(Made().Texel(0, 0, 0), 0xF800u);
    EXPECT_EQ(Made().Texel(0, 1, 0), 0x001Fu);
    texture->Release();
    texture = SENTINEL;

    device.direct3d.supported.erase(D3DFMT_R5G6B5);  // then the opaque default
    ASSERT_EQ(D3DXCreateTextureFromFileA(&device, path.c_str(), &texture), S_OK);
    EXPECT_EQ(Made().format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(Made().Texel(0, 0, 0), 0xFFFF0000u);
}

TEST_F(Loader, ExplicitFormatSizeAndPointFilter) {
    // 565 texels of a 2x upscale: each source pixel covers a 2x2 block.
    std::string path = Bmp24("point.bmp", 3, 2);
    // A 3x2 image is enlarged to 6x4, so texel (x, y) must come from source pixel (x / 2, y / 2)
    // without blending.
    ASSERT_EQ(D3DXCreateTextureFromFileExA(&device, path.c_str(), 6, 4, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED,
                                           D3DX_FILTER_POINT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
              S_OK);
    EXPECT_EQ(Made().format, D3DFMT_R5G6B5);
    // Builds the expected 565 value by scaling each channel to its field and rounding to nearest.
    // A red of 29 gives (29 * 31 + 127) / 255 = 4, whereas just dropping the low three bits would
    // give 3.
    auto to565 = [](uint32_t p) {
        auto q = [](uint32_t v, uint32_t bits) { return (v * ((1u << bits) - 1) + 127) / 255; };
        return q((p >> 16) & 0xFF, 5) << 11 | q((p >> 8) & 0xFF, 6) << 5 | q(p & 0xFF, 5);
    };
    for (UINT y = 0; y < 4; ++y)
        for (UINT x = 0; x < 6; ++x) EXPECT_EQ(Made().Texel(0, x, y), to565(Pattern(x / 2, y / 2))) << x << "," << y;
}

// The key is compared with alpha included, and pixels of a file without alpha count as opaque,
// hence the 0xFF at the top of the key. The matching pixel loses its colour as well as its alpha,
// and a format with alpha is chosen although the file has none.
TEST_F(Loader, ColourKeyBecomesTransparentBlack) {
    BmpLayout layout;
    layout.width = 2;
    layout.height = 1;
    std::string path = SaveTemp("key.bmp", WriteBmp(layout, {0xFFFF00FFu, 0xFF102030u}));
    ASSERT_EQ(D3DXCreateTextureFromFileExA(&device, path.c_str(), 0, 0, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                           D3DX_FILTER_NONE, D3DX_DEFAULT, 0xFFFF00FFu, nullptr, nullptr, &texture),
              S_OK);
    EXPECT_EQ(Made().format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(Made().Texel(0, 0, 0), 0u);
    EXPECT_EQ(Made().Texel(0, 1, 0), 0xFF102030u);
}

// Default-pool textures cannot normally be locked, so the texels must arrive through another
// texture. One update has to serve the whole chain, and only the returned texture may still be
// alive while the test holds it.
TEST_F(Loader, DefaultPoolIsFilledThroughASystemMemoryCopy) {
    std::string path = Bmp24("default.bmp", 4, 4);
    ASSERT_EQ(D3DXCreateTextureFromFileExA(&device, path.c_str(), 0, 0, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT,
                                           D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
              S_OK);
    EXPECT_EQ(Made().pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(device.updates, 1);
    EXPECT_EQ(Made().Texel(0, 2, 3), Pattern(2, 3));
    EXPECT_EQ(device.liveTextures, 1);  // the staging copy is gone
}

// Cuts a file short. `keep` must be below the current size, since a larger value would pad with
// zeros instead. An 8x8 24-bit TGA, for example, has 18 header bytes and 192 pixel bytes, so
// keeping 100 leaves the header whole and the pixels incomplete.
fixtures::Bytes Truncated(fixtures::Bytes bytes, size_t keep) {
    bytes.resize(keep);
    return bytes;
}

// Starts from a valid 1x1 file and overwrites only the declared size, so the pixel data is far too
// short for it.
fixtures::Bytes HugeBmp() {
    BmpLayout layout;
    fixtures::Bytes b = WriteBmp(layout, {0xFF000000u});
    // The offsets are 4 and 8 bytes into the info header, which follows the 14-byte file header.
    // Values are stored low byte first: 100000 is 0x186A0, written A0 86 01 00. The product,
    // 10,000,000,000 pixels, does not fit in 32 bits.
    for (size_t at : {18u, 22u})  // width and height: 100000 x 100000
        for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(100000u >> (8 * i));
    return b;
}

// A null `make` stands for a file that does not exist. It is a plain function pointer, so the
// lambdas in the table can convert to it only because they capture nothing.
struct BadCase {
    const char* name;
    fixtures::Bytes (*make)();
    HRESULT expected;
};

class LoaderRejects : public Loader, public testing::WithParamInterface<BadCase> {};

TEST_P(LoaderRejects, WithACodeAndNoTexture) {
    const BadCase& c = GetParam();
    // Must name the same file that SaveTemp writes below, because its returned path is not used.
    std::string path = ProcessTempDir() + "bad_" + c.name;
    // The missing-file case deletes anything an earlier run may have left under that name.
    if (c.make) SaveTemp("bad_" + std::string(c.name), c.make());
    else std::remove(path.c_str());
    EXPECT_EQ(D3DXCreateTextureFromFileA(&device, path.c_str(), &texture), c.expected);
    EXPECT_EQ(texture, SENTINEL);
    // The device's list also keeps textures that were released, so an empty list means that none
    // was even created before the file was rejected.
    EXPECT_TRUE(device.textures.empty());
    D3DXIMAGE_INFO info{};
    // The information query must give the same code, so it too has to notice cut-off pixel data
    // and not just read the header.
    EXPECT_EQ(D3DXGetImageInfoFromFileA(path.c_str(), &info), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    BadFiles, LoaderRejects,
    testing::Values(
        BadCase{"Missing", nullptr, HRESULT(0x80070002)},
        BadCase{"Empty", [] { return fixtures::Bytes{}; }, D3DXERR_INVALIDDATA},
        BadCase{"Text", [] { std::string s = "just some text, not an image\n"; return fixtures::Bytes(s.begin(), s.end()); },
                D3DXERR_INVALIDDATA},
        BadCase{"HugeDeclaredBmp", HugeBmp, D3DXERR_INVALIDDATA},
        BadCase{"TruncatedBmp", [] { BmpLayout s; s.width = 16; s.height = 16;
                                     // The whole file is 54 header bytes plus 16 rows of 48, or
                                     // 822 bytes. Keeping 300 leaves five full rows and part of a
                                     // sixth.
                                     return Truncated(WriteBmp(s, Pixels(16, 16)), 300); }, D3DXERR_INVALIDDATA},
        BadCase{"TruncatedRle8", [] { BmpLayout s; s.width = 16; s.height = 16; s.bitCount = 8; s.compression = 1;
                                      // The palette colours are all alike because only the indices
                                      // matter. Counting modulo 7 makes neighbours differ, so no
                                      // run is longer than one pixel and the 40 bytes cut off hold
                                      // pixel data, not just an end marker.
                                      s.palette.assign(256, 0x123456);
                                      std::vector<uint32_t> idx(256); for (size_t i = 0; i < 256; ++i) idx[i] = i % 7;
                                      fixtures::Bytes b = WriteBmp(s, idx); return Truncated(b, b.size() - 40); },
                D3DXERR_INVALIDDATA},
        BadCase{"TruncatedPng", [] { fixtures::Bytes b = WritePng(32, 32, Pixels(32, 32), false);
                                     return Truncated(b, b.size() / 2); }, D3DXERR_INVALIDDATA},
        BadCase{"TruncatedJpeg", [] { fixtures::Bytes b = WriteJpeg(32, 32, Pixels(32, 32));
                                      return Truncated(b, b.size() / 2); }, D3DXERR_INVALIDDATA},
        BadCase{"TruncatedTga", [] { return Truncated(WriteTga(8, 8, 24, false, Pixels(8, 8)), 100); },
                D3DXERR_INVALIDDATA},
        BadCase{"TruncatedPnm", [] { return Truncated(WritePnm('6', 8, 8, Pixels(8, 8)), 60); }, D3DXERR_INVALIDDATA}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST_F(Loader, DeviceFailuresLeaveNothingBehind) {
    std::string path = Bmp24("fail.bmp", 8, 8);
    device.failCreate = true;
    EXPECT_EQ(D3DXCreateTextureFromFileA(&device, path.c_str(), &texture), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(texture, SENTINEL);

    device.failCreate = false;
    // An 8x8 image has four levels, so this failure strikes at the 2x2 level, after the texture
    // exists and earlier levels have been handled.
    device.failLockLevel = 2;
    EXPECT_EQ(D3DXCreateTextureFromFileA(&device, path.c_str(), &texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture, SENTINEL);
    // One entry in the list and none alive: the refused creation above added nothing, and the
    // texture whose lock failed was made and then released.
    EXPECT_EQ(device.textures.size(), 1u);
    EXPECT_EQ(device.liveTextures, 0);

    // Turns the lock failure off again, so that the missing formats are the only cause of the next
    // error.
    device.failLockLevel = -1;
    device.direct3d.supported.clear();
    EXPECT_EQ(D3DXCreateTextureFromFileA(&device, path.c_str(), &texture), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(texture, SENTINEL);
}

// A named pipe or a folder given as the image is refused at once, never waited on.
TEST_F(Loader, PipesAndFoldersAreRefusedWithoutWaiting) {
    // Opening a pipe for reading normally blocks until a writer appears, so both entry points are
    // called through WithoutWaitingOn.
    std::string fifo = MakeFifo("image.bmp");
    EXPECT_EQ(WithoutWaitingOn(fifo, [&] { return D3DXCreateTextureFromFileA(&device, fifo.c_str(), &texture); }),
              E_ACCESSDENIED);
    D3DXIMAGE_INFO info{};
    EXPECT_EQ(WithoutWaitingOn(fifo, [&] { return D3DXGetImageInfoFromFileA(fifo.c_str(), &info); }), E_ACCESSDENIED);
    EXPECT_EQ(D3DXCreateTextureFromFileA(&device, ProcessTempDir().c_str(), &texture), E_ACCESSDENIED);
    EXPECT_EQ(texture, SENTINEL);
    EXPECT_TRUE(device.textures.empty());
}

TEST_F(Loader, InvalidArgumentsAreInvalidCalls) {
    std::string path = Bmp24("args.bmp", 2, 2);
    EXPECT_EQ(D3DXCreateTextureFromFileA(nullptr, path.c_str(), &texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateTextureFromFileA(&device, nullptr, &texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateTextureFromFileA(&device, path.c_str(), nullptr), D3DERR_INVALIDCALL);
    // 9 is not one of the D3DX filter values, so the call must fail although every other argument
    // is acceptable.
    EXPECT_EQ(D3DXCreateTextureFromFileExA(&device, path.c_str(), 0, 0, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 9,
                                           D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(texture, SENTINEL);
}

}  // namespace

namespace {

TEST(CheckTextureRequirements, AdjustsWhatTheDeviceCannotMake) {
    FakeDevice device;
    UINT width = 0, height = 0, levels = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    // Zeros and an unknown format ask for defaults. The level count follows from the size: 256
    // halves down to 1 in 9 levels.
    ASSERT_EQ(D3DXCheckTextureRequirements(&device, &width, &height, &levels, 0, &format, D3DPOOL_MANAGED), S_OK);
    EXPECT_EQ(width, 256u);
    EXPECT_EQ(height, 256u);
    EXPECT_EQ(levels, 9u);
    EXPECT_EQ(format, D3DFMT_A8R8G8B8);

    device.caps.TextureCaps |= D3DPTEXTURECAPS_POW2;
    // The arguments are both input and output, so the results of the first call must be replaced.
    // Each side rounds up on its own, 100 to 128 and 50 to 64, while the explicit count of 2
    // levels fits and is kept.
    width = 100, height = 50, levels = 2;
    format = D3DFMT_A1R5G5B5;  // not supported by the fake: the nearest format with alpha
    ASSERT_EQ(D3DXCheckTextureRequirements(&device, &width, &height, &levels, 0, &format, D3DPOOL_MANAGED), S_OK);
    EXPECT_EQ(width, 128u);
    EXPECT_EQ(height, 64u);
    EXPECT_EQ(levels, 2u);
    EXPECT_EQ(format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(device.liveTextures, 0);
}

}  // namespace
