// Host events become the messages the platform sends for them.
#include "WindowFixture.h"

namespace {

using HostEventTest = WindowTest;

// Queues events on the headless host, pumps them, and checks which messages reach the window, in
// what order and with which parameters, together with the window state they leave. An event finds
// its window through the host surface, which Ev fills in. The messages collect in the shared log
// seen, and positions in it are compared to prove the order, so a test clears the log where older
// entries could be mistaken for new ones.
host::Event Ev(host::EventType type, host::SurfaceId s) {
    host::Event e;
    e.type = type;
    e.surface = s;
    return e;
}

TEST_F(HostEventTest, DragResizeRunsTheSizeMoveLoop) {
    HWND w = Create();
    Pump();
    seen.clear();
    host::Event e = Ev(host::EventType::Resized, user32::HostSurfaceOf(w));
    e.width = 500;
    e.height = 260;
    headless->QueueEvent(e);
    Pump();
    int enter = IndexOf(WM_ENTERSIZEMOVE), size = IndexOf(WM_SIZE), exit = IndexOf(WM_EXITSIZEMOVE);
    // A missing message has a negative index, which would pass as "earlier" in the comparisons
    // below, so the first one has to be present.
    ASSERT_GE(enter, 0);
    EXPECT_LT(enter, size);
    EXPECT_LT(size, exit);
    EXPECT_EQ(seen[size].wParam, static_cast<WPARAM>(SIZE_RESTORED));
    // WM_SIZE packs the new client width into the low word of lParam and the height into the high
    // word.
    EXPECT_EQ(LOWORD(seen[size].lParam), 500);
    EXPECT_EQ(HIWORD(seen[size].lParam), 260);
    RECT c;
    GetClientRect(w, &c);
    EXPECT_EQ(c.right, 500);
    // The same size again is no change: no loop.
    seen.clear();
    headless->QueueEvent(e);
    Pump();
    EXPECT_FALSE(SawMessage(WM_ENTERSIZEMOVE));
}

TEST_F(HostEventTest, APopupResizedByTheHostGetsWmSizeWithoutASizeMoveLoop) {
    HWND w = Create(WS_POPUP | WS_SYSMENU | WS_VISIBLE);
    Pump();
    seen.clear();
    host::Event e = Ev(host::EventType::Resized, user32::HostSurfaceOf(w));
    e.width = 1280;
    e.height = 1024;
    headless->QueueEvent(e);
    Pump();
    // The resize itself still takes effect, with WM_SIZE and the new client area; just the
    // messages around a drag are absent.
    EXPECT_FALSE(SawMessage(WM_ENTERSIZEMOVE));
    ASSERT_GE(IndexOf(WM_SIZE), 0);
    RECT c;
    GetClientRect(w, &c);
    EXPECT_EQ(c.right, 1280);
    EXPECT_EQ(c.bottom, 1024);
}

TEST_F(HostEventTest, MouseOverTheClientAreaSetsTheClassCursor) {
    HWND w = Create();
    Pump();
    // Clears the cursor first, so that finding the arrow afterwards proves the mouse move set it.
    SetCursor(nullptr);
    user32::testing::QueueMouseMove(w, 10, 10);
    Pump();
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
    int set = IndexOf(WM_SETCURSOR), move = IndexOf(WM_MOUSEMOVE);
    ASSERT_GE(set, 0);
    EXPECT_LT(set, move);
    // The low word of WM_SETCURSOR's lParam is the hit-test code, while WM_MOUSEMOVE carries the
    // client position, x low and y high.
    EXPECT_EQ(LOWORD(seen[set].lParam), HTCLIENT);
    EXPECT_EQ(LOWORD(seen[move].lParam), 10);
    EXPECT_EQ(HIWORD(seen[move].lParam), 10);
}

TEST_F(HostEventTest, MinimizeMaximizeAndRestoreGiveTheirSizeTypes) {
    HWND w = Create();
    host::SurfaceId id = user32::HostSurfaceOf(w);
    Pump();
    // The cases run in order on one window, each starting from the state the last one left:
    // Restored is tried once from minimized and once from maximized.
    const struct {
        host::EventType event;
        WPARAM sizeType;
    } cases[] = {{host::EventType::Minimized, SIZE_MINIMIZED},
                 {host::EventType::Restored, SIZE_RESTORED},
                 {host::EventType::Maximized, SIZE_MAXIMIZED},
                 {host::EventType::Restored, SIZE_RESTORED}};
    for (const auto& c : cases) {
        // Without this, the WM_SIZE of an earlier case could be taken for the one under test.
        seen.clear();
        headless->QueueEvent(Ev(c.event, id));
        Pump();
        int size = IndexOf(WM_SIZE);
        ASSERT_GE(size, 0) << static_cast<int>(c.event);
        EXPECT_EQ(seen[size].wParam, c.sizeType);
    }
    EXPECT_FALSE(IsIconic(w));
    EXPECT_FALSE(IsZoomed(w));
}

TEST_F(HostEventTest, CloseBoxBecomesSysCommandCloseThenClose) {
    HWND w = Create();
    Pump();
    seen.clear();
    headless->QueueEvent(Ev(host::EventType::CloseRequest, user32::HostSurfaceOf(w)));
    Pump();
    int sys = IndexOf(WM_SYSCOMMAND);
    ASSERT_GE(sys, 0);
    // The system uses the low four bits of a WM_SYSCOMMAND wParam itself, so they are masked off
    // before comparing.
    EXPECT_EQ(seen[sys].wParam & 0xFFF0, static_cast<WPARAM>(SC_CLOSE));
    EXPECT_LT(sys, IndexOf(WM_CLOSE));
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(HostEventTest, FocusActivatesTheAppAndTheWindow) {
    HWND a = Create(WS_OVERLAPPEDWINDOW);
    Pump();
    host::SurfaceId id = user32::HostSurfaceOf(a);
    headless->QueueEvent(Ev(host::EventType::FocusGained, id));
    Pump();
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), a);
    EXPECT_TRUE(user32::IsWindowActive(a));
    int app = IndexOf(WM_ACTIVATEAPP), act = IndexOf(WM_ACTIVATE), focus = IndexOf(WM_SETFOCUS);
    ASSERT_GE(app, 0);
    EXPECT_EQ(seen[app].wParam, static_cast<WPARAM>(TRUE));
    EXPECT_LT(app, act);
    EXPECT_LT(act, focus);
    // Drops the WM_ACTIVATEAPP with TRUE from gaining the focus, so the one found below belongs to
    // losing it.
    seen.clear();
    headless->QueueEvent(Ev(host::EventType::FocusLost, id));
    Pump();
    EXPECT_FALSE(user32::IsWindowActive(a));
    EXPECT_TRUE(SawMessage(WM_KILLFOCUS));
    int off = IndexOf(WM_ACTIVATEAPP);
    ASSERT_GE(off, 0);
    EXPECT_EQ(seen[off].wParam, static_cast<WPARAM>(FALSE));
}

