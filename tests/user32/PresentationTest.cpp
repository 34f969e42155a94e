// Presenting rendered pixels as a window's client area, and the run limits that count them.
#include <png.h>

#include <cstdio>
#include <cstdlib>

#include "WindowFixture.h"
#include "support/ProcessTempDir.h"

namespace {

using PresentationTest = WindowTest;

TEST_F(PresentationTest, PixelsAreStretchedToTheClientAreaBelowTheMenuBar) {
    HMENU menu = CreateMenu();
    AppendMenuA(menu, MF_STRING, 1, "&File");
    HWND w = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, menu);
    SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    RECT c;
    GetClientRect(w, &c);
    // A 2x2 source: each texel should cover one quarter of the client area.
    const uint32_t src[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF};
    // The pitch is given in bytes: two pixels of four bytes make 8.
    ASSERT_TRUE(user32::PresentClientPixels(w, 2, 2, 8, src));
    int width = 0, height = 0;
    std::vector<uint32_t> px = user32::testing::ClientPixels(w, width, height);
    ASSERT_EQ(width, c.right);
    ASSERT_EQ(height, c.bottom);
    // Checking every seventh pixel in both directions samples all four quarters without comparing
    // the whole area.
    for (int y = 0; y < height; y += 7)
        for (int x = 0; x < width; x += 7) {
            // Integer division picks the source texel. In a client area 100 wide, x = 49 gives 98
            // / 100 = 0, the left texel, and x = 56 gives 112 / 100 = 1, the right one.
            uint32_t expected = src[(y * 2 / height) * 2 + (x * 2 / width)];
            ASSERT_EQ(px[static_cast<size_t>(y) * width + x], expected) << x << "," << y;
        }
    // The host got the menu bar rows above the client pixels.
    const auto* s = headless->Surface(user32::HostSurfaceOf(w));
    ASSERT_EQ(s->height, height + GetSystemMetrics(SM_CYMENU));
    // The host surface starts with SM_CYMENU rows of menu bar, so the client's first pixel lies
    // that many full rows in. Pixel 0 belongs to the menu bar and must differ.
    EXPECT_EQ(s->pixels[static_cast<size_t>(GetSystemMetrics(SM_CYMENU)) * s->width], src[0]);
    EXPECT_NE(s->pixels[0], src[0]);
    EXPECT_FALSE(user32::PresentClientPixels(reinterpret_cast<HWND>(0x1234), 2, 2, 8, src));
}

// Frames that fill the client area at its size, with and without a menu bar above it: each
// must reach the host row for row under the same bar, and whatever draws into the window
// afterwards (a window DC, a frame of another size) must start from the last frame.
TEST_F(PresentationTest, WholeClientFramesReachTheHostAndStayInTheStore) {
    for (bool withMenu : {false, true}) {
        SCOPED_TRACE(withMenu ? "menu bar" : "no menu bar");
        HMENU menu = nullptr;
        if (withMenu) {
            menu = CreateMenu();
            AppendMenuA(menu, MF_STRING, 1, "&File");
        }
        // Hidden, so that the host holds no earlier block of the store at the first frame.
        HWND w = Create(WS_POPUP, menu, 64, 48);
        RECT c;
        GetClientRect(w, &c);
        const int width = c.right, height = c.bottom;
        const auto* s = headless->Surface(user32::HostSurfaceOf(w));
        auto frame = [&](uint32_t tag) {
            std::vector<uint32_t> f(static_cast<size_t>(width) * height);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) f[static_cast<size_t>(y) * width + x] = tag << 16 | uint32_t(y) << 8 | uint32_t(x);
            return f;
        };
        const size_t barPixels = static_cast<size_t>(withMenu ? GetSystemMetrics(SM_CYMENU) : 0) * width;
        auto bar = [&] { return std::vector<uint32_t>(s->pixels.begin(), s->pixels.begin() + barPixels); };
        auto client = [&] { return std::vector<uint32_t>(s->pixels.begin() + barPixels, s->pixels.end()); };
        std::vector<uint32_t> expected, firstBar;
        for (uint32_t tag = 1; tag <= 3; ++tag) {
            expected = frame(tag);
            ASSERT_TRUE(user32::PresentClientPixels(w, width, height, width * 4, expected.data()));
            ASSERT_EQ(s->width, width);
            ASSERT_EQ(s->pixels.size(), barPixels + expected.size());
            ASSERT_EQ(client(), expected) << "frame " << tag;
            if (tag == 1) firstBar = bar();
            ASSERT_EQ(bar(), firstBar) << "frame " << tag;
        }
        if (withMenu) {
            EXPECT_NE(firstBar, std::vector<uint32_t>(barPixels, 0));
        }
        HDC dc = GetDC(w);
        SetPixel(dc, 5, 7, RGB(0xFF, 0, 0));
        ReleaseDC(w, dc);
        expected[7 * static_cast<size_t>(width) + 5] = 0x00FF0000;
        EXPECT_EQ(client(), expected);
        int cw = 0, ch = 0;
        EXPECT_EQ(user32::testing::ClientPixels(w, cw, ch), expected);
        expected = frame(4);
        ASSERT_TRUE(user32::PresentClientPixels(w, width, height, width * 4, expected.data()));
        const uint32_t one = 0x00ABCDEF;
        ASSERT_TRUE(user32::PresentClientPixels(w, 1, 1, 4, &one));
        EXPECT_EQ(client(), std::vector<uint32_t>(expected.size(), one));
        EXPECT_EQ(bar(), firstBar);
        DestroyWindow(w);
    }
}

