// Texel codecs, Clear and the documented default states.
#include "PipelineFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace d3d9pipe::test {
namespace {

// One row of the table below. The raw value is split into bytes before decoding, and formats
// narrower than 32 bits use just the low bytes.
struct DecodeCase {
    D3DFORMAT format;
    uint32_t raw;  // little-endian texel bytes
    D3DCOLOR expected;
};

TEST(FormatCodec, DecodesEveryFormatWithBitReplicationAndDocumentedMissingChannels) {
    // Narrow channels widen by repeating their top bits. In R5G6B5 0x8410, red is 16, giving (16
    // << 3) | (16 >> 2) = 0x84, and green is 32, giving (32 << 2) | (32 >> 4) = 0x82. Ten-bit
    // channels narrow instead: 0x200 of 0x3FF becomes 0x80.
    const DecodeCase cases[] = {
        {D3DFMT_A8R8G8B8, 0x80112233, 0x80112233},
        {D3DFMT_X8R8G8B8, 0x00112233, 0xFF112233},  // X reads as opaque
        {D3DFMT_A8B8G8R8, 0x80332211, 0x80112233},
        {D3DFMT_X8B8G8R8, 0x00332211, 0xFF112233},
        {D3DFMT_R8G8B8, 0x112233, 0xFF112233},
        {D3DFMT_A4R4G4B4, 0x1FFF, 0x11FFFFFF},  // the font atlas texel
        {D3DFMT_X4R4G4B4, 0x0F80, 0xFFFF8800},
        {D3DFMT_R5G6B5, 0x8410, 0xFF848284},
        {D3DFMT_R5G6B5, 0x07E0, 0xFF00FF00},
        {D3DFMT_X1R5G5B5, 0x7C00, 0xFFFF0000},
        {D3DFMT_A1R5G5B5, 0x801F, 0xFF0000FF},
        {D3DFMT_A1R5G5B5, 0x001F, 0x000000FF},
        {D3DFMT_A8, 0x80, 0x80000000},  // colour reads as zero
        {D3DFMT_L8, 0x40, 0xFF404040},  // r = g = b = L, alpha 1
        {D3DFMT_A8L8, 0x8040, 0x80404040},
        {D3DFMT_A2R10G10B10, 0xC0000000u | (0x3FFu << 20) | (0x200u << 10), 0xFFFF8000},
    };
    for (const DecodeCase& c : cases) {
        // Shifting puts the low byte first whatever the byte order of the host, which is the
        // memory layout the decoder expects.
        uint8_t texel[4] = {uint8_t(c.raw), uint8_t(c.raw >> 8), uint8_t(c.raw >> 16), uint8_t(c.raw >> 24)};
        EXPECT_EQ(DecodeToD3DColor(c.format, texel), c.expected) << "format " << c.format;
    }
}

// The length of texel also serves as the expected byte size of the format, so a row must list
// exactly one whole texel.
struct WideCase {
    D3DFORMAT format;
    std::vector<uint8_t> texel;  // bytes in memory order
    Color4 expected;
};

// 10- and 16-bit channels, luminance 16 and the signed formats, whose values are not 8-bit steps:
// compared as floats, and encoded back to the same bytes.
TEST(FormatCodec, WideAndSignedChannelsDecodeToTheirFractionsAndEncodeBack) {
    // One step of an unsigned 16-bit channel, so a stored value n is expected to decode to n * k.
    const float k = 1.0f / 65535.0f;
    // The bytes are listed low first. FF 03 18 80 forms 0x801803FF, whose bits 0-9 are 0x3FF, bits
    // 10-19 are 0x200, bits 20-29 are 1 and top two bits are 2.
    const WideCase cases[] = {
        // r in the low bits: r 0x3FF, g 0x200, b 0x001, a 2 of 3.
        {D3DFMT_A2B10G10R10, {0xFF, 0x03, 0x18, 0x80}, {1.0f, 512.0f / 1023.0f, 1.0f / 1023.0f, 2.0f / 3.0f}},
        {D3DFMT_G16R16, {0x01, 0x00, 0xFF, 0xFF}, {k, 1.0f, 1.0f, 1.0f}},  // blue and alpha missing: 1
        {D3DFMT_A16B16G16R16, {0x00, 0x80, 0x01, 0x00, 0xFF, 0xFF, 0x00, 0x00}, {32768 * k, k, 1.0f, 0.0f}},
        {D3DFMT_L16, {0x34, 0x12}, {0x1234 * k, 0x1234 * k, 0x1234 * k, 1.0f}},
        // Signed: u in the low byte; -128 reads as -1 like -127.
        {D3DFMT_V8U8, {0x7F, 0x81}, {1.0f, -1.0f, 1.0f, 1.0f}},
        {D3DFMT_V8U8, {0x80, 0x40}, {-1.0f, 64.0f / 127.0f, 1.0f, 1.0f}},
        {D3DFMT_Q8W8V8U8, {0x00, 0xC0, 0x01, 0x7F}, {0.0f, -64.0f / 127.0f, 1.0f / 127.0f, 1.0f}},
    };
    for (const WideCase& c : cases) {
        SCOPED_TRACE(int(c.format));
        // A fatal check, because the decode and encode calls below work on buffers of exactly this
        // length.
        ASSERT_EQ(BytesPerPixel(c.format), c.texel.size());
        Color4 got = DecodeColor(c.format, c.texel.data());
        EXPECT_FLOAT_EQ(got.r, c.expected.r);
        EXPECT_FLOAT_EQ(got.g, c.expected.g);
        EXPECT_FLOAT_EQ(got.b, c.expected.b);
        EXPECT_FLOAT_EQ(got.a, c.expected.a);
        // Fields over maxima give the same fractions (the bilinear filter mixes fields).
        float fields[4], max[4];
        // The undivided fields must carry the same conventions as DecodeColor: a missing channel
        // still has to divide to 1, and the signed byte 0x80 to -1.
        DecodeFields(c.format, c.texel.data(), fields);
        ChannelMaxima(c.format, max);
        const float want[4] = {c.expected.r, c.expected.g, c.expected.b, c.expected.a};
        for (int ch = 0; ch < 4; ++ch) EXPECT_FLOAT_EQ(fields[ch] / max[ch], want[ch]) << "channel " << ch;
        // The 0xAA fill exposes bytes the encoder fails to write, since no row of the table
        // contains that value.
        std::vector<uint8_t> back(c.texel.size(), 0xAA);
        EncodeColor(c.format, got, back.data());
        std::vector<uint8_t> expectedBytes = c.texel;
        // Both 0x80 and 0x81 decode to -1, so the encoder cannot tell which byte it came from;
        // this is the one row that does not return its own bytes.
        if (c.format == D3DFMT_V8U8 && c.texel[0] == 0x80) expectedBytes[0] = 0x81;  // -1 is stored as -127
        EXPECT_EQ(back, expectedBytes);
    }
}

TEST(FormatCodec, SignedChannelsRoundToTheNearestStepAndClampToMinusOneAndOne) {
    uint8_t t[2];
    // The out-of-range -2 clamps to -1 before scaling by 127, which gives the byte 0x81.
    EncodeColor(D3DFMT_V8U8, {-2.0f, 0.5f, 0, 0}, t);
    EXPECT_EQ(t[0], 0x81);  // -127
    EXPECT_EQ(t[1], 64);    // 63.5 rounds away from zero
    // -0.5 scales to -63.5 and must become -64. Adding a half and taking the floor would give -63,
    // so this case pins rounding away from zero for negative values too.
    EncodeColor(D3DFMT_V8U8, {-0.5f, 3.0f, 0, 0}, t);
    EXPECT_EQ(t[0], uint8_t(-64));
    EXPECT_EQ(t[1], 0x7F);
    EXPECT_TRUE(IsSignedFormat(D3DFMT_Q8W8V8U8));
    EXPECT_FALSE(IsSignedFormat(D3DFMT_A16B16G16R16));
    // The widest channel decides the result: 10 here, although alpha has just 2 bits.
    EXPECT_EQ(MaxChannelBits(D3DFMT_A2R10G10B10), 10u);
    EXPECT_EQ(MaxChannelBits(D3DFMT_G16R16), 16u);
    EXPECT_EQ(MaxChannelBits(D3DFMT_A8R8G8B8), 8u);
}

TEST(FormatCodec, FontTexelReadsAsWhiteWithAlphaOneFifteenth) {
    // In memory order this is the 16-bit value 0x1FFF: alpha nibble 1, colour nibbles all 15.
    // Alpha expands to 0x11, and 17 / 255 equals 1 / 15.
    const uint8_t texel[2] = {0xFF, 0x1F};
    Color4 c = DecodeColor(D3DFMT_A4R4G4B4, texel);
    // Compared exactly, not within float tolerance: a full channel must decode to precisely 1.
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 1.0f);
    EXPECT_EQ(c.b, 1.0f);
    EXPECT_FLOAT_EQ(c.a, 17.0f / 255.0f);
}

