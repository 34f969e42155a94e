// The font atlas's use of GDI end to end: 95 characters drawn into a top-down DIB section
// with ETO_OPAQUE, read back as blue-byte coverage that must stay inside each glyph's cell
// (its extent widened by the atlas's glyph spacing on both sides).
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <vector>

#include "gdi32/DibCanvas.h"

namespace {

struct Cell {
    int left, top, right, bottom;  // pixels, spacing included
};

TEST(GlyphAtlas, PackedGlyphsLeaveTheirInkInsideTheirCells) {
    const int size = 256;
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = -size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    SetMapMode(dc, MM_TEXT);
    const int height = -static_cast<int>(std::lround(12.0 * GetDeviceCaps(dc, LOGPIXELSY) / 72.0));
    ASSERT_EQ(height, -16);
    HFONT font = CreateFontA(height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, "Arial");
    ASSERT_NE(font, nullptr);
    HGDIOBJ oldBitmap = SelectObject(dc, dib);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, 0);
    SetTextAlign(dc, TA_LEFT | TA_TOP);

    SIZE space{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, " ", 1, &space));
    const int spacing = static_cast<int>(std::ceil(space.cy * static_cast<double>(0.3f)));
    // Each character at its own origin on a fixed grid (8 columns of 32 pixels, rows of 21),
    // wide enough that no cell, spacing included, reaches the next one.
    const int COLUMNS = 8, PITCH_X = 32, PITCH_Y = 21;
    std::vector<Cell> cells;
    for (char c = 32; c < 127; ++c) {
        const int i = c - 32;
        const int x = spacing + (i % COLUMNS) * PITCH_X, y = (i / COLUMNS) * PITCH_Y;
        SIZE extent{};
        ASSERT_TRUE(GetTextExtentPoint32A(dc, &c, 1, &extent));
        ASSERT_LE(extent.cx + 2 * spacing, PITCH_X) << c;
        ASSERT_LT(extent.cy, PITCH_Y) << c;
        ASSERT_TRUE(ExtTextOutA(dc, x, y, ETO_OPAQUE, nullptr, &c, 1, nullptr));
        cells.push_back(
            Cell{x - spacing, y, x + static_cast<int>(extent.cx) + spacing, y + static_cast<int>(extent.cy)});
    }
    EXPECT_LE(cells.back().bottom, size);

    const uint32_t* pixels = static_cast<const uint32_t*>(bits);
    std::vector<int> inkPerCell(cells.size(), 0);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            const unsigned coverage = pixels[py * size + px] & 0xFF;
            if (!coverage) continue;
            bool inside = false;
            for (size_t i = 0; i < cells.size(); ++i) {
                const Cell& k = cells[i];
                // Rows the font itself puts below its descent ('_', '|') may reach into
                // the blank row under the cell; sideways, the spacing must hold every overhang.
                if (px >= k.left && px < k.right && py >= k.top && py <= k.bottom) {
                    inside = true;
                    ++inkPerCell[i];
                }
            }
            EXPECT_TRUE(inside) << "ink outside every cell at " << px << "," << py;
        }
    EXPECT_EQ(inkPerCell[0], 0);  // the space
    for (size_t i = 1; i < cells.size(); ++i) EXPECT_GT(inkPerCell[i], 0) << static_cast<char>(32 + i);

    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    EXPECT_TRUE(DeleteObject(dib));
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_TRUE(DeleteDC(dc));
}

}  // namespace