TEST_F(PresentationTest, FrameLimitClosesTheMainWindowAndWritesTheSnapshot) {
    std::string path = ProcessTempDir() + "winsys_snapshot.png";
    // A snapshot left by an earlier run would let the checks below pass, so it is removed first.
    std::remove(path.c_str());
    setenv("FILTERDEMO_FRAMES", "3", 1);
    setenv("FILTERDEMO_SNAPSHOT", path.c_str(), 1);
    // The limits are loaded again after the variables are set, and before the first frame is
    // presented.
    user32::testing::ReloadRunLimits();
    HWND w = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 120, 90);
    RECT c;
    GetClientRect(w, &c);
    std::vector<uint32_t> frame(static_cast<size_t>(c.right) * c.bottom);
    ::testing::internal::CaptureStderr();
    for (uint32_t i = 0; i < 3; ++i) {
        // The frames are 0x00102030, 0x00204060 and 0x00306090. Each has its own colour, so the
        // snapshot shows which frame was saved.
        std::fill(frame.begin(), frame.end(), 0x00102030u * (i + 1));
        user32::PresentClientPixels(w, c.right, c.bottom, c.right * 4, frame.data());
        if (i < 2) {
            MSG m;
            // The limit is three, so no close request may be queued after the first or second
            // frame. PM_NOREMOVE leaves the queue as it was.
            EXPECT_FALSE(PeekMessageA(&m, w, WM_CLOSE, WM_CLOSE, PM_NOREMOVE));
        }
    }
    ::testing::internal::GetCapturedStderr();
    // The variables belong to the whole process. They are removed and the limits loaded again so
    // that later tests run without a frame limit.
    unsetenv("FILTERDEMO_FRAMES");
    unsetenv("FILTERDEMO_SNAPSHOT");
    user32::testing::ReloadRunLimits();
    MSG m;
    EXPECT_TRUE(PeekMessageA(&m, w, WM_CLOSE, WM_CLOSE, PM_NOREMOVE));

    // The PNG holds the client area of the last frame.
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(f);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_read_info(png, info);
    EXPECT_EQ(static_cast<LONG>(png_get_image_width(png, info)), c.right);
    EXPECT_EQ(static_cast<LONG>(png_get_image_height(png, info)), c.bottom);
    // png_read_row writes a full row, so the buffer takes its size from the image header that was
    // just read.
    std::vector<png_byte> row(png_get_rowbytes(png, info));
    png_read_row(png, row.data(), nullptr);
    EXPECT_EQ(row[0], 0x30);  // red of 0x00306090
    EXPECT_EQ(row[1], 0x60);
    EXPECT_EQ(row[2], 0x90);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
}

}  // namespace
