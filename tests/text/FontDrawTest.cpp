// Text drawing and measuring: refusal without draw objects, the caller's states restored,
// glyph placement on the render target, and the measured extents.
#include <gtest/gtest.h>

#include <string>

#include "text/TextTestDevice.h"
#include "text/TextureFont.h"

namespace {

// Draws text with one bold 12-point font into a 1024 by 64 target, then reads back the pixels, the
// device states or the measured sizes. SetUp attaches the font, which is enough for measuring; a
// test that draws must also call CreateDrawObjects. Expected positions come from the font's own
// cells through LineHeight and Advance, so the checks do not depend on fixed glyph widths. Pixels
// are read from the locked back buffer once the scene has ended.
class FontDrawTest : public TextTestDevice {
protected:
    void SetUp() override {
        TextTestDevice::SetUp();
        CreateDevice(TARGET_WIDTH, 64);
        ASSERT_EQ(font.AttachDevice(device), S_OK);
    }
    void TearDown() override {
        // Undoes the set-up in reverse, with the base class's teardown last. This also runs after
        // tests that never created draw objects.
        font.ReleaseDrawObjects();
        font.DetachDevice();
        TextTestDevice::TearDown();
    }
    float LineHeight() const { return (font.CellOf(' ').bottom - font.CellOf(' ').top) * font.AtlasHeight(); }
    // A cell carries the glyph spacing as a margin on both sides, and the pen moves by what is
    // left: a cell 20 texels wide with a spacing of 5 would advance it by 10.
    float Advance(char c) const {
        const GlyphCell& cell = font.CellOf(c);
        return (cell.right - cell.left) * font.AtlasWidth() - 2.0f * font.GlyphSpacing();
    }

    static constexpr int TARGET_WIDTH = 1024;
    TextureFont font{"Arial", 12, FONT_BOLD};
};

TEST_F(FontDrawTest, RefusesToDrawWithoutDrawObjects) {
    EXPECT_EQ(font.DrawText(0, 0, 0xFFFFFFFF, "A", 0), E_FAIL);
    ASSERT_EQ(font.CreateDrawObjects(), S_OK);
    // Empty text succeeds once the draw objects exist, although no scene has been begun.
    EXPECT_EQ(font.DrawText(0, 0, 0xFFFFFFFF, "", 0), S_OK);
    font.ReleaseDrawObjects();
    EXPECT_EQ(font.DrawText(0, 0, 0xFFFFFFFF, "A", 0), E_FAIL);
}

TEST_F(FontDrawTest, LeavesTheCallersStatesAsTheyWere) {
    ASSERT_EQ(font.CreateDrawObjects(), S_OK);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(device->BeginScene(), S_OK);
    EXPECT_EQ(font.DrawText(5, 5, 0xFFFFFFFF, "Filtered", TEXT_FILTERED), S_OK);
    device->EndScene();
    // The expected values are 3, 0 and 1 in turn, each different from what the variable held
    // before, so a getter that wrote nothing would fail its check.
    DWORD value = 0;
    device->GetSamplerState(0, D3DSAMP_MINFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_ANISOTROPIC));
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(FALSE));
    device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_NONE));
}

TEST_F(FontDrawTest, InkStartsAtThePenAndOnlyGlyphPixelsChange) {
    ASSERT_EQ(font.CreateDrawObjects(), S_OK);
    ASSERT_EQ(device->BeginScene(), S_OK);
    // A black target makes any non-zero colour count as ink. The pixel helper masks off the alpha
    // byte, which the clear sets to FF.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // "I" is a plain stem: its ink starts at the pen column plus the face's left side
    // bearing (a pixel at this size); the cell margin before the pen stays untouched.
    EXPECT_EQ(font.DrawText(40, 0, 0xFFFF8040, "I  I", 0), S_OK);
    device->EndScene();

    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), S_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(backBuffer->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
    auto pixel = [&](int x, int y) {
        return reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x] & 0xFFFFFF;
    };
    int firstInk = -1, lastInk = -1, fullInk = 0;
    // Columns form the outer loop, so the first ink found is the leftmost column and the last one
    // the rightmost, whatever the row.
    for (int x = 0; x < TARGET_WIDTH; ++x)
        for (int y = 0; y < 64; ++y) {
            const DWORD p = pixel(x, y);
            if (p == 0) continue;
            if (firstInk < 0) firstInk = x;
            lastInk = x;
            // Full coverage keeps the text colour unchanged, while partly covered edge pixels
            // blend with the black and come out darker.
            if (p == 0xFF8040) ++fullInk;
            EXPECT_LT(y, static_cast<int>(LineHeight())) << "ink below the line at " << x;
        }
    backBuffer->UnlockRect();
    // GetBackBuffer added a reference, which is given back here after the unlock.
    backBuffer->Release();
    EXPECT_GE(firstInk, 40);
    EXPECT_LE(firstInk, 41);
    // The second "I" starts two spaces and one "I" further along.
    EXPECT_NEAR(lastInk, 40 + Advance('I') + 2 * Advance(' ') + Advance('I') - 1, 1.0);
    EXPECT_GT(fullInk, 0);
}

