// Shapes and pixel transfers: FillRect, Rectangle, LineTo, and BitBlt/StretchBlt/PatBlt
// with their raster operations and monochrome/colour conversions.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "gdi32/DibCanvas.h"

namespace {

const uint32_t BG = 0x00123456u;

// The canvas as text, one character per pixel from a legend of pixel values.
std::string Picture(const DibCanvas& c, uint32_t ink, char inkChar = '#') {
    std::string s;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) s += c.At(x, y) == ink ? inkChar : c.At(x, y) == BG ? '.' : '?';
        s += '\n';
    }
    return s;
}

TEST(FillRect, CoversLeftAndTopButNotRightAndBottom) {
    DibCanvas c(6, 4);
    c.Clear(BG);
    HBRUSH brush = CreateSolidBrush(RGB(0xFF, 0x80, 0x00));
    RECT r{1, 1, 4, 3};
    EXPECT_NE(FillRect(c.dc, &r, brush), 0);
    EXPECT_EQ(Picture(c, 0x00FF8000u),
              "......\n"
              ".###..\n"
              ".###..\n"
              "......\n");
    RECT all{0, 0, 6, 4};
    EXPECT_NE(FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 0);  // paints nothing
    EXPECT_EQ(c.At(0, 0), BG);
    EXPECT_EQ(FillRect(c.dc, &all, reinterpret_cast<HBRUSH>(0x4242)), 0);
    EXPECT_EQ(FillRect(c.dc, nullptr, brush), 0);
    EXPECT_EQ(FillRect(nullptr, &all, brush), 0);
    DeleteObject(brush);
}

TEST(Rectangle, OutlinesWithThePenAndFillsWithTheBrush) {
    DibCanvas c(6, 5);
    c.Clear(BG);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ oldPen = SelectObject(c.dc, pen);
    HGDIOBJ oldBrush = SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    EXPECT_TRUE(Rectangle(c.dc, 0, 0, 5, 4));
    std::string picture;
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) picture += c.At(x, y) == 0xFFFFFFu ? '#' : c.At(x, y) == 0 ? 'o' : '.';
        picture += '\n';
    }
    EXPECT_EQ(picture,
              "#####.\n"
              "#ooo#.\n"
              "#ooo#.\n"
              "#####.\n"
              "......\n");
    SelectObject(c.dc, oldPen);
    SelectObject(c.dc, oldBrush);
    DeleteObject(pen);
}

TEST(LineTo, DrawsFromTheCurrentPositionUpToButNotIncludingTheEnd) {
    DibCanvas c(5, 5);
    c.Clear(BG);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(c.dc, pen);
    POINT previous{};
    EXPECT_TRUE(MoveToEx(c.dc, 0, 0, &previous));
    EXPECT_TRUE(LineTo(c.dc, 4, 4));
    EXPECT_TRUE(LineTo(c.dc, 4, 0));
    EXPECT_EQ(Picture(c, 0),
              "#....\n"
              ".#..#\n"
              "..#.#\n"
              "...##\n"
              "....#\n");
    SelectObject(c.dc, old);
    DeleteObject(pen);
}

TEST(BitBlt, MonochromeMasksDrawAnIconThroughAndAndXor) {
    // AND mask 1100 / XOR mask 0101 over a 4 x 1 colour destination, as an icon is drawn.
    DibCanvas c(4, 1);
    c.Clear(BG);
    const uint8_t andRow[2] = {0xC0, 0x00}, xorRow[2] = {0x50, 0x00};
    HBITMAP andMask = CreateBitmap(4, 1, 1, 1, andRow), xorMask = CreateBitmap(4, 1, 1, 1, xorRow);
    HDC masks = CreateCompatibleDC(nullptr);
    // Mono to colour: 0 bits take the text colour, 1 bits the background colour.
    SetTextColor(c.dc, RGB(0, 0, 0));
    SetBkColor(c.dc, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(masks, andMask);
    ASSERT_TRUE(BitBlt(c.dc, 0, 0, 4, 1, masks, 0, 0, SRCAND));
    SelectObject(masks, xorMask);
    ASSERT_TRUE(BitBlt(c.dc, 0, 0, 4, 1, masks, 0, 0, SRCINVERT));
    EXPECT_EQ(c.At(0, 0), BG);                 // AND 1, XOR 0: unchanged
    EXPECT_EQ(c.At(1, 0), BG ^ 0x00FFFFFFu);   // AND 1, XOR 1: inverted
    EXPECT_EQ(c.At(2, 0), 0u);                 // AND 0, XOR 0: black
    EXPECT_EQ(c.At(3, 0), 0x00FFFFFFu);        // AND 0, XOR 1: white

    // Colour to mono: pixels of the source's background colour become 1, others 0.
    HBITMAP mono = CreateBitmap(4, 1, 1, 1, nullptr);
    SelectObject(masks, mono);
    SetBkColor(c.dc, RGB(0, 0, 0));
    ASSERT_TRUE(BitBlt(masks, 0, 0, 4, 1, c.dc, 0, 0, SRCCOPY));
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    uint32_t back[4] = {};
    ASSERT_EQ(GetDIBits(masks, mono, 0, 1, back, &info, DIB_RGB_COLORS), 1);
    EXPECT_EQ(back[0], 0u);
    EXPECT_EQ(back[2], 0x00FFFFFFu);
    SelectObject(masks, old);
    DeleteDC(masks);
    for (HBITMAP b : {andMask, xorMask, mono}) EXPECT_TRUE(DeleteObject(b));
}

TEST(BitBlt, CopiesStretchesAndFillsWithPatterns) {
    DibCanvas src(2, 2), dst(6, 4);
    src.bits[0] = 0x00000001;
    src.bits[1] = 0x00000002;
    src.bits[2] = 0x00000003;
    src.bits[3] = 0x00000004;
    dst.Clear(BG);
    ASSERT_TRUE(BitBlt(dst.dc, 1, 1, 2, 2, src.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(dst.At(1, 1), 1u);
    EXPECT_EQ(dst.At(2, 2), 4u);
    EXPECT_EQ(dst.At(0, 0), BG);
    // A 2x stretch repeats each source pixel in a 2 x 2 block.
    ASSERT_TRUE(StretchBlt(dst.dc, 2, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(dst.At(2, 0), 1u);
    EXPECT_EQ(dst.At(3, 1), 1u);
    EXPECT_EQ(dst.At(4, 1), 2u);
    EXPECT_EQ(dst.At(5, 3), 4u);
    // Patterns come from the selected brush; BLACKNESS/WHITENESS need neither.
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0xFF));
    HGDIOBJ old = SelectObject(dst.dc, brush);
    ASSERT_TRUE(PatBlt(dst.dc, 0, 0, 1, 4, PATCOPY));
    EXPECT_EQ(dst.At(0, 3), 0x000000FFu);
    ASSERT_TRUE(PatBlt(dst.dc, 0, 0, 1, 1, DSTINVERT));
    EXPECT_EQ(dst.At(0, 0), 0x00FFFF00u);
    ASSERT_TRUE(PatBlt(dst.dc, 0, 1, 1, 1, WHITENESS));
    EXPECT_EQ(dst.At(0, 1), 0x00FFFFFFu);
    EXPECT_FALSE(PatBlt(dst.dc, 0, 0, 1, 1, SRCCOPY));              // needs a source
    EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
    SelectObject(dst.dc, old);
    DeleteObject(brush);
}

}  // namespace
