// Device contexts: stock objects, selection and deletion rules, capabilities, attributes,
// and the pixel-block DCs of the window system with their origin and clip.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "gdi32/DibCanvas.h"
#include "gdi32/Surface.h"

namespace {

// Checks the rules of device contexts: which objects they start with, how selection ties up an
// object, what capabilities and attributes they report, and where drawing lands. Memory DCs serve
// for selection and attributes, while DCs made over a caller's pixel array let the tests read
// drawn pixels straight from that array. Selecting returns the previous object, which the tests
// keep so they can restore it before deleting their own. Failures are recognised by return values,
// and these differ from call to call.
TEST(StockObjects, ExistWithTheirDocumentedKindsAndColours) {
    struct Case {
        int index;
        DWORD type;
        COLORREF color;
    };
    const Case cases[] = {
        {WHITE_BRUSH, OBJ_BRUSH, RGB(255, 255, 255)}, {LTGRAY_BRUSH, OBJ_BRUSH, RGB(192, 192, 192)},
        {GRAY_BRUSH, OBJ_BRUSH, RGB(128, 128, 128)},  {DKGRAY_BRUSH, OBJ_BRUSH, RGB(64, 64, 64)},
        {BLACK_BRUSH, OBJ_BRUSH, RGB(0, 0, 0)},       {WHITE_PEN, OBJ_PEN, RGB(255, 255, 255)},
        {BLACK_PEN, OBJ_PEN, RGB(0, 0, 0)},
    };
    for (const Case& c : cases) {
        HGDIOBJ object = GetStockObject(c.index);
        ASSERT_NE(object, nullptr) << c.index;
        EXPECT_EQ(GetObjectType(object), c.type) << c.index;
        // Brushes and pens fill different structures, so the object type decides which one to
        // read.
        if (c.type == OBJ_BRUSH) {
            LOGBRUSH lb{};
            ASSERT_EQ(GetObjectA(object, sizeof lb, &lb), static_cast<int>(sizeof lb));
            EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_SOLID));
            EXPECT_EQ(lb.lbColor, c.color) << c.index;
        } else {
            LOGPEN lp{};
            ASSERT_EQ(GetObjectA(object, sizeof lp, &lp), static_cast<int>(sizeof lp));
            EXPECT_EQ(lp.lopnColor, c.color) << c.index;
        }
    }
    LOGBRUSH hollow{};
    GetObjectA(GetStockObject(NULL_BRUSH), sizeof hollow, &hollow);
    // The hollow brush is told apart by its style, so no colour is compared.
    EXPECT_EQ(hollow.lbStyle, static_cast<UINT>(BS_NULL));
    for (int font : {SYSTEM_FONT, DEFAULT_GUI_FONT, ANSI_VAR_FONT, ANSI_FIXED_FONT, OEM_FIXED_FONT})
        EXPECT_EQ(GetObjectType(GetStockObject(font)), static_cast<DWORD>(OBJ_FONT)) << font;
    EXPECT_EQ(GetStockObject(-1), nullptr);
    // Index 9 is a gap in the stock numbering, between the null pen and the OEM font.
    EXPECT_EQ(GetStockObject(9), nullptr);

    // Deleting a stock object is harmless: it stays usable.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_BRUSH)), static_cast<DWORD>(OBJ_BRUSH));
}

