// The queue and dispatch behaviour the shell relies on.
#include "WindowFixture.h"

namespace {

using MessageQueueTest = WindowTest;

// The handler for a sends 2 to b while it is still handling 1. The order 1, 2, 20 shows that b's
// handler ran to its end and its result, 2 * 10, came back before a's handler went on.
TEST_F(MessageQueueTest, SendMessageRunsTheHandlerBeforeReturningAlsoNested) {
    HWND a = Create(), b = Create();
    std::vector<int> order;
    handler = [&](HWND h, UINT m, WPARAM w, LPARAM, LRESULT& r) {
        if (m != WM_USER) return false;
        order.push_back(static_cast<int>(w));
        if (h == a && w == 1) {
            LRESULT inner = SendMessageA(b, WM_USER, 2, 0);
            order.push_back(static_cast<int>(inner));
        }
        r = static_cast<LRESULT>(w) * 10;
        return true;
    };
    EXPECT_EQ(SendMessageA(a, WM_USER, 1, 0), 10);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 20}));
    // The handle names no window, so the send yields 0.
    EXPECT_EQ(SendMessageA(reinterpret_cast<HWND>(0x7777), WM_USER, 1, 0), 0);
}

TEST_F(MessageQueueTest, PostedMessagesComeBackInPostingOrder) {
    HWND a = Create(), b = Create();
    Pump();
    seen.clear();
    // Even numbers go to a and odd ones to b. Reading back 0 to 4 unbroken shows one queue shared
    // by both windows, not one queue for each.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(PostMessageA(i % 2 ? b : a, WM_APP, i, 0));
    ASSERT_TRUE(PostMessageA(nullptr, WM_APP + 1, 99, 0));  // a thread message
    std::vector<WPARAM> got;
    MSG m;
    // The messages are only collected, not dispatched. A null window filter also lets the thread
    // message through, which belongs to no window.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        if (m.message == WM_APP || m.message == WM_APP + 1) got.push_back(m.wParam);
    EXPECT_EQ(got, (std::vector<WPARAM>{0, 1, 2, 3, 4, 99}));
    EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(0x7777), WM_APP, 0, 0));
}

TEST_F(MessageQueueTest, InputWaitsForPostedMessagesAndGoesWhereTheFocusIsWhenRead) {
    HWND a = Create(), b = Create();
    SetFocus(a);
    Pump();
    seen.clear();
    // The first key moves the focus to b and posts a message; the posted message is handled
    // before the second key, and the second key goes to b, where the focus is by then.
    handler = [&](HWND h, UINT m, WPARAM w, LPARAM, LRESULT&) {
        if (h == a && m == WM_KEYDOWN && w == 'A') {
            SetFocus(b);
            PostMessageA(a, WM_APP, 7, 0);
        }
        return false;
    };
    // Both keys are queued while a has the focus. That B still reaches b shows the target is
    // chosen when a key is read, not when it is queued.
    user32::testing::QueueKeyDown('A');
    user32::testing::QueueKeyDown('B');
    Pump();
    std::vector<std::pair<HWND, UINT>> order;
    for (const Seen& s : seen)
        if (s.message == WM_KEYDOWN || s.message == WM_APP) order.push_back({s.hwnd, s.message});
    EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{{a, WM_KEYDOWN}, {a, WM_APP}, {b, WM_KEYDOWN}}));
    handler = nullptr;  // it refers to this test's windows
}

TEST_F(MessageQueueTest, QuitAndPaintComeOnlyWhenNothingElseIsQueued) {
    HWND a = Create();
    Pump();
    // The paint and the quit are requested before the two posts, yet both have to wait behind
    // them.
    InvalidateRect(a, nullptr, TRUE);
    PostQuitMessage(3);
    PostMessageA(a, WM_APP, 1, 0);
    PostMessageA(a, WM_APP, 2, 0);
    MSG m;
    std::vector<UINT> order;
    while (GetMessageA(&m, nullptr, 0, 0)) order.push_back(m.message);
    // GetMessageA returns 0 for WM_QUIT, which ends the loop before the push. So the quit is
    // missing from the list but is left in m, with the exit code 3 as wParam.
    EXPECT_EQ(order, (std::vector<UINT>{WM_APP, WM_APP}));
    EXPECT_EQ(m.wParam, 3u);
    // The paint is still due; it comes once the queue is empty, and again until validated.
    PostMessageA(a, WM_APP, 3, 0);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_APP));
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
    DispatchMessageA(&m);  // DefWindowProc validates
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, InvalidatingAParentRepaintsItsChildrenAfterIt) {
    HWND parent = Create();
    // The child uses the fixture's window class, so the same procedure records its messages in
    // seen.
    HWND child = CreateWindowExA(0, "Test Window", "child", WS_CHILD | WS_VISIBLE, 5, 5, 50, 20, parent, nullptr,
                                 nullptr, nullptr);
    ASSERT_TRUE(child);
    Pump();
    seen.clear();
    // Only the parent is invalidated; the child's WM_PAINT has to follow from that alone.
    InvalidateRect(parent, nullptr, TRUE);
    Pump();
    std::vector<HWND> painted;
    for (const Seen& s : seen)
        if (s.message == WM_PAINT) painted.push_back(s.hwnd);
    EXPECT_EQ(painted, (std::vector<HWND>{parent, child}));
}

TEST_F(MessageQueueTest, PeekWithoutRemovingLeavesTheMessageAndFiltersByWindowAndRange) {
    HWND a = Create(), b = Create();
    Pump();
    PostMessageA(a, WM_APP, 1, 0);
    PostMessageA(b, WM_USER, 2, 0);
    MSG m;
    // The filter for b passes over a's message although that one was posted first. PM_NOREMOVE
    // leaves b's message queued, which is why wParam 2 turns up again in the last read.
    ASSERT_TRUE(PeekMessageA(&m, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 2u);
    // Equal bounds select exactly one message number, while 0, 0 means no range filter.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_APP, WM_APP, PM_REMOVE));
    EXPECT_EQ(m.wParam, 1u);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 2u);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, GetMessageWithNothingLeftToWaitForEndsWithARecordedFailure) {
    expectOutOfInput = true;
    Create();
    Pump();
    MSG m;
    // With the queue drained and no input scripted, a real wait would never end. The call returns
    // FALSE with WM_QUIT instead, so that ordinary message loops finish too.
    EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    ASSERT_EQ(user32::testing::Failures().size(), 1u);
    EXPECT_NE(user32::testing::Failures()[0].find("out of scripted input"), std::string::npos);
}

TEST_F(MessageQueueTest, CloseDestroysTheWindowThroughDefaultProcessing) {
    HWND a = Create();
    // The handler returns false even for WM_DESTROY, so default processing goes on and carries the
    // close through.
    handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (m == WM_DESTROY) PostQuitMessage(0);
        (void)h, (void)r;
        return false;
    };
    // SC_CLOSE leads to WM_CLOSE, then WM_DESTROY, then WM_NCDESTROY, all inside this one send.
    // The window is therefore gone when it returns, and only the quit is left to read.
    SendMessageA(a, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(a));
    EXPECT_LT(IndexOf(WM_CLOSE), IndexOf(WM_DESTROY));
    EXPECT_LT(IndexOf(WM_DESTROY), IndexOf(WM_NCDESTROY));
    MSG m;
    EXPECT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
}

}  // namespace
