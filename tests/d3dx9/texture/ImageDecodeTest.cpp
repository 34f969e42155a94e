// Decoding of every BMP depth and compression, TGA, PNM, PNG and JPEG fixtures into ARGB,
// and the refusal of broken and lying files.
#include "texture/ImageDecode.h"

#include "d3dx9/texture/ImageWriters.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// At 24 bits, for example, a row is 21 bytes and is padded to 24.
constexpr uint32_t W = 7, H = 3;  // odd width: every row of every depth needs padding

// Gives each channel its own gradient, so swapped channels, rows or columns change the result.
// Color(1, 1) has red 48, green 95 and blue 179, that is 0xFF305FB3. The masks keep larger
// arguments, as used for palettes, within a byte.
uint32_t Color(uint32_t x, uint32_t y) {
    return 0xFF000000u | ((x * 37 + y * 11) & 0xFF) << 16 | ((x * 5 + y * 90) & 0xFF) << 8 | ((200 - x * 20 - y) & 0xFF);
}

// Collects f over the image row by row from the top, so pixel (x, y) is at index y * W + x, the
// order in which decoded pixels are compared.
std::vector<uint32_t> Image(uint32_t (*f)(uint32_t, uint32_t)) {
    std::vector<uint32_t> p;
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) p.push_back(f(x, y));
    return p;
}

// Keeps the top bits of each channel and widens them back by bit replication.
uint32_t Requantize(uint32_t argb, int rBits, int gBits, int bBits) {
    auto widen = [](uint32_t v, int bits) {
        uint32_t top = v >> (8 - bits), out = 0;
        // Repeats the kept bits downwards until all 8 are filled. With 5 bits the shifts are 3 and
        // -2: 0x80 keeps 16, and 16 << 3 | 16 >> 2 gives 0x84, while 0xFF comes back as 0xFF.
        for (int shift = 8 - bits; shift > -bits; shift -= bits) out |= shift >= 0 ? top << shift : top >> -shift;
        return out & 0xFF;
    };
    return 0xFF000000u | widen((argb >> 16) & 0xFF, rBits) << 16 | widen((argb >> 8) & 0xFF, gBits) << 8 |
           widen(argb & 0xFF, bBits);
}

// A pixel stored through 16-bit channel masks and read back: each channel keeps its top
// bits and is widened by bit replication; a channel without a mask reads as opaque.
uint32_t ThroughMasks(uint32_t argb, const uint32_t masks[4]) {
    uint32_t out = 0;
    // Positions of red, green, blue and alpha in ARGB, in the same order as the masks array.
    const int shifts[4] = {16, 8, 0, 24};
    for (int c = 0; c < 4; ++c) {
        uint32_t v = (argb >> shifts[c]) & 0xFF;
        // Only the width of the mask matters here, since the value is rebuilt straight into its
        // ARGB position; where the mask sits in the 16-bit word plays no part.
        int bits = __builtin_popcount(masks[c]);
        uint32_t widened = 0xFF;
        if (bits) {
            uint32_t top = v >> (8 - bits);
            widened = 0;
            // A 1-bit channel runs through shifts 7 down to 0 and becomes 0 or 0xFF; a 4-bit one
            // uses shifts 4 and 0, so 0xA becomes 0xAA.
            for (int shift = 8 - bits; shift > -bits; shift -= bits) widened |= shift >= 0 ? top << shift : top >> -shift;
            widened &= 0xFF;
        }
        out |= widened << shifts[c];
    }
    return out;
}

// One BMP variant and the format it should report. Masks run red, green, blue, alpha, and a
// non-zero alpha mask also switches on the alpha checks. A heightSign of -1 stores a negative
// height, which marks a top-down file.
struct BmpCase {
    const char* name;
    uint16_t bitCount;
    uint32_t compression;
    uint32_t masks[4];
    int32_t heightSign;
    D3DFORMAT fileFormat;
};

class BmpDepths : public testing::TestWithParam<BmpCase> {};