TEST(FormatCodec, EncodeOfDecodeIsIdentityForEveryTexelValue) {
    // Each of these formats gives every bit to a channel, so no bit pattern may be lost on the way
    // through floats. They are at most two bytes wide, which keeps the exhaustive loop to 65536
    // values.
    const D3DFORMAT formats[] = {D3DFMT_A4R4G4B4, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5, D3DFMT_A8L8, D3DFMT_A8, D3DFMT_L8};
    for (D3DFORMAT f : formats) {
        uint32_t bytes = BytesPerPixel(f);
        for (uint32_t raw = 0; raw < (1u << (8 * bytes)); ++raw) {
            uint8_t in[2] = {uint8_t(raw), uint8_t(raw >> 8)}, out[2] = {0xAA, 0xAA};
            EncodeColor(f, DecodeColor(f, in), out);
            // For one-byte formats out[1] still holds the 0xAA fill and must be left out of the
            // comparison.
            uint32_t back = out[0] | (bytes > 1 ? uint32_t(out[1]) << 8 : 0);
            // Fatal, so a broken format stops at its first bad value instead of reporting
            // thousands.
            ASSERT_EQ(back, raw) << "format " << f;
        }
    }
}

TEST(FormatCodec, D3DColorEncodingIsExactForEightBitChannelsAndFillsXBits) {
    uint8_t t[4];
    EncodeD3DColor(D3DFMT_A8R8G8B8, 0x80FF0102, t);
    EXPECT_EQ(DecodeToD3DColor(D3DFMT_A8R8G8B8, t), 0x80FF0102u);
    // The colour has alpha 0, yet the unused byte must be written as 0xFF.
    EncodeD3DColor(D3DFMT_X8R8G8B8, 0x000080FF, t);
    EXPECT_EQ(t[3], 0xFF);
    // This format stores red in the lowest byte and blue in the third, so 0x22 and 0x44 swap
    // places compared with A8R8G8B8.
    EncodeD3DColor(D3DFMT_A8B8G8R8, 0x11223344, t);
    EXPECT_EQ(t[0], 0x22);
    EXPECT_EQ(t[2], 0x44);
    EncodeD3DColor(D3DFMT_R5G6B5, 0xFFFFFFFF, t);
    EXPECT_EQ(t[0] | (t[1] << 8), 0xFFFF);
}

