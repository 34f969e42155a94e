// The font atlas: its size from the point height and the device limit, the glyph spacing,
// the packing of cells, and the coverage texels.
#include <gtest/gtest.h>

#include <cmath>

#include "text/TextTestDevice.h"
#include "text/TextureFont.h"

namespace {

// Builds TextureFont atlases on the test device and checks their geometry and texels. AttachDevice
// does the building, so a test creates the device and attaches the font before it reads sizes,
// cells or the texture. CellOf gives edges as fractions of the atlas, which the tests multiply by
// its width or height to get texels. The fixture adds nothing to TextTestDevice but a suite name.
class FontAtlasTest : public TextTestDevice {};

TEST_F(FontAtlasTest, AtlasSizeFollowsThePointHeight) {
    CreateDevice();
    // The heights sit on both sides of each step: 15 points still fit 256 texels, 16 take 512, and
    // the size doubles again above 30 and above 60.
    const std::pair<DWORD, DWORD> cases[] = {{15, 256}, {16, 512}, {30, 512}, {31, 1024}, {60, 1024}, {61, 2048}};
    for (const auto& [points, size] : cases) {
        SCOPED_TRACE(points);
        TextureFont font("Arial", points, 0);
        ASSERT_EQ(font.AttachDevice(device), S_OK);
        EXPECT_EQ(font.AtlasWidth(), size);
        EXPECT_EQ(font.AtlasHeight(), size);
        EXPECT_EQ(font.AtlasScale(), 1.0f);
        font.DetachDevice();
    }
}

TEST_F(FontAtlasTest, ADeviceTextureLimitShrinksTheAtlasAndTheFont) {
    d3d9::testing::CapsOverride caps;
    caps.maxTextureWidth = 1024;
    caps.maxTextureHeight = 1024;
    d3d9::testing::SetCapsOverride(d3d9::testing::ALL_ADAPTERS, D3DDEVTYPE_HAL, caps);
    CreateDevice();

    // A height of 72 is above 60 and would take a 2048 atlas. The limit cuts that to 1024, so the
    // scale is 1024 / 2048 = 0.5 and the glyphs are built at 72 * 0.5 = 36 points.
    TextureFont big("Arial", 72, 0);
    ASSERT_EQ(big.AttachDevice(device), S_OK);
    EXPECT_EQ(big.AtlasWidth(), 1024u);
    EXPECT_EQ(big.AtlasScale(), 0.5f);
    // Built at half the resolution: the line is as high as a 36-point font's.
    TextureFont half("Arial", 36, 0);
    ASSERT_EQ(half.AttachDevice(device), S_OK);
    const float bigLine = (big.CellOf(' ').bottom - big.CellOf(' ').top) * big.AtlasHeight();
    const float halfLine = (half.CellOf(' ').bottom - half.CellOf(' ').top) * half.AtlasHeight();
    EXPECT_EQ(bigLine, halfLine);
}

TEST_F(FontAtlasTest, CellsArePackedInRowsWithSpacingAndTouchingNeighbours) {
    CreateDevice();
    TextureFont font("Arial", 12, FONT_BOLD);
    ASSERT_EQ(font.AttachDevice(device), S_OK);
    const DWORD w = font.AtlasWidth(), h = font.AtlasHeight();
    const double lineHeight = (font.CellOf(' ').bottom - font.CellOf(' ').top) * h;
    // The factor is the float 0.3f widened to double, which is slightly more than 0.3, and the
    // ceiling makes that visible: a line of 20 texels gives 6.0000002 and so 7, where a double 0.3
    // would give 6.
    EXPECT_EQ(font.GlyphSpacing(), static_cast<DWORD>(std::ceil(lineHeight * static_cast<double>(0.3f))));

    EXPECT_EQ(font.CellOf(' ').left, 0.0f);
    EXPECT_EQ(font.CellOf(' ').top, 0.0f);
    // Each cell is compared with the one before it, so the loop starts after the space, 32, whose
    // corner is checked above, and ends with 126.
    for (int c = 33; c < 127; ++c) {
        SCOPED_TRACE(c);
        const GlyphCell& previous = font.CellOf(static_cast<char>(c - 1));
        const GlyphCell& cell = font.CellOf(static_cast<char>(c));
        EXPECT_LE(cell.right * w, static_cast<float>(w));
        if (cell.top == previous.top) {
            EXPECT_EQ(cell.left, previous.right);  // same row: cells touch
        } else {
            EXPECT_EQ(cell.left, 0.0f);  // a new row starts at the left edge
            EXPECT_EQ(cell.top * h, previous.bottom * h + 1.0f);
        }
    }
}

TEST_F(FontAtlasTest, TexelsHoldCoverageInAlphaWithWhiteInk) {
    CreateDevice();
    TextureFont font("Arial", 12, FONT_BOLD);
    ASSERT_EQ(font.AttachDevice(device), S_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(font.AtlasTexture()->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
    int inked = 0, full = 0;
    for (DWORD y = 0; y < font.AtlasHeight(); ++y) {
        // Pitch counts bytes and may exceed the width of a row, so the offset is added to a byte
        // pointer before the cast to 16-bit texels.
        const WORD* row = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
        for (DWORD x = 0; x < font.AtlasWidth(); ++x) {
            const WORD texel = row[x];
            if (texel == 0) continue;
            // The low 12 bits are the colour and must be full white wherever a texel is not empty;
            // only the top four bits vary with coverage. A partly covered texel may be 0x8FFF, a
            // fully covered one is 0xFFFF.
            ASSERT_EQ(texel & 0x0FFF, 0x0FFF) << "at " << x << "," << y;
            ++inked;
            if (texel == 0xFFFF) ++full;
        }
    }
    font.AtlasTexture()->UnlockRect(0);
    EXPECT_GT(inked, 500);
    EXPECT_GT(full, 100);
}

// Detaching is harmless before any attach and after an earlier detach, so cleanup code need not
// track whether the font is attached.
TEST_F(FontAtlasTest, DetachReleasesTheAtlasAndToleratesRepeats) {
    CreateDevice();
    TextureFont font("Arial", 12, 0);
    EXPECT_EQ(font.DetachDevice(), S_OK);  // never attached
    ASSERT_EQ(font.AttachDevice(device), S_OK);
    EXPECT_NE(font.AtlasTexture(), nullptr);
    EXPECT_EQ(font.DetachDevice(), S_OK);
    EXPECT_EQ(font.AtlasTexture(), nullptr);
    EXPECT_EQ(font.DetachDevice(), S_OK);
}

}  // namespace