// Builds the values to write and the ARGB pixels expected back side by side, then encodes and
// decodes. The two lists differ where the depth loses bits or where the file stores palette
// indices.
TEST_P(BmpDepths, DecodeToTheSourcePixels) {
    const BmpCase& c = GetParam();
    BmpLayout layout;
    layout.width = W;
    layout.height = int32_t(H) * c.heightSign;
    layout.bitCount = c.bitCount;
    layout.compression = c.compression;
    for (int i = 0; i < 4; ++i) layout.masks[i] = c.masks[i];
    // The 108-byte version 4 header has a field for the alpha mask, which the 40-byte header
    // lacks.
    if (c.masks[3]) layout.headerSize = 108;

    std::vector<uint32_t> written, expected;
    if (c.bitCount <= 8) {
        uint32_t colors = 1u << c.bitCount;
        // Palette entries carry no alpha, so it is cut off here and put back as 0xFF in the
        // expected pixels.
        for (uint32_t i = 0; i < colors; ++i) layout.palette.push_back(Color(i, i * 3) & 0xFFFFFF);
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x) {
                // Stays below the palette size and varies along and between rows, giving the RLE
                // cases changing indices: at (3, 0) it is 9, which is index 1 in a 2-colour
                // palette.
                uint32_t index = (x * x + y) % colors;
                written.push_back(index);
                expected.push_back(0xFF000000u | layout.palette[index]);
            }
    } else {
        written = Image(Color);
        for (uint32_t p : written) {
            // The green mask 0x07E0 picks out 5-6-5. Other 16-bit cases, including the one without
            // masks, are treated as 5-5-5; for 4-4-4-4 this first guess is replaced in the alpha
            // step below.
            if (c.bitCount == 16 && c.masks[1] == 0x07E0) expected.push_back(Requantize(p, 5, 6, 5));
            else if (c.bitCount == 16) expected.push_back(Requantize(p, 5, 5, 5));
            else expected.push_back(p);
        }
    }
    if (c.masks[3]) {  // alpha from the file
        for (size_t i = 0; i < written.size(); ++i) {
            uint32_t alpha = (i * 40) & 0xFF;
            written[i] = (written[i] & 0xFFFFFF) | alpha << 24;
            // Must follow the new alpha in written[i]. At 16 bits all channels are recomputed
            // through the masks: with a 1-bit alpha, pixel 3 (alpha 120) reads back as 0 and pixel
            // 4 (alpha 160) as 0xFF. At 32 bits alpha survives unchanged.
            expected[i] = c.bitCount == 16 ? ThroughMasks(written[i], c.masks) : (expected[i] & 0xFFFFFF) | alpha << 24;
        }
    }

    d3dx::DecodedImage image;
    fixtures::Bytes file = WriteBmp(layout, written);
    ASSERT_EQ(d3dx::DecodeImage(file.data(), file.size(), image), S_OK);
    EXPECT_EQ(image.info.fileFormat, D3DXIFF_BMP);
    EXPECT_EQ(image.info.width, W);
    EXPECT_EQ(image.info.height, H);
    EXPECT_EQ(image.info.pixelFormat, c.fileFormat);
    EXPECT_EQ(image.info.hasAlpha, c.masks[3] != 0);
    ASSERT_EQ(image.pixels.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(image.pixels[i], expected[i]) << "pixel " << i % W << "," << i / W;
}

// The third value of each case is the BMP compression field: 0 for plain rows, 1 for 8-bit RLE, 2
// for 4-bit RLE and 3 for explicit masks. The lambda turns the case name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Bmp, BmpDepths,
    testing::Values(BmpCase{"Palette1", 1, 0, {}, 1, D3DFMT_P8}, BmpCase{"Palette4", 4, 0, {}, 1, D3DFMT_P8},
                    BmpCase{"Palette8", 8, 0, {}, 1, D3DFMT_P8}, BmpCase{"Rle4", 4, 2, {}, 1, D3DFMT_P8},
                    BmpCase{"Rle8", 8, 1, {}, 1, D3DFMT_P8}, BmpCase{"Rgb555", 16, 0, {}, 1, D3DFMT_X1R5G5B5},
                    BmpCase{"Bitfields565", 16, 3, {0xF800, 0x07E0, 0x001F, 0}, 1, D3DFMT_R5G6B5},
                    BmpCase{"Bitfields555", 16, 3, {0x7C00, 0x03E0, 0x001F, 0}, 1, D3DFMT_X1R5G5B5},
                    BmpCase{"Bitfields1555Alpha", 16, 3, {0x7C00, 0x03E0, 0x001F, 0x8000}, 1, D3DFMT_A1R5G5B5},
                    BmpCase{"Bitfields4444Alpha", 16, 3, {0x0F00, 0x00F0, 0x000F, 0xF000}, 1, D3DFMT_A4R4G4B4},
                    BmpCase{"Rgb24", 24, 0, {}, 1, D3DFMT_R8G8B8}, BmpCase{"Rgb24TopDown", 24, 0, {}, -1, D3DFMT_R8G8B8},
                    BmpCase{"Rgb32", 32, 0, {}, 1, D3DFMT_X8R8G8B8},
                    BmpCase{"Bitfields32Alpha", 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}, 1, D3DFMT_A8R8G8B8}),
    [](const testing::TestParamInfo<BmpCase>& info) { return std::string(info.param.name); });

