// Message boxes: headless answers with the default button; interactive boxes are modal
// windows of their own that keep the queue running and close on Enter, Space or Esc.
#include "WindowFixture.h"

namespace {

using MessageBoxTest = WindowTest;

// Each answer follows from the button set and the MB_DEFBUTTON flag. Without a flag the first
// button is the default, so MB_YESNO gives IDYES; MB_DEFBUTTON2 on OK/Cancel gives IDCANCEL, and
// MB_DEFBUTTON3 on Yes/No/Cancel gives the third button, again IDCANCEL. MB_ICONWARNING alone
// means an OK box, since MB_OK is zero.
TEST_F(MessageBoxTest, HeadlessBoxesAreRecordedAndAnsweredWithTheirDefaultButton) {
    const struct {
        UINT type;
        int answer;
    } cases[] = {{MB_OK | MB_ICONERROR, IDOK},
                 {MB_ICONWARNING, IDOK},
                 {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
                 {MB_YESNO, IDYES},
                 {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL}};
    ::testing::internal::CaptureStderr();
    for (const auto& c : cases) EXPECT_EQ(MessageBoxA(nullptr, "Line one\nline two", "main", c.type), c.answer);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("main"), std::string::npos);
    EXPECT_NE(err.find("Line one\nline two"), std::string::npos);
    const auto& boxes = user32::testing::MessageBoxes();
    // One record per call, in call order, so boxes[2] is the OK/Cancel case. The assertion stops
    // the test before the indexing below could run past the end.
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(boxes[0].caption, "main");
    EXPECT_EQ(boxes[0].text, "Line one\nline two");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
    EXPECT_EQ(boxes[2].answer, IDCANCEL);
}

class InteractiveBoxTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The base SetUp installs the host and resets the window system, so the switch and the
        // window have to come after it.
        user32::testing::SetInteractiveMessageBoxes(true);
        main = Create();
        Pump();
        seen.clear();
    }
    HWND main = nullptr;
};

// A box is a dialog surface of its owner's; one without an owner (as the shell shows them)
// is shown as a dialog of the active window, centred on it, but leaves it enabled. Both
// say their caption and text on standard error as well.
TEST_F(InteractiveBoxTest, ABoxIsADialogOfItsOwnerOrOfTheActiveWindow) {
    // The cast gives both list elements the type HWND; a bare nullptr would keep the list's type
    // from being deduced.
    for (HWND owner : {main, static_cast<HWND>(nullptr)}) {
        SCOPED_TRACE(owner ? "owned" : "unowned");
        host::SurfaceDesc desc;
        bool mainEnabled = false;
        RECT boxRect{};
        handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
            // WM_APP is posted before the box opens and is dispatched by the box's own loop. That
            // makes this handler the place to look at the box while it is up; the results go into
            // locals that are checked after MessageBoxA has returned.
            if (m == WM_APP) {
                mainEnabled = IsWindowEnabled(h);
                for (host::SurfaceId s : headless->Surfaces())
                    if (s != user32::HostSurfaceOf(main)) desc = headless->Surface(s)->desc;
                GetWindowRect(user32::testing::TopLevelWindows().back().handle, &boxRect);
                // Enter is queued only after everything has been noted, so the box cannot close
                // before it was inspected.
                user32::testing::QueueKey(VK_RETURN);
            }
            return false;
        };
        // Posted rather than sent: SendMessageA would run the handler at once, before there is a
        // box to look at.
        PostMessageA(main, WM_APP, 0, 0);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBoxA(owner, "Text", "Caption", MB_ICONERROR), IDOK);
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("message box \"Caption\":\nText"), std::string::npos);
        EXPECT_EQ(desc.owner, user32::HostSurfaceOf(main));
        EXPECT_TRUE(desc.flags & host::SURFACE_DIALOG);
        EXPECT_FALSE(desc.flags & host::SURFACE_RESIZABLE);
        // An owned box disables main while it is up; the unowned one leaves it enabled.
        EXPECT_EQ(mainEnabled, owner == nullptr);
        RECT m;
        GetWindowRect(main, &m);
        // Centres are compared with a tolerance of 1 because halving rounds. Main spans 10 to 310,
        // centre 160; a box 151 wide at 84 to 235 has the centre 319 / 2 = 159 and still counts as
        // centred.
        EXPECT_NEAR((boxRect.left + boxRect.right) / 2, (m.left + m.right) / 2, 1);
        EXPECT_NEAR((boxRect.top + boxRect.bottom) / 2, (m.top + m.bottom) / 2, 1);
    }
}