TEST(FormatCodec, DepthAndStencilShareTheTexelWithoutDisturbingEachOther) {
    uint8_t t[4] = {};
    // Stencil goes in first, so the depth write that follows has to preserve bits already in the
    // texel.
    WriteStencil(D3DFMT_D24S8, 0x5A, t);
    WriteDepth(D3DFMT_D24S8, DepthFromFloat(D3DFMT_D24S8, 1.0f), t);
    EXPECT_EQ(ReadStencil(D3DFMT_D24S8, t), 0x5Au);
    EXPECT_EQ(ReadDepth(D3DFMT_D24S8, t), 0xFFFFFFu);
    EXPECT_EQ(t[0], 0x5A);  // stencil in the low byte

    uint8_t d[2] = {};
    WriteStencil(D3DFMT_D15S1, 1, d);
    WriteDepth(D3DFMT_D15S1, 0x7FFF, d);
    EXPECT_EQ(d[0] | (d[1] << 8), 0xFFFF);
    EXPECT_EQ(DepthFromFloat(D3DFMT_D16, 0.5f), 32768u);  // 32767.5 rounds up
    // Input above 1 clamps to the full 32-bit maximum, and the negative input on the next line
    // clamps to 0.
    EXPECT_EQ(DepthFromFloat(D3DFMT_D32, 2.0f), 0xFFFFFFFFu);
    EXPECT_EQ(DepthFromFloat(D3DFMT_D24X4S4, -1.0f), 0u);
    EXPECT_EQ(StencilBits(D3DFMT_D24X4S4), 4u);
    // DXT1 is stored in 4x4 blocks, so it has no size per pixel and reports 0.
    EXPECT_EQ(BytesPerPixel(D3DFMT_DXT1), 0u);
}