// A plain function pointer is enough for the writer because the lambdas below capture nothing; W
// and H are namespace constants.
struct OtherCase {
    const char* name;
    fixtures::Bytes (*write)(const std::vector<uint32_t>&);
    D3DXIMAGE_FILEFORMAT fileFormat;
    D3DFORMAT pixelFormat;
    bool alpha;
    bool grey;
};

// Color with a varying alpha in place of 0xFF; at (1, 1) alpha is 43.
uint32_t Alpha(uint32_t x, uint32_t y) { return (Color(x, y) & 0xFFFFFF) | ((x * 36 + y * 7) & 0xFF) << 24; }
// Equal channels let a single stored grey value reproduce the pixel exactly. The mask wraps bright
// values: (6, 2) gives 320, stored as 64.
uint32_t Grey(uint32_t x, uint32_t y) {
    uint32_t v = (x * 30 + y * 70) & 0xFF;
    return 0xFF000000u | v << 16 | v << 8 | v;
}

class OtherFormats : public testing::TestWithParam<OtherCase> {};

// These formats lose nothing on the test images, so the decoded pixels must equal the source
// exactly, opaque alpha included where the file stores none.
TEST_P(OtherFormats, DecodeToTheSourcePixels) {
    const OtherCase& c = GetParam();
    std::vector<uint32_t> source = Image(c.grey ? Grey : c.alpha ? Alpha : Color);
    fixtures::Bytes file = c.write(source);
    d3dx::DecodedImage image;
    ASSERT_EQ(d3dx::DecodeImage(file.data(), file.size(), image), S_OK);
    EXPECT_EQ(image.info.fileFormat, c.fileFormat);
    EXPECT_EQ(image.info.pixelFormat, c.pixelFormat);
    EXPECT_EQ(image.info.hasAlpha, c.alpha);
    EXPECT_EQ(image.info.isGrey, c.grey);
    EXPECT_EQ(image.pixels, source);
}

// The grey cases expect L8 in the report, yet their pixels still come back as full ARGB like the
// others.
INSTANTIATE_TEST_SUITE_P(
    Files, OtherFormats,
    testing::Values(
        OtherCase{"Tga24", [](const std::vector<uint32_t>& p) { return WriteTga(W, H, 24, false, p); }, D3DXIFF_TGA,
                  D3DFMT_R8G8B8, false, false},
        OtherCase{"Tga32Rle", [](const std::vector<uint32_t>& p) { return WriteTga(W, H, 32, true, p); }, D3DXIFF_TGA,
                  D3DFMT_A8R8G8B8, true, false},
        OtherCase{"PnmP6", [](const std::vector<uint32_t>& p) { return WritePnm('6', W, H, p); }, D3DXIFF_PPM,
                  D3DFMT_R8G8B8, false, false},
        OtherCase{"PnmP3", [](const std::vector<uint32_t>& p) { return WritePnm('3', W, H, p); }, D3DXIFF_PPM,
                  D3DFMT_R8G8B8, false, false},
        OtherCase{"PnmP5", [](const std::vector<uint32_t>& p) { return WritePnm('5', W, H, p); }, D3DXIFF_PPM,
                  D3DFMT_L8, false, true},
        OtherCase{"PngRgb", [](const std::vector<uint32_t>& p) { return WritePng(W, H, p, false); }, D3DXIFF_PNG,
                  D3DFMT_R8G8B8, false, false},
        OtherCase{"PngAlpha", [](const std::vector<uint32_t>& p) { return WritePng(W, H, p, true); }, D3DXIFF_PNG,
                  D3DFMT_A8R8G8B8, true, false},
        OtherCase{"PngGrey", [](const std::vector<uint32_t>& p) { return WritePng(W, H, p, false, true); },
                  D3DXIFF_PNG, D3DFMT_L8, false, true}),
    [](const testing::TestParamInfo<OtherCase>& info) { return std::string(info.param.name); });