TEST_F(HostEventTest, KeysBecomeKeyAndSystemKeyMessagesWithCharacters) {
    HWND w = Create();
    Pump();
    seen.clear();
    user32::testing::QueueKey('A');
    user32::testing::QueueKey('A', host::MOD_SHIFT_DOWN);
    user32::testing::QueueKeyDown(VK_MENU, host::MOD_ALT_DOWN);
    user32::testing::QueueKey('Q', host::MOD_ALT_DOWN);
    user32::testing::QueueKeyUp(VK_MENU);
    user32::testing::QueueKey(VK_F10);
    Pump();
    std::vector<std::pair<UINT, WPARAM>> keys;
    // The log holds other messages too; just the keyboard range for this window is kept, in
    // arrival order.
    for (const Seen& s : seen)
        if (s.message >= WM_KEYFIRST && s.message <= WM_KEYLAST && s.hwnd == w) keys.push_back({s.message, s.wParam});
    // The virtual key is 'A' with or without Shift; just the character differs, 'a' or 'A'. While
    // Alt is down the system variants arrive instead. F10 is a system key even without Alt, and it
    // gives no character.
    std::vector<std::pair<UINT, WPARAM>> expected = {
        {WM_KEYDOWN, 'A'},     {WM_CHAR, 'a'},         {WM_KEYUP, 'A'},     {WM_KEYDOWN, 'A'},
        {WM_CHAR, 'A'},        {WM_KEYUP, 'A'},        {WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 'Q'},
        {WM_SYSCHAR, 'q'},     {WM_SYSKEYUP, 'Q'},     {WM_SYSKEYUP, VK_MENU},   {WM_SYSKEYDOWN, VK_F10},
        {WM_SYSKEYUP, VK_F10}};
    EXPECT_EQ(keys, expected);
}

}  // namespace

namespace {

// What the host reports is applied without being handed back to it: a window manager's move
// (the first half of a maximize) leaves the host's size alone. A window created at
// CW_USEDEFAULT stays where the window manager put it when the program asks again for the
// provisional position it read before; another position is the program's own choice.
TEST_F(HostEventTest, HostChangesAreNotHandedBackAndTheDefaultPositionIsTheWindowManagers) {
    HWND w = CreateWindowExA(0, "Test Window", "placed", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                             300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(w);
    Pump();
    host::SurfaceId s = user32::HostSurfaceOf(w);
    // The position the program reads before the host has reported where the window was really put.
    RECT provisional;
    GetWindowRect(w, &provisional);
    const host::Rect before = headless->Surface(s)->desc.clientRect;
    // Changes the size on the host's side without an event, so the window still believes in the
    // old size when the move arrives. Sending that size back would undo the 80 and 40 added here.
    headless->SetClientRect(s, {before.x, before.y, before.width + 80, before.height + 40});  // the host resized it
    host::Event moved = Ev(host::EventType::Moved, s);
    moved.x = 400, moved.y = 300;
    headless->QueueEvent(moved);
    Pump();
    const host::Rect after = headless->Surface(s)->desc.clientRect;
    EXPECT_EQ(after.width, before.width + 80) << "the move was handed back with the old size";
    RECT placed;
    GetWindowRect(w, &placed);
    // The event gives the client position and GetWindowRect the frame's, so the two shifts are
    // compared instead, and the frame's width drops out.
    EXPECT_EQ(placed.left - provisional.left, 400 - before.x);

    // Asking for the provisional position again must not pull the window back from where the host
    // placed it.
    SetWindowPos(w, nullptr, provisional.left, provisional.top, 300, 200, SWP_NOZORDER);
    RECT kept;
    GetWindowRect(w, &kept);
    EXPECT_EQ(kept.left, placed.left);
    EXPECT_EQ(kept.top, placed.top);
    // These coordinates are not the provisional ones, so they are taken as given and the window
    // moves.
    SetWindowPos(w, nullptr, 30, 40, 300, 200, SWP_NOZORDER);
    GetWindowRect(w, &kept);
    EXPECT_EQ(kept.left, 30);
    EXPECT_EQ(kept.top, 40);
}

}  // namespace