TEST(Clear, DemoColourReadsBackExactlyOnX8R8G8B8InsideTheViewportOnly) {
    OwnedSurface rt(8, 4, D3DFMT_X8R8G8B8);
    DrawState s = MakeState(rt);
    // Left 1, top 1, width 6, height 2, then the depth range. The covered pixels are x 1 to 6 and
    // y 1 to 2.
    s.viewport = {1, 1, 6, 2, 0, 1};
    // With no rectangles given, the clear covers the whole viewport.
    Clear(s, 0, nullptr, D3DCLEAR_TARGET, 0xFF0080FF, 1.0f, 0);
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            uint32_t raw;
            std::memcpy(&raw, rt.At(x, y), 4);
            bool inside = x >= 1 && x < 7 && y >= 1 && y < 3;
            EXPECT_EQ(raw, inside ? 0xFF0080FFu : 0u) << x << "," << y;
        }
    }
    EXPECT_EQ(rt.memory[size_t(rt.view.pitch) - 1], 0);  // row padding untouched
}

TEST(Clear, RectanglesClipAndDepthStencilClearSeparately) {
    OwnedSurface rt(4, 4, D3DFMT_A8R8G8B8), ds(4, 4, D3DFMT_D24S8);
    DrawState s = MakeState(rt);
    s.depthStencil = ds.view;
    // Right and bottom edges are exclusive. The first rectangle clips to pixels 0 and 1 on both
    // axes, the second to pixel (3, 3) alone, which leaves (2, 2) untouched.
    const D3DRECT rects[] = {{-5, -5, 2, 2}, {3, 3, 100, 100}};
    Clear(s, 2, rects, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, 0x12345678, 0.0f, 7);
    EXPECT_EQ(rt.Get(0, 0), 0x12345678u);
    EXPECT_EQ(rt.Get(1, 1), 0x12345678u);
    EXPECT_EQ(rt.Get(2, 2), 0u);
    EXPECT_EQ(rt.Get(3, 3), 0x12345678u);
    EXPECT_EQ(ReadStencil(D3DFMT_D24S8, ds.At(0, 0)), 7u);
    EXPECT_EQ(ReadDepth(D3DFMT_D24S8, ds.At(0, 0)), 0u);
    // The stencil argument is 0 but its flag is absent, so the 7 written earlier must survive.
    Clear(s, 0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    EXPECT_EQ(ReadDepth(D3DFMT_D24S8, ds.At(2, 1)), 0xFFFFFFu);
    EXPECT_EQ(ReadStencil(D3DFMT_D24S8, ds.At(0, 0)), 7u);
    // A rectangle outside a smaller colour target still clears the depth buffer under it.
    OwnedSurface small(2, 2, D3DFMT_A8R8G8B8);
    // The target is now 2x2 while the depth surface stays 4x4. Pixel (3, 3) lies outside the
    // former and holds full depth from the previous clear, so reading 0 proves the write happened.
    s.renderTarget = small.view;
    const D3DRECT corner = {3, 3, 4, 4};
    Clear(s, 1, &corner, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 0.0f, 0);
    EXPECT_EQ(ReadDepth(D3DFMT_D24S8, ds.At(3, 3)), 0u);
}

// A clear of depth and stencil together writes every pixel of the rectangle, and only those,
// in every depth format.
TEST(Clear, DepthAndStencilTogetherFillTheRectangleInEveryFormat) {
    for (D3DFORMAT format : {D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32}) {
        OwnedSurface rt(6, 5, D3DFMT_X8R8G8B8), ds(6, 5, format);
        for (uint32_t y = 0; y < 5; ++y)
            for (uint32_t x = 0; x < 6; ++x) {
                WriteDepth(format, 3, ds.At(x, y));
                // For formats without stencil this call must leave depth alone, as the pixels
                // outside the rectangle are still expected to read 3.
                WriteStencil(format, 1, ds.At(x, y));
            }
        DrawState s = MakeState(rt);
        s.depthStencil = ds.view;
        const D3DRECT rect = {1, 1, 5, 4};
        // The stencil value 0xFF is wider than some formats hold and is cut to their width: 15 for
        // four bits, 1 for one bit.
        Clear(s, 1, &rect, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0xFF);
        // Shifted in 64 bits because D32 has 32 depth bits, and shifting a 32-bit value by its
        // full width is undefined.
        const uint32_t depthMax = uint32_t((uint64_t(1) << DepthBits(format)) - 1);
        const uint32_t stencilMax = (1u << StencilBits(format)) - 1;
        for (uint32_t y = 0; y < 5; ++y)
            for (uint32_t x = 0; x < 6; ++x) {
                bool inside = x >= 1 && x < 5 && y >= 1 && y < 4;
                EXPECT_EQ(ReadDepth(format, ds.At(x, y)), inside ? depthMax : 3u) << format << " " << x << "," << y;
                if (StencilBits(format)) {
                    EXPECT_EQ(ReadStencil(format, ds.At(x, y)), inside ? stencilMax : 1u) << format << " " << x << "," << y;
                }
            }
    }
}

TEST(DefaultStates, FollowTheDocumentedValues) {
    DrawState s;
    SetDefaultStates(s, true);
    EXPECT_EQ(s.renderStates[D3DRS_ZENABLE], DWORD(D3DZB_TRUE));
    // The same state object is reused, so the second call has to overwrite the depth setting left
    // by the first.
    SetDefaultStates(s, false);
    EXPECT_EQ(s.renderStates[D3DRS_ZENABLE], DWORD(D3DZB_FALSE));
    EXPECT_EQ(s.renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_CCW));
    EXPECT_EQ(s.renderStates[D3DRS_ZFUNC], DWORD(D3DCMP_LESSEQUAL));
    EXPECT_EQ(s.renderStates[D3DRS_SRCBLEND], DWORD(D3DBLEND_ONE));
    EXPECT_EQ(s.renderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_ZERO));
    EXPECT_EQ(s.renderStates[D3DRS_ALPHAFUNC], DWORD(D3DCMP_ALWAYS));
    EXPECT_EQ(s.renderStates[D3DRS_COLORWRITEENABLE], 0xFu);
    EXPECT_EQ(s.renderStates[D3DRS_STENCILMASK], 0xFFFFFFFFu);
    EXPECT_EQ(s.renderStates[D3DRS_LIGHTING], DWORD(TRUE));
    float fogEnd, fogDensity;
    // Render states are DWORDs that hold the bit pattern of a float here. Copying the bytes
    // recovers 1.0f, whereas a numeric conversion of 0x3F800000 would give 1065353216.
    std::memcpy(&fogEnd, &s.renderStates[D3DRS_FOGEND], 4);
    std::memcpy(&fogDensity, &s.renderStates[D3DRS_FOGDENSITY], 4);
    EXPECT_EQ(fogEnd, 1.0f);
    EXPECT_EQ(fogDensity, 1.0f);
    EXPECT_EQ(s.textureStageStates[0][D3DTSS_COLOROP], DWORD(D3DTOP_MODULATE));
    // Only stage 0 starts with an active colour operation; stage 1 is checked as disabled.
    EXPECT_EQ(s.textureStageStates[1][D3DTSS_COLOROP], DWORD(D3DTOP_DISABLE));
    EXPECT_EQ(s.textureStageStates[0][D3DTSS_ALPHAOP], DWORD(D3DTOP_SELECTARG1));
    // The default is the number of the stage itself, not a shared constant, so a stage other than
    // 0 is needed to see it.
    EXPECT_EQ(s.textureStageStates[3][D3DTSS_TEXCOORDINDEX], 3u);
    EXPECT_EQ(s.samplerStates[5][D3DSAMP_ADDRESSV], DWORD(D3DTADDRESS_WRAP));
    EXPECT_EQ(s.samplerStates[5][D3DSAMP_MIPFILTER], DWORD(D3DTEXF_NONE));
    EXPECT_EQ(s.samplerStates[5][D3DSAMP_MAXANISOTROPY], 1u);
}

}  // namespace
}  // namespace d3d9pipe::test