TEST_F(FontDrawTest, LongTextIsDrawnInBatchesWithoutLosingGlyphs) {
    ASSERT_EQ(font.CreateDrawObjects(), S_OK);
    // 50 glyphs fill one batch exactly; 51 need a second, 100 two full ones, 101 a third.
    for (int count : {50, 51, 100, 101}) {
        SCOPED_TRACE(count);
        ASSERT_EQ(device->BeginScene(), S_OK);
        // Clearing on each pass keeps the ink of a shorter text from standing in for glyphs
        // missing from a longer one.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        const std::string text(static_cast<size_t>(count), '.');
        EXPECT_EQ(font.DrawText(0, 0, 0xFFFFFFFF, text.c_str(), 0), S_OK);
        device->EndScene();

        IDirect3DSurface9* backBuffer = nullptr;
        ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), S_OK);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(backBuffer->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
        // Each glyph's span of columns holds ink.
        const float advance = Advance('.');
        int glyphsWithInk = 0;
        for (int glyph = 0; glyph < count; ++glyph) {
            // Both ends are cut to whole columns, so one glyph's end is the next one's start and
            // no column is skipped or shared. With an advance of 3.5, glyph 1 covers columns 3 to
            // 6.
            const int from = static_cast<int>(glyph * advance), to = static_cast<int>((glyph + 1) * advance);
            bool ink = false;
            for (int y = 0; y < 64 && !ink; ++y) {
                const DWORD* row = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
                for (int x = from; x < to && x < TARGET_WIDTH && !ink; ++x) ink = (row[x] & 0xFFFFFF) != 0;
            }
            glyphsWithInk += ink;
        }
        backBuffer->UnlockRect();
        backBuffer->Release();
        // The whole text must fit the target, or glyphs beyond the right edge would be counted as
        // lost. For 101 glyphs the advance must stay below about 10.1 pixels.
        ASSERT_LT(count * advance, TARGET_WIDTH);
        EXPECT_EQ(glyphsWithInk, count);
    }
}

TEST_F(FontDrawTest, MeasuresTheWidestRowAndEveryLine) {
    SIZE extent = {-1, -1};
    EXPECT_EQ(font.MeasureText(nullptr, &extent), E_FAIL);
    EXPECT_EQ(font.MeasureText("A", nullptr), E_FAIL);
    // The refused calls above must leave the caller's extent as it was.
    EXPECT_EQ(extent.cx, -1);

    const LONG line = static_cast<LONG>(LineHeight());
    EXPECT_EQ(font.MeasureText("", &extent), S_OK);
    EXPECT_EQ(extent.cx, 0);
    // Height is one line plus one for each newline, so empty text is still one line high and a
    // lone newline makes two.
    EXPECT_EQ(extent.cy, line);
    EXPECT_EQ(font.MeasureText("\n", &extent), S_OK);
    EXPECT_EQ(extent.cx, 0);
    EXPECT_EQ(extent.cy, 2 * line);
    EXPECT_EQ(font.MeasureText("AB\nC", &extent), S_OK);
    // The width is that of the widest row, here "AB", and not the sum of the rows. The advances
    // are added before the cut to a whole number, since cutting each one first could lose a pixel.
    EXPECT_EQ(extent.cx, static_cast<LONG>(Advance('A') + Advance('B')));
    EXPECT_EQ(extent.cy, 2 * line);
    // Bytes without a glyph add nothing.
    EXPECT_EQ(font.MeasureText("A\x01\x7f\xff", &extent), S_OK);
    // Of the bytes after the A, 1 lies below the space and 127 just past the last glyph, while FF
    // is negative where char is signed; none of them may widen the row.
    EXPECT_EQ(extent.cx, static_cast<LONG>(Advance('A')));
}

}  // namespace