// The OS/2 core header (12 bytes, 16-bit sizes) with 24-bit pixels and with a palette of
// 3-byte entries; 2x2, bottom-up, rows padded to 4 bytes.
TEST(ImageDecode, Os2CoreHeaderBmp) {
    const uint32_t pixels[4] = {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u};  // top row first
    auto header = [](uint16_t bits, uint32_t paletteBytes, uint32_t imageBytes) {
        // Pixels start after the 14-byte file header, the 12-byte core header and the palette: 26
        // for the 24-bit file and 794 for the indexed one. Both offset and size fit in the two
        // bytes written for them.
        uint32_t offset = 14 + 12 + paletteBytes, size = offset + imageBytes;
        return fixtures::Bytes{'B', 'M', uint8_t(size), uint8_t(size >> 8), 0, 0, 0, 0, 0, 0, uint8_t(offset), uint8_t(offset >> 8), 0, 0,
                               12, 0, 0, 0, 2, 0, 2, 0, 1, 0, uint8_t(bits), 0};
    };
    // Stores blue first, as BMP does, and drops the alpha.
    auto bgr = [](fixtures::Bytes& b, uint32_t p) { b.insert(b.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)}); };

    fixtures::Bytes rgb = header(24, 0, 16);
    // Bottom-up order: the lower row goes first. Two pixels take 6 bytes, so 2 zero bytes complete
    // each row to 8, and the two rows make the 16 image bytes declared above.
    for (int row : {1, 0}) {
        bgr(rgb, pixels[row * 2]);
        bgr(rgb, pixels[row * 2 + 1]);
        rgb.insert(rgb.end(), {0, 0});
    }
    fixtures::Bytes indexed = header(8, 256 * 3, 8);
    // All 256 entries are written, since the core header has no colour count to shorten the table;
    // entries past the fourth are black.
    for (uint32_t i = 0; i < 256; ++i) bgr(indexed, i < 4 ? pixels[i] : 0);
    // Indices 2 and 3 form the bottom row and 0 and 1 the top row, each followed by two padding
    // bytes.
    indexed.insert(indexed.end(), {2, 3, 0, 0, 0, 1, 0, 0});

    for (const fixtures::Bytes* file : {&rgb, &indexed}) {
        d3dx::DecodedImage image;
        ASSERT_EQ(d3dx::DecodeImage(file->data(), file->size(), image), S_OK);
        EXPECT_EQ(image.info.width, 2u);
        EXPECT_EQ(image.info.height, 2u);
        EXPECT_EQ(image.info.pixelFormat, file == &rgb ? D3DFMT_R8G8B8 : D3DFMT_P8);
        EXPECT_EQ(image.pixels, std::vector<uint32_t>(pixels, pixels + 4)) << (file == &rgb ? "24-bit" : "8-bit");
    }
}

// JPEG is lossy, so a flat colour is used and only the centre pixel (32, 32) is compared. Each
// channel may be off by at most 3 from 64, 128 and 192. The reported format is X8R8G8B8, unlike
// the R8G8B8 expected of the 24-bit files above.
TEST(ImageDecode, JpegDecodesCloseToTheSource) {
    std::vector<uint32_t> flat(64 * 64, 0xFF4080C0u);
    fixtures::Bytes file = WriteJpeg(64, 64, flat);
    d3dx::DecodedImage image;
    ASSERT_EQ(d3dx::DecodeImage(file.data(), file.size(), image), S_OK);
    EXPECT_EQ(image.info.fileFormat, D3DXIFF_JPG);
    EXPECT_EQ(image.info.pixelFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(image.info.width, 64u);
    for (int shift : {16, 8, 0})
        EXPECT_NEAR(int((image.pixels[64 * 32 + 32] >> shift) & 0xFF), int((0xFF4080C0u >> shift) & 0xFF), 3);
}

}  // namespace