TEST(Selection, ReturnsThePreviousObjectAndGuardsObjectsInUse) {
    HDC a = CreateCompatibleDC(nullptr);
    // The second DC shows that a bitmap held by one DC is refused by another.
    HDC b = CreateCompatibleDC(nullptr);
    ASSERT_EQ(GetObjectType(a), static_cast<DWORD>(OBJ_MEMDC));
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 32, nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));

    HGDIOBJ defaultBitmap = SelectObject(a, bitmap);
    ASSERT_NE(defaultBitmap, nullptr);
    BITMAP bm{};
    GetObjectA(defaultBitmap, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 1);  // a memory DC starts with a 1 x 1 monochrome bitmap
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_EQ(SelectObject(b, bitmap), nullptr);  // one DC at a time
    EXPECT_EQ(GetCurrentObject(a, OBJ_BITMAP), bitmap);

    // A fresh DC's font is the stock system font, so it can be selected back.
    HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    // Comparing with the stock handle shows that the default font is that very object and not a
    // copy.
    EXPECT_EQ(SelectObject(a, font), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(SelectObject(a, GetStockObject(SYSTEM_FONT)), font);
    EXPECT_TRUE(DeleteObject(font));

    HGDIOBJ defaultBrush = SelectObject(a, brush);
    EXPECT_EQ(defaultBrush, GetStockObject(WHITE_BRUSH));
    // The refused deletion must leave the brush intact: it is still returned as the selected
    // object two lines further on.
    EXPECT_FALSE(DeleteObject(brush));   // still selected
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_EQ(SelectObject(a, defaultBrush), brush);
    EXPECT_TRUE(DeleteObject(brush));
    // A deleted handle has no type, which reads as zero.
    EXPECT_EQ(GetObjectType(brush), 0u);

    // Deleting the DC lets go of its bitmap, which another DC may then take.
    EXPECT_TRUE(DeleteDC(a));
    EXPECT_FALSE(DeleteDC(a));
    EXPECT_NE(SelectObject(b, bitmap), nullptr);
    // Selecting a different bitmap frees this one from the second DC. Without that step the
    // deletion below would fail.
    SelectObject(b, defaultBitmap);
    EXPECT_TRUE(DeleteObject(bitmap));

    // Unknown handles and misuse fail cleanly.
    EXPECT_EQ(SelectObject(nullptr, GetStockObject(WHITE_BRUSH)), nullptr);
    EXPECT_EQ(SelectObject(b, reinterpret_cast<HGDIOBJ>(0x4242)), nullptr);
    // A DC is a valid handle but not something that can be selected.
    EXPECT_EQ(SelectObject(b, b), nullptr);
    EXPECT_FALSE(DeleteObject(nullptr));
    EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(0x4242)));
    EXPECT_FALSE(DeleteObject(b));  // DCs go through DeleteDC
    // Null stands for the screen when creating a DC, while an unknown handle is an error.
    EXPECT_EQ(CreateCompatibleDC(reinterpret_cast<HDC>(0x4242)), nullptr);
    EXPECT_TRUE(DeleteDC(b));
}

TEST(DeviceCaps, AnswerResolutionDepthAndSurfaceSize) {
    std::vector<uint32_t> store(40 * 30);
    // The last argument is the row pitch in bytes: 40 pixels of 4 bytes make 160.
    HDC surface = gdi32::CreateDCForPixels(store.data(), 40, 30, 40 * 4);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(GetObjectType(surface), static_cast<DWORD>(OBJ_DC));
    EXPECT_EQ(GetDeviceCaps(surface, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(surface, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(surface, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(surface, PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(surface, HORZRES), 40);
    EXPECT_EQ(GetDeviceCaps(surface, VERTRES), 30);
    HDC compatible = CreateCompatibleDC(surface);
    // The answer is 40 although the bitmap selected by default is only 1 x 1.
    EXPECT_EQ(GetDeviceCaps(compatible, HORZRES), 40);  // a memory DC answers for its reference device
    EXPECT_EQ(GetDeviceCaps(compatible, LOGPIXELSY), 96);

    gdi32::SetScreenSize(1024, 768);
    HDC screenMemory = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screenMemory, HORZRES), 1024);
    EXPECT_EQ(GetDeviceCaps(screenMemory, VERTRES), 768);
    // The screen size is set without a DC, so it is shared and outlives this test. The checks in
    // between use EXPECT, so this call is reached even when they fail.
    gdi32::SetScreenSize(1280, 1024);
    // Null does not mean the screen here, unlike in CreateCompatibleDC.
    EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSY), 0);
    DeleteDC(screenMemory);
    DeleteDC(compatible);
    DeleteDC(surface);
}

