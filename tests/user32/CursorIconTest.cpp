// The arrow cursor's masks, the class cursor and the resource icon through GetIconInfo.
#include "WindowFixture.h"

namespace {

using CursorIconTest = WindowTest;

// Reads a bitmap as 32-bit pixels the way a bottom-up BITMAPINFO delivers them.
std::vector<uint32_t> ReadBottomUp(HBITMAP bitmap, int width, int height) {
    // The fill colour is neither black nor white (0x345678 once the top byte is masked off), so a
    // pixel that GetDIBits left unwritten would fail the black-or-white check in the arrow test.
    std::vector<uint32_t> px(static_cast<size_t>(width) * height, 0x12345678);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A positive height asks for bottom-up rows: the first row in memory is the lowest row of the
    // bitmap.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    int rows = GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), px.data(), &info, DIB_RGB_COLORS);
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(rows, height);
    return px;
}

TEST_F(CursorIconTest, ArrowIsAMonochrome32By32CursorWhoseMasksReadBackAsBlackAndWhite) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_TRUE(arrow);
    HWND w = Create();
    EXPECT_EQ(reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(GetClassLongA(w, GCL_HCURSOR))), arrow);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(arrow, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 0u);
    EXPECT_EQ(info.yHotspot, 0u);
    // With no colour bitmap the cursor is monochrome, and hbmMask holds both masks stacked, AND
    // above XOR. That is why the height below is 64 for a 32-row cursor.
    EXPECT_EQ(info.hbmColor, nullptr);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(info.hbmMask, sizeof bm, &bm), static_cast<int>(sizeof bm));
    ASSERT_EQ(bm.bmWidth, 32);
    ASSERT_EQ(bm.bmHeight, 64);
    std::vector<uint32_t> px = ReadBottomUp(info.hbmMask, 32, 64);
    // Image row y: XOR at memory row 31 - y, AND at memory row 63 - y.
    auto xorAt = [&](int x, int y) { return px[static_cast<size_t>(31 - y) * 32 + x] & 0xFFFFFF; };
    // Bottom-up, the upper AND half lands in memory rows 32 to 63. Image row 3 is therefore memory
    // row 60 for AND and row 28 for XOR. The & 0xFFFFFF drops the top byte, which carries no
    // colour.
    auto andAt = [&](int x, int y) { return px[static_cast<size_t>(63 - y) * 32 + x] & 0xFFFFFF; };
    const struct {
        int x, y;
        uint32_t andBit, xorBit;
    } cases[] = {{0, 0, 0, 0},        // the tip: black outline
                 {1, 3, 0, 0xFFFFFF},  // inside: white
                 {20, 20, 0xFFFFFF, 0},  // beside the arrow: transparent
                 {31, 31, 0xFFFFFF, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(andAt(c.x, c.y), c.andBit) << c.x << "," << c.y;
        EXPECT_EQ(xorAt(c.x, c.y), c.xorBit) << c.x << "," << c.y;
    }
    // Every pixel is pure black or pure white.
    for (uint32_t p : px) EXPECT_TRUE((p & 0xFFFFFF) == 0 || (p & 0xFFFFFF) == 0xFFFFFF);
    // GetIconInfo makes new bitmaps for the caller, who must delete them; the cursor itself is
    // shared and is left alone.
    DeleteObject(info.hbmMask);
}

TEST_F(CursorIconTest, ApplicationIconLoadsTheStandardSizeFromIconGroup101) {
    HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(101));
    ASSERT_TRUE(icon);
    // Loading the same resource again must give the same handle, not a second copy.
    EXPECT_EQ(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(101)), icon);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    EXPECT_TRUE(info.fIcon);
    ASSERT_TRUE(info.hbmColor);
    BITMAP bm{};
    GetObjectA(info.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 32);
    EXPECT_EQ(bm.bmHeight, 32);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    EXPECT_EQ(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(999)), nullptr);
    ICONINFO bad{};
    EXPECT_FALSE(GetIconInfo(reinterpret_cast<HICON>(0x5555), &bad));
}

TEST_F(CursorIconTest, CursorClipAndPositionFollowTheHost) {
    HWND w = Create();
    SetCursorPos(100, 120);
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 120);
    ScreenToClient(w, &p);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    EXPECT_EQ(p.x, 100 - origin.x);
    RECT clip{10, 10, 50, 50};
    ClipCursor(&clip);
    ASSERT_TRUE(headless->CursorConfinement());
    // The right edge is exclusive, so the width is 50 - 10 = 40.
    EXPECT_EQ(headless->CursorConfinement()->width, 40);
    SetCursorPos(200, 5);
    GetCursorPos(&p);
    // The requested (200, 5) is clamped into the clip: x falls to 49, the last column before the
    // exclusive edge at 50, and y rises to 10, the first row.
    EXPECT_EQ(p.x, 49);
    EXPECT_EQ(p.y, 10);
    ClipCursor(nullptr);
    EXPECT_EQ(headless->CursorConfinement(), nullptr);
}

TEST_F(CursorIconTest, SetCursorShowsTheArrowImageOnTheHostAndNullHidesIt) {
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_TRUE(headless->CursorVisible());
    ASSERT_EQ(headless->CursorWidth(), 32);
    const auto& px = headless->CursorPixels();
    // Pixels are 32-bit with alpha in the top byte, indexed as y * 32 + x. Index 3 * 32 + 1 is the
    // point (1, 3), so these are the same outline, body and outside points that the mask test
    // reads.
    EXPECT_EQ(px[0], 0xFF000000u);              // outline: opaque black
    EXPECT_EQ(px[3 * 32 + 1], 0xFFFFFFFFu);     // body: opaque white
    EXPECT_EQ(px[20 * 32 + 20] >> 24, 0u);      // elsewhere: transparent
    // SetCursor returns the cursor it replaces, here the arrow set at the start.
    EXPECT_EQ(SetCursor(nullptr), LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_FALSE(headless->CursorVisible());
}

}  // namespace
