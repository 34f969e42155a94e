// Window and client rectangles, styles and menus as the host shows them.
#include "WindowFixture.h"

namespace {

using WindowGeometryTest = WindowTest;

TEST_F(WindowGeometryTest, AdjustedRectangleYieldsExactlyTheRequestedClientArea) {
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    HMENU menu = CreateMenu();
    AppendMenuA(menu, MF_STRING, 1, "&File");
    RECT r;
    SetRect(&r, 0, 0, 1020, 180);
    // The rectangle grows outwards from the wanted client area, so its left and top edges become
    // negative. The window size below is therefore taken from differences and not from right and
    // bottom alone. The last argument adds room for the menu bar.
    ASSERT_TRUE(AdjustWindowRect(&r, style, TRUE));
    HWND w = CreateWindowExA(0, "Test Window", "main", style, CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left,
                             r.bottom - r.top, nullptr, menu, nullptr, nullptr);
    ASSERT_TRUE(w);
    RECT client, window;
    GetClientRect(w, &client);
    GetWindowRect(w, &window);
    EXPECT_EQ(client.right, 1020);
    EXPECT_EQ(client.bottom, 180);
    EXPECT_EQ(window.right - window.left, r.right - r.left);
    EXPECT_EQ(window.bottom - window.top, r.bottom - r.top);
    // The host surface carries the menu bar and the client area, at the client's screen position.
    const auto* s = headless->Surface(user32::HostSurfaceOf(w));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->desc.clientRect.width, 1020);
    // The surface's client rectangle includes the menu bar, while the Win32 client area starts
    // below it. Height and y therefore differ by SM_CYMENU, and width and x agree.
    EXPECT_EQ(s->desc.clientRect.height, 180 + GetSystemMetrics(SM_CYMENU));
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    EXPECT_EQ(s->desc.clientRect.y + GetSystemMetrics(SM_CYMENU), origin.y);
    EXPECT_EQ(s->desc.clientRect.x, origin.x);
    EXPECT_EQ(s->desc.title, "main");
    EXPECT_TRUE(s->visible);
    EXPECT_TRUE(s->desc.flags & host::SURFACE_RESIZABLE);
}

TEST_F(WindowGeometryTest, StyleChangeAndMenuDetachChangeWhatTheHostShows) {
    HMENU menu = CreateMenu();
    AppendMenuA(menu, MF_STRING, 1, "&File");
    HWND w = Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, menu);
    RECT before, client;
    // The outer size is the reference for the checks below: changing the style or the menu moves
    // the border between frame and client area but leaves the window rectangle alone.
    GetWindowRect(w, &before);
    // Looking the surface up by this id after every step also checks that the window keeps the
    // same host surface through the style changes.
    host::SurfaceId id = user32::HostSurfaceOf(w);

    // WS_POPUP is the top bit, so the style becomes a negative LONG. The check below casts both
    // sides back to DWORD.
    SetWindowLongA(w, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_SYSMENU | WS_VISIBLE));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)), static_cast<DWORD>(WS_POPUP | WS_SYSMENU | WS_VISIBLE));
    EXPECT_TRUE(headless->Surface(id)->desc.flags & host::SURFACE_BORDERLESS);
    EXPECT_FALSE(headless->Surface(id)->desc.flags & host::SURFACE_RESIZABLE);
    // SetMenu with null detaches the menu without destroying it, so the same handle can be
    // attached again further down.
    ASSERT_TRUE(SetMenu(w, nullptr));
    EXPECT_EQ(GetMenu(w), nullptr);
    // Without frame, caption or menu the whole window is client area.
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, before.right - before.left);
    EXPECT_EQ(client.bottom, before.bottom - before.top);
    EXPECT_EQ(headless->Surface(id)->desc.clientRect.height, before.bottom - before.top);

    // Without SWP_NOMOVE or SWP_NOSIZE both the position and the size take effect. A borderless
    // window's client area then equals the whole 640 by 480.
    SetWindowPos(w, HWND_NOTOPMOST, 0, 0, 640, 480, SWP_SHOWWINDOW);
    EXPECT_EQ(headless->Surface(id)->desc.clientRect.width, 640);
    EXPECT_EQ(headless->Surface(id)->desc.clientRect.x, 0);

    // Back to the framed look with its menu.
    SetWindowLongA(w, GWL_STYLE, static_cast<LONG>(WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    SetMenu(w, menu);
    EXPECT_FALSE(headless->Surface(id)->desc.flags & host::SURFACE_BORDERLESS);
    GetClientRect(w, &client);
    // This runs the calculation backwards: growing the new client area by frame, caption and menu
    // must give the 640 by 480 set while the window was borderless.
    RECT adjusted = client;
    AdjustWindowRect(&adjusted, WS_OVERLAPPEDWINDOW, TRUE);
    EXPECT_EQ(adjusted.right - adjusted.left, 640);
    EXPECT_EQ(adjusted.bottom - adjusted.top, 480);
    EXPECT_TRUE(SawMessage(WM_SIZE));
}

TEST_F(WindowGeometryTest, MinimumTrackingSizeReachesTheHostAndClampsResizes) {
    // The handler is installed before Create because the window's minimum size is checked on the
    // host surface straight after creation.
    handler = [](HWND, UINT m, WPARAM, LPARAM l, LRESULT& r) {
        if (m != WM_GETMINMAXINFO) return false;
        // The message carries a pointer to a structure that the procedure edits in place. Only the
        // minimum tracking size is changed here.
        reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = {100, 100};
        r = 0;
        return true;
    };
    HWND w = Create();
    const auto* s = headless->Surface(user32::HostSurfaceOf(w));
    int frame = GetSystemMetrics(SM_CXFRAME);
    // The minimum applies to the outer window, but the host counts only the client area. With a
    // frame of 4 and a caption of 19, for example, 100 by 100 becomes 92 by 73.
    EXPECT_EQ(s->minWidth, 100 - 2 * frame);
    EXPECT_EQ(s->minHeight, 100 - 2 * frame - GetSystemMetrics(SM_CYCAPTION));
    // SWP_NOMOVE makes the zero position irrelevant. The size of 20 by 20 is below the minimum and
    // must come out as 100 by 100.
    SetWindowPos(w, nullptr, 0, 0, 20, 20, SWP_NOMOVE | SWP_NOZORDER);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right - r.left, 100);
    EXPECT_EQ(r.bottom - r.top, 100);
}