TEST(Attributes, SettersReturnThePreviousValueAndRefuseBadModes) {
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));    // defaults: black on white, opaque, top-left
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetTextAlign(dc), static_cast<UINT>(TA_LEFT | TA_TOP));
    EXPECT_EQ(SetMapMode(dc, MM_TEXT), MM_TEXT);
    EXPECT_EQ(SetMapMode(dc, MM_LOMETRIC), 0);  // only the pixel mapping exists
    // The refused mode must leave the old one in place.
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);
    EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), RGB(0, 0, 0));
    // A second change shows that the return value is the last colour set and not just the default.
    EXPECT_EQ(SetTextColor(dc, RGB(4, 5, 6)), RGB(1, 2, 3));
    EXPECT_EQ(SetBkColor(dc, RGB(7, 8, 9)), RGB(255, 255, 255));
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    // Zero reports the failure, as neither of the two valid modes has that value.
    EXPECT_EQ(SetBkMode(dc, 7), 0);
    // TA_LEFT and TA_TOP are both zero, so this equals the default alignment read above.
    EXPECT_EQ(SetTextAlign(dc, TA_BASELINE | TA_CENTER), static_cast<UINT>(TA_TOP));
    EXPECT_EQ(GetTextAlign(dc), static_cast<UINT>(TA_BASELINE | TA_CENTER));
    DeleteDC(dc);
    // The handle is dead by now. Zero would be a valid colour, black, so failure needs a value of
    // its own.
    EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID);
    EXPECT_EQ(SetBkColor(nullptr, 0), CLR_INVALID);
    // Zero is a valid alignment too, hence the separate error value.
    EXPECT_EQ(SetTextAlign(nullptr, 0), static_cast<UINT>(GDI_ERROR));
    EXPECT_EQ(SetMapMode(nullptr, MM_TEXT), 0);
}

TEST(PixelDC, DrawsThroughTheViewportOriginAndOnlyInsideTheClip) {
    // A 10 x 6 store with a 12-pixel pitch; the DC's client starts at (2, 1).
    const int pitch = 12;
    // The filler marks untouched pixels. Columns 10 and 11 are padding beyond the DC's width and
    // must keep it.
    std::vector<uint32_t> store(pitch * 6, 0xAAAAAAAAu);
    HDC dc = gdi32::CreateDCForPixels(store.data(), 10, 6, pitch * 4);
    ASSERT_NE(dc, nullptr);
    SetViewportOrgEx(dc, 2, 1, nullptr);
    // The clip is given in device coordinates, so it includes the origin offset: 5 x 3 pixels
    // starting at (2, 1).
    RECT client{2, 1, 7, 4};
    ASSERT_TRUE(gdi32::SetDCDeviceClip(dc, &client));
    RECT everything{-100, -100, 100, 100};
    FillRect(dc, &everything, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Runs across the full pitch so that writes into the padding are noticed as well.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < pitch; ++x) {
            const bool inside = x >= 2 && x < 7 && y >= 1 && y < 4;
            EXPECT_EQ(store[y * pitch + x], inside ? 0u : 0xAAAAAAAAu) << x << "," << y;
        }
    // Logical (0, 0) is the client's top-left pixel.
    SetPixel(dc, 0, 0, RGB(255, 0, 0));
    // Logical (0, 0) plus the origin (2, 1) gives index 1 * 12 + 2 = 14.
    EXPECT_EQ(store[1 * pitch + 2], 0x00FF0000u);
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 0);
    // The clip box comes back in logical coordinates: 7 - 2 = 5 here, and 4 - 1 = 3 for the
    // bottom.
    EXPECT_EQ(box.right, 5);
    EXPECT_EQ(box.bottom, 3);

    // IntersectClipRect narrows further, in logical coordinates.
    EXPECT_EQ(IntersectClipRect(dc, 1, 1, 2, 2), SIMPLEREGION);
    FillRect(dc, &everything, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Logical (1, 1) to (2, 2) is the single device pixel (3, 2). Its right neighbour keeps the
    // black of the first fill.
    EXPECT_EQ(store[2 * pitch + 3], 0x00FFFFFFu);
    EXPECT_EQ(store[2 * pitch + 4], 0u);
    // The new rectangle misses the current clip, so the intersection is empty.
    EXPECT_EQ(IntersectClipRect(dc, 50, 50, 60, 60), NULLREGION);
    DeleteDC(dc);

    // A DC without pixels has a size but draws nothing.
    HDC screen = gdi32::CreateDCForPixels(nullptr, 800, 600, 0);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 800);
    // Filling succeeds even though there is no memory to write, while reading a pixel back has
    // nothing to return.
    EXPECT_TRUE(FillRect(screen, &everything, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
    EXPECT_EQ(GetPixel(screen, 0, 0), CLR_INVALID);
    DeleteDC(screen);

    EXPECT_EQ(gdi32::CreateDCForPixels(store.data(), -1, 6, pitch * 4), nullptr);
    // Ten pixels need 40 bytes, so a 36-byte pitch would make rows overlap.
    EXPECT_EQ(gdi32::CreateDCForPixels(store.data(), 10, 6, 36), nullptr);  // pitch shorter than a row
    EXPECT_FALSE(gdi32::SetDCDeviceClip(nullptr, &client));
}

}  // namespace