TEST_F(InteractiveBoxTest, ABoxIsItsOwnModalWindowThatKeepsDispatchingAndClosesOnEnter) {
    std::vector<user32::testing::WindowInfo> during;
    bool ownerEnabledDuring = true;
    handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m == WM_APP) {
            during = user32::testing::TopLevelWindows();
            ownerEnabledDuring = IsWindowEnabled(h);
            user32::testing::QueueKey(VK_RETURN);  // answered once the posted message has come through
        }
        return false;
    };
    PostMessageA(main, WM_APP, 0, 0);
    EXPECT_EQ(MessageBoxA(main, "Could not reset the Direct3D device.", "main", MB_ICONERROR), IDOK);
    // Main is entry 0 and the box entry 1, so the size must be certain before during[1] is read.
    ASSERT_EQ(during.size(), 2u);
    EXPECT_EQ(during[1].title, "main");
    EXPECT_EQ(during[1].className, "MessageBox");
    EXPECT_FALSE(ownerEnabledDuring);
    // The modal state has to be undone by the time the call returns: the owner enabled again and
    // the box gone from the list.
    EXPECT_TRUE(IsWindowEnabled(main));
    EXPECT_EQ(user32::testing::TopLevelWindows().size(), 1u);
    EXPECT_TRUE(user32::testing::Failures().empty());
}

TEST_F(InteractiveBoxTest, KeysAnswerAsTheirButtons) {
    // The answer 0 marks the row that needs two keys; the check below turns it into IDCANCEL. Esc
    // on a box with only OK still answers IDOK, and a letter picks its button directly, as N does
    // for No.
    const struct {
        UINT type;
        UINT key;
        int answer;
    } cases[] = {{MB_OK, VK_ESCAPE, IDOK},          {MB_OK, VK_SPACE, IDOK},
                 {MB_OKCANCEL, VK_ESCAPE, IDCANCEL}, {MB_OKCANCEL, VK_TAB, 0},
                 {MB_YESNO, 'N', IDNO}};
    for (const auto& c : cases) {
        // The key is queued before the box exists and waits there until the box's loop reads it.
        user32::testing::QueueKey(c.key);
        if (c.key == VK_TAB) user32::testing::QueueKey(VK_RETURN);  // Tab moves to Cancel, Enter presses it
        int answer = MessageBoxA(nullptr, "text", "caption", c.type);
        EXPECT_EQ(answer, c.answer ? c.answer : IDCANCEL) << "type " << c.type << " key " << c.key;
    }
    EXPECT_TRUE(user32::testing::Failures().empty());
}

TEST_F(InteractiveBoxTest, OutOfScriptedInputFailsAtOnceWithTheDefaultAnswer) {
    // Without this flag TearDown would report the recorded failure as a failure of this test.
    expectOutOfInput = true;
    // No key is queued, so nothing could ever close the box. It must return the first button's
    // answer instead of hanging.
    EXPECT_EQ(MessageBoxA(main, "text", "caption", MB_OKCANCEL), IDOK);
    ASSERT_EQ(user32::testing::Failures().size(), 1u);
    EXPECT_NE(user32::testing::Failures()[0].find("message box"), std::string::npos);
}

TEST_F(InteractiveBoxTest, LongTextWrapsAndTheBoxStaysOnTheScreen) {
    std::string longText;
    // 4000 times five characters make 20000 without a line break, so only wrapping can keep the
    // width within the screen.
    for (int i = 0; i < 4000; ++i) longText += "word ";
    RECT box{};
    handler = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m == WM_APP) {
            for (const auto& info : user32::testing::TopLevelWindows())
                if (info.className == "MessageBox") GetWindowRect(info.handle, &box);
            user32::testing::QueueKey(VK_RETURN);
        }
        return false;
    };
    PostMessageA(main, WM_APP, 0, 0);
    EXPECT_EQ(MessageBoxA(main, longText.c_str(), "main", MB_OK), IDOK);
    // The lower bound also catches a handler that never found the box: the rectangle would still
    // be all zero and its width 0.
    EXPECT_GT(box.right - box.left, 150);
    EXPECT_LE(box.right - box.left, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_LE(box.bottom - box.top, GetSystemMetrics(SM_CYSCREEN));
}

TEST_F(InteractiveBoxTest, TheBoxShowsItsIconAndText) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    handler = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m == WM_APP) {
            for (const auto& info : user32::testing::TopLevelWindows())
                if (info.className == "MessageBox") pixels = user32::testing::ClientPixels(info.handle, w, h);
            user32::testing::QueueKey(VK_RETURN);
        }
        return false;
    };
    PostMessageA(main, WM_APP, 0, 0);
    MessageBoxA(main, "Not enough memory.", "main", MB_ICONERROR);
    // ClientPixels fills in the size, so w is still 0 if the handler did not find the box.
    ASSERT_GT(w, 0);
    // The error icon's red and the dark text are both on the box.
    bool red = false, dark = false;
    for (uint32_t p : pixels) {
        // Pixels are 0x00RRGGBB. Ranges are used instead of exact colours: 0x00C02020 splits into
        // 192, 32, 32 and counts as red, 0x00101010 into 16, 16, 16 and counts as dark.
        uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (r > 180 && g < 90 && b < 90) red = true;
        if (r < 60 && g < 60 && b < 60) dark = true;
    }
    EXPECT_TRUE(red);
    EXPECT_TRUE(dark);
}

}  // namespace
