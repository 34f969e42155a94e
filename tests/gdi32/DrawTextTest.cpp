// DrawTextA: centring, alignment, DT_CALCRECT, '&' mnemonics, line breaks, tabs and clipping.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "gdi32/DibCanvas.h"

namespace {

// Checks where DrawTextA puts text, what it measures and what it returns, by comparing drawn
// pixels with sizes that GDI reports for the same font. Canvases are cleared to this colour, and
// the bounding box of pixels that differ from it shows what was drawn. With the default opaque
// mode that box is the whole text cell, background included, so it can be matched exactly against
// text extents and font height. A canvas must be cleared again before each new measurement.
const uint32_t BG = 0x00406080u;

TEST(DrawText, CentredSingleLineSitsInTheMiddleOfTheRectangleInTheDefaultFont) {
    // The loading notice: default font and colours (black on opaque white) in a 1020 x 180 client.
    DibCanvas c(1020, 180);
    c.Clear(BG);
    const char* notice = "Loading... Please wait";
    RECT client{0, 0, 1020, 180};
    const int height = DrawTextA(c.dc, notice, -1, &client, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(c.dc, &tm));
    SIZE size{};
    GetTextExtentPoint32A(c.dc, notice, 22, &size);
    // The spare height is split evenly. With a 16-pixel font the top would be (180 - 16) / 2 = 82
    // and the returned offset 98.
    const int top = (180 - tm.tmHeight) / 2;
    EXPECT_EQ(height, top + tm.tmHeight);  // offset from the top to the text's bottom

    const RECT cell = c.InkBox(BG);
    EXPECT_EQ(cell.left, (1020 - size.cx) / 2);
    EXPECT_EQ(cell.right - cell.left, size.cx);
    EXPECT_EQ(cell.top, top);
    EXPECT_EQ(cell.bottom - cell.top, tm.tmHeight);
    EXPECT_EQ(c.At(cell.left, cell.top), 0x00FFFFFFu);  // opaque white background

    // The dark ink itself is centred horizontally within a few pixels.
    long sumX = 0, count = 0;
    for (int y = cell.top; y < cell.bottom; ++y)
        for (int x = cell.left; x < cell.right; ++x)
            if ((c.At(x, y) & 0xFF) < 128) {
                sumX += x;
                ++count;
            }
    // Also keeps the division below from running on a zero count.
    ASSERT_GT(count, 50);
    // The middle of 1020 is 510. The tolerance is needed because letters spread their ink unevenly
    // within the cell.
    EXPECT_NEAR(static_cast<double>(sumX) / count, 510.0, 8.0);
}

TEST(DrawText, LeftAndRightAlignAgainstTheRectangleEdges) {
    DibCanvas c(100, 20);
    c.Use(MakeFont(-12, FW_NORMAL, ANTIALIASED_QUALITY));
    SIZE size{};
    GetTextExtentPoint32A(c.dc, "Edge", 4, &size);
    struct Case {
        UINT format;
        int left;
    };
    // The rectangle spans columns 10 to 90. A text 24 pixels wide would start at 10, 66 or 38 for
    // left, right and centre.
    for (const Case& k : {Case{DT_LEFT, 10}, Case{DT_RIGHT, 90 - size.cx}, Case{DT_CENTER, 10 + (80 - size.cx) / 2}}) {
        c.Clear(BG);
        RECT r{10, 0, 90, 20};
        EXPECT_GT(DrawTextA(c.dc, "Edge", 4, &r, k.format | DT_SINGLELINE), 0);
        const RECT cell = c.InkBox(BG);
        EXPECT_EQ(cell.left, k.left) << k.format;
        EXPECT_EQ(cell.right, k.left + size.cx) << k.format;
        EXPECT_EQ(cell.top, 0) << k.format;
    }
}

TEST(DrawText, CalcRectMeasuresWithoutDrawing) {
    DibCanvas c(200, 100);
    c.Clear(BG);
    c.Use(MakeFont(-12, FW_NORMAL, ANTIALIASED_QUALITY));
    TEXTMETRICA tm{};
    GetTextMetricsA(c.dc, &tm);
    SIZE file{}, amp{}, a{}, b{};
    GetTextExtentPoint32A(c.dc, "File", 4, &file);
    // The extent function gives '&' no special meaning, so this is the width with the sign shown.
    GetTextExtentPoint32A(c.dc, "&File", 5, &amp);
    GetTextExtentPoint32A(c.dc, "a", 1, &a);
    GetTextExtentPoint32A(c.dc, "b", 1, &b);

    struct Case {
        const char* text;
        UINT format;
        LONG width;
        int lines;
    };
    const Case cases[] = {
        {"&File", DT_SINGLELINE, file.cx, 1},                       // the prefix is not shown
        {"&File", DT_SINGLELINE | DT_NOPREFIX, amp.cx, 1},
        {"&&File", DT_SINGLELINE, amp.cx, 1},                       // "&&" shows one '&'
        {"File\nFile", 0, file.cx, 2},
        {"File\r\nFile\nFile", 0, file.cx, 3},
        {"File File File", DT_WORDBREAK, file.cx, 3},               // wraps in a box one word wide
        {"a\tb", DT_SINGLELINE | DT_EXPANDTABS, 8 * tm.tmAveCharWidth + b.cx, 1},
    };
    for (const Case& k : cases) {
        // The box begins with no height and is one word plus 2 pixels wide, which forces the
        // word-break case to wrap after each word. The call has to work out the right and bottom
        // edges itself.
        RECT r{5, 7, 5 + file.cx + 2, 7};
        const int h = DrawTextA(c.dc, k.text, -1, &r, k.format | DT_CALCRECT);
        EXPECT_EQ(h, k.lines * tm.tmHeight) << k.text;
        EXPECT_EQ(r.left, 5) << k.text;
        EXPECT_EQ(r.top, 7) << k.text;
        // The width must match the text and not the box, which starts 2 pixels wider than "File".
        EXPECT_EQ(r.right - r.left, k.width) << k.text;
        EXPECT_EQ(r.bottom - r.top, k.lines * tm.tmHeight) << k.text;
    }
    // InkBox leaves its right edge at zero when no pixel differs from the background.
    EXPECT_EQ(c.InkBox(BG).right, 0);  // nothing drawn
}

TEST(DrawText, MnemonicPrefixUnderlinesItsCharacterBelowTheBaseline) {
    DibCanvas plain(60, 24), marked(60, 24);
    for (DibCanvas* c : {&plain, &marked}) {
        c->Clear(BG);
        c->Use(MakeFont(-16, FW_NORMAL, ANTIALIASED_QUALITY));
        SetBkMode(c->dc, TRANSPARENT);
    }
    RECT r{0, 0, 60, 24};
    DrawTextA(plain.dc, "Exit", -1, &r, DT_SINGLELINE);
    DrawTextA(marked.dc, "E&xit", -1, &r, DT_SINGLELINE);
    TEXTMETRICA tm{};
    GetTextMetricsA(marked.dc, &tm);
    SIZE e{}, x{};
    GetTextExtentPoint32A(marked.dc, "E", 1, &e);
    GetTextExtentPoint32A(marked.dc, "x", 1, &x);
    // The two differ exactly in a bar under the 'x', between the baseline and the cell bottom.
    RECT diff{60, 24, 0, 0};
    // The box starts inside out, with its left and top at the far edges, so the first differing
    // pixel sets all four sides.
    for (int py = 0; py < 24; ++py)
        for (int px = 0; px < 60; ++px)
            if (plain.At(px, py) != marked.At(px, py)) {
                diff.left = std::min<LONG>(diff.left, px);
                diff.right = std::max<LONG>(diff.right, px + 1);
                diff.top = std::min<LONG>(diff.top, py);
                diff.bottom = std::max<LONG>(diff.bottom, py + 1);
            }
    EXPECT_EQ(diff.left, e.cx);
    // The bar covers the full advance of the 'x', starting where the 'E' ends.
    EXPECT_EQ(diff.right, e.cx + x.cx);
    // The text starts at row 0, so the ascent is also the row of the baseline.
    EXPECT_GE(diff.top, tm.tmAscent);
    EXPECT_LE(diff.bottom, tm.tmHeight);
}

TEST(DrawText, ClipsToTheRectangleUnlessAskedNotTo) {
    DibCanvas c(80, 30);
    c.Use(MakeFont(-20, FW_BOLD, ANTIALIASED_QUALITY));
    // At 20 x 8 pixels the box is too small for this text in both directions, so clipping shows on
    // the right and at the bottom.
    RECT r{10, 10, 30, 18};
    c.Clear(BG);
    DrawTextA(c.dc, "WWWW", -1, &r, DT_SINGLELINE);
    RECT ink = c.InkBox(BG);
    EXPECT_EQ(ink.left, 10);
    EXPECT_EQ(ink.top, 10);
    EXPECT_EQ(ink.right, 30);
    EXPECT_EQ(ink.bottom, 18);
    c.Clear(BG);
    DrawTextA(c.dc, "WWWW", -1, &r, DT_SINGLELINE | DT_NOCLIP);
    ink = c.InkBox(BG);
    // The text still starts at the box's top-left corner, so only the right and bottom edges can
    // show the overflow.
    EXPECT_GT(ink.right, 30);
    EXPECT_GT(ink.bottom, 18);
}

TEST(DrawText, BadArgumentsReturnZero) {
    DibCanvas c(8, 8);
    RECT r{0, 0, 8, 8};
    EXPECT_EQ(DrawTextA(nullptr, "A", -1, &r, DT_SINGLELINE), 0);
    EXPECT_EQ(DrawTextA(c.dc, "A", -1, nullptr, DT_SINGLELINE), 0);
    // An unknown handle is treated like a null one and returns zero.
    EXPECT_EQ(DrawTextA(reinterpret_cast<HDC>(0x4242), "A", -1, &r, 0), 0);
}

}  // namespace
