// DIB sections, monochrome bitmaps, GetObject(BITMAP) and the GetDIBits/SetDIBits transfers.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "gdi32/DibCanvas.h"

namespace {

// Checks how bitmaps are created, described and copied to and from 32-bit pixel arrays. The header
// built here serves most transfers: a positive height means bottom-up rows, a negative one
// top-down rows, and the tests convert between image rows and memory rows accordingly. Many
// transfers start from one small monochrome pattern whose white pixels can be computed from their
// coordinates. Bitmaps that were selected into a DC must be released from it before they can be
// deleted, which fixes the order of the cleanup calls.
BITMAPINFO Info32(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// The parameter is true for a top-down canvas and false for a bottom-up one.
class DibOrientation : public ::testing::TestWithParam<bool> {};

TEST_P(DibOrientation, GdiDrawingIsReadableAsMemoryWithBlueInTheLowByte) {
    DibCanvas canvas(6, 5, GetParam());
    canvas.Clear(0xFF000000u);  // GDI clears the top byte of what it draws
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // Right and bottom edges are exclusive, so this covers rows 0 and 1. Pixel (5, 1) is the last
    // one filled and (0, 2) lies just below.
    RECT topRows{0, 0, 6, 2};
    ASSERT_TRUE(FillRect(canvas.dc, &topRows, red));
    ASSERT_EQ(SetPixel(canvas.dc, 1, 3, RGB(0, 0, 255)), RGB(0, 0, 255));
    // Three different components expose a swapped byte order. RGB() keeps red in the low byte,
    // giving 0x00563412, while the DIB word for the same colour is 0x00123456.
    ASSERT_EQ(SetPixel(canvas.dc, 2, 4, RGB(0x12, 0x34, 0x56)), RGB(0x12, 0x34, 0x56));
    DeleteObject(red);

    // Memory row 0 is the top row of a top-down DIB and the bottom row of a bottom-up one.
    const int topMemoryRow = GetParam() ? 0 : 4;
    // Indexes the memory directly, so the row order is checked without relying on the conversion
    // in At. For a bottom-up canvas the index is 4 * 6 = 24.
    EXPECT_EQ(canvas.bits[topMemoryRow * 6 + 0], 0x00FF0000u);
    EXPECT_EQ(canvas.At(5, 1), 0x00FF0000u);
    EXPECT_EQ(canvas.At(1, 3), 0x000000FFu);
    EXPECT_EQ(canvas.At(2, 4), 0x00123456u);
    EXPECT_EQ(canvas.At(0, 2), 0xFF000000u);  // untouched
    EXPECT_EQ(GetPixel(canvas.dc, 1, 3), RGB(0, 0, 255));
}

INSTANTIATE_TEST_SUITE_P(TopDownAndBottomUp, DibOrientation, ::testing::Bool());

TEST(Bitmaps, GetObjectDescribesEachKindOfBitmap) {
    void* bits = nullptr;
    BITMAPINFO info = Info32(7, 3);  // bottom-up
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(section, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmType, 0);
    EXPECT_EQ(bm.bmWidth, 7);
    EXPECT_EQ(bm.bmHeight, 3);
    // Seven pixels of 4 bytes make 28 bytes a row, and three such rows give the image size of 84
    // checked below.
    EXPECT_EQ(bm.bmWidthBytes, 28);
    EXPECT_EQ(bm.bmPlanes, 1);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmBits, bits);
    DIBSECTION ds{};
    // The buffer size selects the structure: the same handle fills a plain BITMAP or the larger
    // DIBSECTION.
    ASSERT_EQ(GetObjectA(section, sizeof ds, &ds), static_cast<int>(sizeof ds));
    EXPECT_EQ(ds.dsBmih.biHeight, 3);
    EXPECT_EQ(ds.dsBmih.biSizeImage, 84u);

    HBITMAP mono = CreateBitmap(17, 4, 1, 1, nullptr);
    ASSERT_EQ(GetObjectA(mono, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 17);
    EXPECT_EQ(bm.bmHeight, 4);
    // Seventeen bits need 3 bytes, which round up to 4.
    EXPECT_EQ(bm.bmWidthBytes, 4);  // rows are WORD-aligned
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_EQ(bm.bmBits, nullptr);
    EXPECT_EQ(GetObjectA(mono, 4, &bm), 0);  // buffer too small
    // A null buffer asks only for the size that a later call has to provide.
    EXPECT_EQ(GetObjectA(mono, 0, nullptr), static_cast<int>(sizeof(BITMAP)));

    // A fresh memory DC holds a monochrome bitmap, so compatible bitmaps are monochrome too.
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP compatible = CreateCompatibleBitmap(memory, 5, 5);
    ASSERT_EQ(GetObjectA(compatible, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 1);
    // Compatible bitmaps take the depth of the bitmap selected at that moment, so the same call
    // now gives 32 bits per pixel.
    SelectObject(memory, section);
    HBITMAP colour = CreateCompatibleBitmap(memory, 5, 5);
    ASSERT_EQ(GetObjectA(colour, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmWidthBytes, 20);
    // The DC goes first because the section is still selected into it, and a selected bitmap
    // cannot be deleted.
    DeleteDC(memory);
    for (HBITMAP b : {section, mono, compatible, colour}) EXPECT_TRUE(DeleteObject(b));
}

// A 16 x 4 monochrome bitmap whose rows are 0xF000, 0x0F00, 0x00F0, 0x000F (top first).
HBITMAP Staircase() {
    // Each pair of bytes is one 16-pixel row, already WORD-aligned, and the highest bit is the
    // leftmost pixel. 0x0F, 0x00 therefore sets columns 4 to 7 of row 1.
    const uint8_t rows[] = {0xF0, 0x00, 0x0F, 0x00, 0x00, 0xF0, 0x00, 0x0F};
    return CreateBitmap(16, 4, 1, 1, rows);
}

// Coordinates count from the top left. Column 9 gives 9 / 4 = 2, so it is white in row 2 only.
bool StaircaseWhite(int x, int y) { return x / 4 == y; }

TEST(GetDIBits, MonochromeBitsBecomeBlackAndWhitePixelsInTheDestinationRowOrder) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = Staircase();
    for (bool topDown : {true, false}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        BITMAPINFO info = Info32(16, topDown ? -4 : 4);
        // The filler is neither black nor white, so a pixel that the call leaves unwritten fails
        // the comparison.
        std::vector<uint32_t> pixels(16 * 4, 0xDEADBEEF);
        ASSERT_EQ(GetDIBits(dc, bitmap, 0, 4, pixels.data(), &info, DIB_RGB_COLORS), 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x) {
                // With four bottom-up rows, image row 0 lands in memory row 3.
                const int memoryRow = topDown ? y : 3 - y;
                EXPECT_EQ(pixels[memoryRow * 16 + x], StaircaseWhite(x, y) ? 0x00FFFFFFu : 0u) << x << "," << y;
            }
    }
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST(GetDIBits, ScanLineRangeOfABottomUpDestinationCountsFromTheBottom) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = Staircase();
    BITMAPINFO info = Info32(16, 4);
    // Room for two rows only: the buffer holds the requested lines, while the header still
    // describes all four.
    std::vector<uint32_t> pixels(16 * 2, 0xDEADBEEF);
    // Scan lines 1 and 2 counted from the bottom are image rows 2 and 1.
    ASSERT_EQ(GetDIBits(dc, bitmap, 1, 2, pixels.data(), &info, DIB_RGB_COLORS), 2);
    // The first requested line goes to the start of the buffer, not to the place it would have in
    // a full image.
    EXPECT_EQ(pixels[0 * 16 + 8], 0x00FFFFFFu);  // row 2: columns 8..11 white
    EXPECT_EQ(pixels[0 * 16 + 4], 0u);
    EXPECT_EQ(pixels[1 * 16 + 4], 0x00FFFFFFu);  // row 1: columns 4..7 white
    // Asking past the end copies only what exists.
    EXPECT_EQ(GetDIBits(dc, bitmap, 3, 10, pixels.data(), &info, DIB_RGB_COLORS), 1);
    // A start equal to the height leaves nothing to copy.
    EXPECT_EQ(GetDIBits(dc, bitmap, 4, 1, pixels.data(), &info, DIB_RGB_COLORS), 0);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST(GetDIBits, ReadsABitmapWhileItIsSelectedIntoTheDc) {
    // The cursor code selects the mask into its memory DC before reading it.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = Staircase();
    HGDIOBJ old = SelectObject(dc, bitmap);
    ASSERT_NE(old, nullptr);
    BITMAPINFO info = Info32(16, 4);
    std::vector<uint32_t> pixels(16 * 4);
    EXPECT_EQ(GetDIBits(dc, bitmap, 0, 4, pixels.data(), &info, DIB_RGB_COLORS), 4);
    EXPECT_EQ(pixels[3 * 16 + 0], 0x00FFFFFFu);  // image row 0 is the last memory row
    // The old bitmap has to go back first, since DeleteObject refuses one that is still selected.
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(bitmap));
    DeleteDC(dc);
}

TEST(GetDIBits, NullBitsDescribeTheBitmap) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = Staircase();
    BITMAPINFO info{};
    // The bit count stays zero, which asks for the header fields alone. A monochrome colour table
    // has two entries, and BITMAPINFO has room for one.
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    EXPECT_NE(GetDIBits(dc, bitmap, 0, 0, nullptr, &info, DIB_RGB_COLORS), 0);
    EXPECT_EQ(info.bmiHeader.biWidth, 16);
    EXPECT_EQ(info.bmiHeader.biHeight, 4);
    EXPECT_EQ(info.bmiHeader.biPlanes, 1);
    EXPECT_EQ(info.bmiHeader.biBitCount, 1);
    // The row size here differs from GetObject's: 16 pixels take 2 bytes, which DIB rows pad to 4.
    EXPECT_EQ(info.bmiHeader.biSizeImage, 16u);  // 4 rows of 4 bytes (DWORD-aligned)
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST(SetDIBits, PixelsRoundTripThroughAColourBitmapAndThresholdIntoAMonochromeOne) {
    DibCanvas canvas(3, 2);
    // The canvas has a 32-bit section selected, so this bitmap is 32-bit as well and can hold the
    // source colours exactly.
    HBITMAP colour = CreateCompatibleBitmap(canvas.dc, 3, 2);
    HBITMAP mono = CreateBitmap(3, 2, 1, 1, nullptr);
    const uint32_t source[6] = {0x00102030, 0x00FFFFFF, 0x00808080, 0x007F7F7F, 0x00000000, 0x00C0C0C0};
    // The negative height makes array order equal image order, so all the arrays here can be
    // compared index by index.
    BITMAPINFO info = Info32(3, -2);
    ASSERT_EQ(SetDIBits(canvas.dc, colour, 0, 2, source, &info, DIB_RGB_COLORS), 2);
    ASSERT_EQ(SetDIBits(canvas.dc, mono, 0, 2, source, &info, DIB_RGB_COLORS), 2);
    uint32_t back[6] = {};
    ASSERT_EQ(GetDIBits(canvas.dc, colour, 0, 2, back, &info, DIB_RGB_COLORS), 2);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(back[i], source[i]) << i;
    ASSERT_EQ(GetDIBits(canvas.dc, mono, 0, 2, back, &info, DIB_RGB_COLORS), 2);
    // The grey pair marks the threshold: 0x80 is 128 and turns white, 0x7F is 127 and turns black.
    const uint32_t expected[6] = {0, 0xFFFFFF, 0xFFFFFF, 0, 0, 0xFFFFFF};  // nearer of black and white
    for (int i = 0; i < 6; ++i) EXPECT_EQ(back[i], expected[i]) << i;
    DeleteObject(colour);
    DeleteObject(mono);
}

TEST(SetDIBits, MonochromeSourceTakesItsColourTable) {
    DibCanvas canvas(8, 1);
    HBITMAP colour = CreateCompatibleBitmap(canvas.dc, 8, 1);
    // BITMAPINFO declares one colour entry, but a 1-bit image needs two directly after its header,
    // so this structure supplies both and is cast for the call.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[2];
    } info{};
    info.header = {sizeof(BITMAPINFOHEADER), 8, 1, 1, 1, BI_RGB, 0, 0, 0, 0, 0};
    // RGBQUAD stores blue, green, red and a reserved byte, in that order.
    info.colors[0] = RGBQUAD{0, 0, 255, 0};  // red
    info.colors[1] = RGBQUAD{0, 255, 0, 0};  // green
    // One byte holds all eight pixels; the other three pad the row to a DWORD.
    const uint8_t row[4] = {0xA0, 0, 0, 0};  // 1 0 1 0 0 0 0 0
    ASSERT_EQ(SetDIBits(canvas.dc, colour, 0, 1, row, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 1);
    BITMAPINFO out = Info32(8, 1);
    uint32_t back[8] = {};
    ASSERT_EQ(GetDIBits(canvas.dc, colour, 0, 1, back, &out, DIB_RGB_COLORS), 1);
    // A set bit picks entry 1, green, and a clear bit entry 0, red. The first three bits 1 0 1
    // read back as green, red, green.
    EXPECT_EQ(back[0], 0x0000FF00u);
    EXPECT_EQ(back[1], 0x00FF0000u);
    EXPECT_EQ(back[2], 0x0000FF00u);
    EXPECT_EQ(back[7], 0x00FF0000u);
    DeleteObject(colour);
}

TEST(Bitmaps, BadArgumentsFailWithoutABitmap) {
    struct Case {
        const char* what;
        LONG width, height;
        WORD planes, bitCount;
        DWORD compression, size;
    };
    // The cases depart from a valid 4 x 4, 32-bit, uncompressed header in the respect they are
    // named for. The large one would need 40,000,000,000 bytes, more than 32 bits can count.
    const Case cases[] = {
        {"zero width", 0, 4, 1, 32, BI_RGB, 40},    {"zero height", 4, 0, 1, 32, BI_RGB, 40},
        {"negative width", -4, 4, 1, 32, BI_RGB, 40}, {"two planes", 4, 4, 2, 32, BI_RGB, 40},
        {"8 bits", 4, 4, 1, 8, BI_RGB, 40},         {"run-length", 4, 4, 1, 32, BI_RLE8, 40},
        {"core header", 4, 4, 1, 32, BI_RGB, 12},   {"too large", 100000, 100000, 1, 32, BI_RGB, 40},
        {"unknown header size", 4, 4, 1, 32, BI_RGB, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        BITMAPINFO info = Info32(c.width, c.height);
        info.bmiHeader.biPlanes = c.planes;
        info.bmiHeader.biBitCount = c.bitCount;
        info.bmiHeader.biCompression = c.compression;
        info.bmiHeader.biSize = c.size;
        // Starts as a non-null value, so the check below proves that a failing call resets the
        // pointer.
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr) << c.what;
        EXPECT_EQ(bits, nullptr) << c.what;
    }
    void* bits = nullptr;
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    BITMAPINFO info = Info32(4, 4);
    // A null DC is accepted elsewhere in this test file, but a handle that names no DC makes the
    // call fail.
    EXPECT_EQ(CreateDIBSection(reinterpret_cast<HDC>(0x1234), &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(CreateBitmap(-1, 4, 1, 1, nullptr), nullptr);
    EXPECT_EQ(CreateBitmap(4, 4, 1, 8, nullptr), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, 4, 4), nullptr);

    // The DC and bitmap are valid, so each call below fails because of the one argument it spoils.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = Staircase();
    uint32_t pixels[16 * 4];
    EXPECT_EQ(GetDIBits(nullptr, bitmap, 0, 4, pixels, &info, DIB_RGB_COLORS), 0);
    EXPECT_EQ(GetDIBits(dc, reinterpret_cast<HBITMAP>(0x1234), 0, 4, pixels, &info, DIB_RGB_COLORS), 0);
    EXPECT_EQ(GetDIBits(dc, bitmap, 0, 4, pixels, nullptr, DIB_RGB_COLORS), 0);
    EXPECT_EQ(GetDIBits(dc, bitmap, 0, 4, pixels, &info, DIB_PAL_COLORS), 0);
    // A live handle of the wrong kind is refused just like an unknown one.
    EXPECT_EQ(GetDIBits(dc, static_cast<HBITMAP>(GetStockObject(WHITE_BRUSH)), 0, 4, pixels, &info, DIB_RGB_COLORS), 0);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

}  // namespace