TEST_F(WindowGeometryTest, MaximizeFillsTheDisplayAndRestoreGivesTheSizeBack) {
    HWND w = Create();
    Pump();
    RECT before, client;
    GetWindowRect(w, &before);
    GetClientRect(w, &client);
    const host::DisplayInfo d = headless->Display(0);
    // IndexOf returns the first match, so the record is emptied before each state change.
    // Otherwise it would find the WM_SIZE of an earlier one.
    seen.clear();
    ShowWindow(w, SW_MAXIMIZE);
    // The frame hangs off the display; the caption and the client area cover it.
    const int cw = d.bounds.width, ch = d.bounds.height - GetSystemMetrics(SM_CYCAPTION);
    int size = IndexOf(WM_SIZE);
    // IndexOf gives -1 when no WM_SIZE arrived, so this must stop the test before size is used as
    // an index.
    ASSERT_GE(size, 0);
    EXPECT_EQ(seen[size].wParam, static_cast<WPARAM>(SIZE_MAXIMIZED));
    // WM_SIZE carries the client width in the low word of lParam and the height in the high word.
    EXPECT_EQ(LOWORD(seen[size].lParam), cw);
    EXPECT_EQ(HIWORD(seen[size].lParam), ch);
    RECT c;
    GetClientRect(w, &c);
    EXPECT_EQ(c.right, cw);
    EXPECT_EQ(c.bottom, ch);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    EXPECT_EQ(origin.x, d.bounds.x);
    EXPECT_EQ(origin.y, d.bounds.y + GetSystemMetrics(SM_CYCAPTION));
    const auto* s = headless->Surface(user32::HostSurfaceOf(w));
    EXPECT_EQ(s->desc.clientRect.width, cw);
    EXPECT_TRUE(s->maximized);

    // A maximized window that is minimized comes back maximized, by restore or maximize.
    for (int back : {SW_RESTORE, SW_MAXIMIZE}) {
        // Both rounds start from a maximized window, because the first one must already have
        // brought it back to that state.
        ShowWindow(w, SW_MINIMIZE);
        EXPECT_TRUE(IsIconic(w));
        seen.clear();
        ShowWindow(w, back);
        EXPECT_FALSE(IsIconic(w)) << back;
        EXPECT_TRUE(IsZoomed(w)) << back;
        size = IndexOf(WM_SIZE);
        ASSERT_GE(size, 0) << back;
        EXPECT_EQ(seen[size].wParam, static_cast<WPARAM>(SIZE_MAXIMIZED)) << back;
        EXPECT_EQ(LOWORD(seen[size].lParam), cw) << back;
        EXPECT_FALSE(headless->Surface(user32::HostSurfaceOf(w))->minimized) << back;
    }

    seen.clear();
    // The same command that returned the minimized window to maximized now acts on a maximized
    // one, so it goes back to the normal size and position saved in before and client.
    ShowWindow(w, SW_RESTORE);
    size = IndexOf(WM_SIZE);
    ASSERT_GE(size, 0);
    EXPECT_EQ(seen[size].wParam, static_cast<WPARAM>(SIZE_RESTORED));
    EXPECT_EQ(LOWORD(seen[size].lParam), client.right);
    EXPECT_EQ(HIWORD(seen[size].lParam), client.bottom);
    RECT after;
    GetWindowRect(w, &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_FALSE(headless->Surface(user32::HostSurfaceOf(w))->maximized);
}

TEST_F(WindowGeometryTest, ShowWindowStatesAndVisibility) {
    // Without WS_VISIBLE the window still gets a host surface, but a hidden one.
    HWND w = Create(WS_OVERLAPPEDWINDOW);
    host::SurfaceId id = user32::HostSurfaceOf(w);
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_FALSE(headless->Surface(id)->visible);
    ShowWindow(w, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(w));
    // SW_SHOW activates the window as well as showing it.
    EXPECT_EQ(GetActiveWindow(), w);
    ShowWindow(w, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(w));
    EXPECT_TRUE(headless->Surface(id)->minimized);
    ShowWindow(w, SW_RESTORE);
    EXPECT_FALSE(IsIconic(w));
    EXPECT_FALSE(headless->Surface(id)->minimized);
    DestroyWindow(w);
    // Destroying the window removes its surface, so the id kept from before finds nothing.
    EXPECT_EQ(headless->Surface(id), nullptr);
    EXPECT_FALSE(IsWindow(w));
}

}  // namespace
