// ExtTextOutA and TextOutA: opaque rectangles, background modes, alignment, clipping and
// the blend of glyph coverage with the text colour.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>

#include "gdi32/DibCanvas.h"

namespace {

const uint32_t BG = 0x00406080u;

TEST(ExtTextOut, OpaqueFillsTheRectangleExactlyWithTheBackgroundColour) {
    DibCanvas c(30, 16);
    c.Clear(BG);
    SetBkColor(c.dc, RGB(0x11, 0x22, 0x33));
    SetBkMode(c.dc, TRANSPARENT);  // ETO_OPAQUE fills whatever the background mode
    RECT r{3, 2, 20, 9};
    ASSERT_TRUE(ExtTextOutA(c.dc, 0, 0, ETO_OPAQUE, &r, "", 0, nullptr));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool inside = x >= 3 && x < 20 && y >= 2 && y < 9;
            EXPECT_EQ(c.At(x, y), inside ? 0x00112233u : BG) << x << "," << y;
        }
}

TEST(ExtTextOut, ClippedTextStaysInsideTheRectangle) {
    DibCanvas c(60, 30);
    c.Clear(BG);
    c.Use(MakeFont(-24, FW_BOLD, ANTIALIASED_QUALITY));
    SetBkMode(c.dc, TRANSPARENT);
    SetTextColor(c.dc, RGB(255, 255, 255));
    RECT r{5, 5, 20, 15};
    ASSERT_TRUE(ExtTextOutA(c.dc, 2, 2, ETO_CLIPPED, &r, "WWW", 3, nullptr));
    const RECT ink = c.InkBox(BG);
    EXPECT_GE(ink.left, 5);
    EXPECT_GE(ink.top, 5);
    EXPECT_LE(ink.right, 20);
    EXPECT_LE(ink.bottom, 15);
    EXPECT_LT(ink.left, ink.right);  // something was drawn
}

TEST(ExtTextOut, GlyphCoverageBlendsTheTextColourOverTheDestination) {
    // White on black gives the coverage c of each pixel; the same text in a colour over a
    // grey background must then be dst * (1 - c) + text * c in every channel.
    DibCanvas mask(48, 20), coloured(48, 20);
    for (DibCanvas* c : {&mask, &coloured}) {
        c->Use(MakeFont(-16, FW_BOLD, ANTIALIASED_QUALITY));
        SetBkMode(c->dc, TRANSPARENT);
    }
    mask.Clear(0);
    SetTextColor(mask.dc, RGB(255, 255, 255));
    coloured.Clear(0x00141E28u);  // r 0x14, g 0x1E, b 0x28
    SetTextColor(coloured.dc, RGB(200, 100, 50));
    ASSERT_TRUE(TextOutA(mask.dc, 1, 1, "Sag", 3));
    ASSERT_TRUE(TextOutA(coloured.dc, 1, 1, "Sag", 3));
    const unsigned dst[3] = {0x28, 0x1E, 0x14}, text[3] = {50, 100, 200};  // b, g, r
    int partial = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 48; ++x) {
            const unsigned cov = mask.At(x, y) & 0xFF;
            partial += cov > 0 && cov < 255;
            const uint32_t p = coloured.At(x, y);
            for (int ch = 0; ch < 3; ++ch) {
                const int expected = static_cast<int>((dst[ch] * (255 - cov) + text[ch] * cov + 127) / 255);
                EXPECT_LE(std::abs(static_cast<int>((p >> (8 * ch)) & 0xFF) - expected), 1) << x << "," << y;
            }
            if (cov > 0) {
                EXPECT_EQ(p >> 24, 0u);
            }
        }
    EXPECT_GT(partial, 0);
}

TEST(ExtTextOut, AlignmentPlacesTheTextCellAroundTheReferencePoint) {
    DibCanvas c(120, 80);
    c.Use(MakeFont(-16, FW_NORMAL, ANTIALIASED_QUALITY));
    SetBkMode(c.dc, OPAQUE);
    SetBkColor(c.dc, RGB(0, 0, 0xFF));
    SetTextColor(c.dc, RGB(0, 0, 0xFF));  // ink and background alike: the cell is one box
    TEXTMETRICA tm{};
    GetTextMetricsA(c.dc, &tm);
    SIZE size{};
    GetTextExtentPoint32A(c.dc, "Hxy", 3, &size);
    struct Case {
        UINT align;
        int dx, dy;  // cell's left-top relative to the reference point
    };
    const Case cases[] = {
        {TA_LEFT | TA_TOP, 0, 0},
        {TA_CENTER | TA_TOP, -size.cx / 2, 0},
        {TA_RIGHT | TA_TOP, -size.cx, 0},
        {TA_LEFT | TA_BASELINE, 0, -tm.tmAscent},
        {TA_RIGHT | TA_BOTTOM, -size.cx, -tm.tmHeight},
    };
    for (const Case& k : cases) {
        c.Clear(BG);
        SetTextAlign(c.dc, k.align);
        ASSERT_TRUE(ExtTextOutA(c.dc, 60, 40, 0, nullptr, "Hxy", 3, nullptr));
        const RECT box = c.InkBox(BG);
        EXPECT_EQ(box.left, 60 + k.dx) << k.align;
        EXPECT_EQ(box.top, 40 + k.dy) << k.align;
        EXPECT_EQ(box.right - box.left, size.cx) << k.align;
        EXPECT_EQ(box.bottom - box.top, tm.tmHeight) << k.align;
    }
}

TEST(ExtTextOut, TransparentModeChangesOnlyInkAndUpdateCpAdvances) {
    DibCanvas c(80, 24);
    c.Clear(BG);
    c.Use(MakeFont(-16, FW_NORMAL, ANTIALIASED_QUALITY));
    SetBkMode(c.dc, TRANSPARENT);
    SetTextColor(c.dc, RGB(255, 255, 255));
    ASSERT_TRUE(TextOutA(c.dc, 0, 0, "--", 2));
    // A hyphen's ink is a short bar: its top and bottom rows of the cell stay untouched.
    for (int x = 0; x < 80; ++x) {
        EXPECT_EQ(c.At(x, 0), BG);
        EXPECT_EQ(c.At(x, 23), BG);
    }

    SIZE dash{};
    GetTextExtentPoint32A(c.dc, "-", 1, &dash);
    SetTextAlign(c.dc, TA_UPDATECP);
    MoveToEx(c.dc, 5, 0, nullptr);
    ASSERT_TRUE(TextOutA(c.dc, 70, 70, "-", 1));  // x and y are ignored
    POINT cp{};
    MoveToEx(c.dc, 0, 0, &cp);
    EXPECT_EQ(cp.x, 5 + dash.cx);
    EXPECT_EQ(cp.y, 0);
}

TEST(ExtTextOut, BadArgumentsFail) {
    DibCanvas c(8, 8);
    EXPECT_FALSE(ExtTextOutA(nullptr, 0, 0, 0, nullptr, "A", 1, nullptr));
    EXPECT_FALSE(ExtTextOutA(c.dc, 0, 0, 0, nullptr, nullptr, 1, nullptr));
    EXPECT_FALSE(TextOutA(c.dc, 0, 0, "A", -1));
    EXPECT_TRUE(TextOutA(c.dc, -1000, -1000, "A", 1));  // far outside: clipped away, no harm
}

}  // namespace
