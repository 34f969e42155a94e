// The dialog manager on the headless host: dialogs from templates (the test's own and the
// settings template 144), their lifetime around the modal loop, failures that leave nothing
// behind, dialog units, placement, and the order of posted messages.
#include "DialogFixture.h"

using namespace dialogtest;
namespace ut = user32::testing;

namespace {

TEST_F(DialogTest, RunsTheTemplateModallyAndTheOwnerWaitsDisabled) {
    std::vector<ut::ControlInfo> seen;
    bool ownerEnabledInside = true;
    HWND dialog = nullptr;
    ut::QueueStep([&] {
        dialog = ut::ActiveDialog();
        seen = ut::DialogControls(dialog);
        ownerEnabledInside = IsWindowEnabled(owner);
        EXPECT_EQ(GetParent(dialog), owner);
        EXPECT_EQ(GetActiveWindow(), dialog);
    });
    ut::QueueKey(VK_RETURN);
    EXPECT_EQ(Run(), IDOK);
    EXPECT_EQ(initParam, 77);
    EXPECT_FALSE(ownerEnabledInside);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_FALSE(IsWindow(dialog));

    ASSERT_EQ(seen.size(), sizeof TEST_CONTROLS / sizeof TEST_CONTROLS[0]);
    EXPECT_EQ(seen[0].className, "Button");
    EXPECT_EQ(seen[1].className, "Static");
    EXPECT_EQ(seen[1].text, "&Adapter:");
    EXPECT_EQ(seen[2].className, "ComboBox");
    EXPECT_EQ(seen[2].id, ID_ADAPTER);
    EXPECT_EQ(seen[8].id, IDOK);
    // WM_INITDIALOG said TRUE: the first tab stop has the focus.
    EXPECT_TRUE(seen[2].focused);
}

TEST_F(DialogTest, TheSettingsTemplateIsMadeWithAllItsControls) {
    std::vector<ut::ControlInfo> seen;
    char caption[64] = {};
    ut::QueueStep([&] {
        HWND dialog = ut::ActiveDialog();
        seen = ut::DialogControls(dialog);
        GetWindowTextA(dialog, caption, sizeof caption);
    });
    ut::QueueKey(VK_ESCAPE);
    EXPECT_EQ(Run(144), IDCANCEL);
    EXPECT_STREQ(caption, "Direct3D Settings");
    ASSERT_EQ(seen.size(), 29u);
    int combos = 0, radios = 0;
    for (const ut::ControlInfo& c : seen) {
        combos += c.className == "ComboBox";
        radios += c.id == 1016 || c.id == 1018;
    }
    EXPECT_EQ(combos, 11);
    EXPECT_EQ(radios, 2);
    EXPECT_EQ(seen[27].text, "OK");
    EXPECT_EQ(seen[28].text, "Cancel");
}

TEST_F(DialogTest, AModelessDialogTakesTabThroughIsDialogMessageAndLeavesItsOwnerEnabled) {
    HWND dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(TEST_DIALOG), owner, DialogProc, 5);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(initParam, 5);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(IsWindowVisible(dialog));  // the template has no WS_VISIBLE
    ShowWindow(dialog, SW_SHOW);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), ID_ADAPTER);
    ut::QueueKey(VK_TAB);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        if (!IsDialogMessageA(dialog, &m)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), ID_MODE);
    EXPECT_FALSE(IsDialogMessageA(dialog, nullptr));
    MSG other{owner, WM_KEYDOWN, VK_TAB, 0, 0, {}};
    EXPECT_FALSE(IsDialogMessageA(dialog, &other));  // not the dialog's
    EXPECT_TRUE(EndDialog(dialog, 1));  // hides it; its owner destroys it
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_FALSE(IsWindowVisible(dialog));
    DestroyWindow(dialog);
    EXPECT_FALSE(EndDialog(dialog, 1));
}

TEST_F(DialogTest, MissingOrMalformedTemplatesGiveMinusOneAndLeaveNothing) {
    size_t windowsBefore = ut::TopLevelWindows().size();
    for (int id : {MISSING, NO_CONTROL_TABLE, UNKNOWN_CLASS, NO_CLASS_NAME}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Run(id), -1);
        EXPECT_EQ(ut::TopLevelWindows().size(), windowsBefore);
        EXPECT_TRUE(IsWindowEnabled(owner));
        EXPECT_EQ(ut::ActiveDialog(), nullptr);
    }
    // A template by a name that is not there, and no owner at all.
    EXPECT_EQ(DialogBoxParamA(nullptr, "NoSuchDialog", nullptr, DialogProc, 0), -1);
    EXPECT_TRUE(commands.empty());
}

TEST_F(DialogTest, AProcedureThatFailsInitialisationByDestroyingItGivesMinusOne) {
    dialogHandler = [](HWND dialog, UINT message, WPARAM, LPARAM, INT_PTR&) {
        if (message == WM_INITDIALOG) DestroyWindow(dialog);
        return message == WM_INITDIALOG;
    };
    EXPECT_EQ(Run(), -1);
    EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(DialogTest, EndDialogDuringInitialisationReturnsWithoutALoop) {
    dialogHandler = [](HWND dialog, UINT message, WPARAM, LPARAM, INT_PTR& r) {
        if (message != WM_INITDIALOG) return false;
        EndDialog(dialog, 42);
        r = TRUE;
        return true;
    };
    EXPECT_EQ(Run(), 42);
    EXPECT_TRUE(ut::Failures().empty());
}

TEST_F(DialogTest, OutOfScriptedInputEndsTheLoopWithAFailureInsteadOfHanging) {
    expectOutOfInput = true;
    EXPECT_EQ(Run(), -1);
    ASSERT_EQ(ut::Failures().size(), 1u);
    EXPECT_NE(ut::Failures()[0].find("dialog"), std::string::npos);
    EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(DialogTest, DialogUnitsFollowTheDialogFontsBaseUnits) {
    RECT mapped{}, client{}, okRect{};
    ut::QueueStep([&] {
        HWND dialog = ut::ActiveDialog();
        mapped = {0, 0, 4, 8};
        MapDialogRect(dialog, &mapped);
        GetClientRect(dialog, &client);
        GetWindowRect(GetDlgItem(dialog, IDOK), &okRect);
        POINT origin{0, 0};
        ClientToScreen(dialog, &origin);
        OffsetRect(&okRect, -origin.x, -origin.y);
    });
    ut::QueueKey(VK_ESCAPE);
    Run();
    // The base units of Arial at 8 points (fontconfig's Arial): one average letter wide,
    // one cell high.
    HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    HDC dc = GetDC(nullptr);
    SelectObject(dc, font);
    SIZE letters{};
    GetTextExtentPoint32A(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    const int baseX = (letters.cx / 26 + 1) / 2, baseY = tm.tmHeight;
    EXPECT_EQ(mapped.right, baseX);
    EXPECT_EQ(mapped.bottom, baseY);
    EXPECT_EQ(client.right, MulDiv(190, baseX, 4));
    EXPECT_EQ(client.bottom, MulDiv(120, baseY, 8));
    EXPECT_EQ(okRect.left, MulDiv(40, baseX, 4));
    EXPECT_EQ(okRect.top, MulDiv(100, baseY, 8));
    EXPECT_EQ(okRect.right, MulDiv(90, baseX, 4));
}

TEST_F(DialogTest, CentresOnTheDisplayOfItsOwner) {
    std::vector<host::DisplayInfo> displays;
    std::string error;
    ASSERT_TRUE(host::ParseDisplays("1280x1024@60;1920x1080@60", displays, error));
    headless->SetDisplays(displays);
    // The owner sits on the second display (x from 1280).
    SetWindowPos(owner, nullptr, 1400, 100, 300, 200, SWP_NOZORDER);
    RECT r{};
    ut::QueueStep([&] { GetWindowRect(ut::ActiveDialog(), &r); });
    ut::QueueKey(VK_ESCAPE);
    Run();
    host::Rect d = displays[1].bounds;
    EXPECT_NEAR((r.left + r.right) / 2, d.x + d.width / 2, 1);
    EXPECT_NEAR((r.top + r.bottom) / 2, d.y + d.height / 2, 1);
}

TEST_F(DialogTest, ADialogLargerThanItsDisplayKeepsItsCaptionOnIt) {
    std::vector<host::DisplayInfo> displays;
    std::string error;
    ASSERT_TRUE(host::ParseDisplays("640x480@60;320x200@60", displays, error));
    headless->SetDisplays(displays);
    SetWindowPos(owner, nullptr, 650, 10, 200, 100, SWP_NOZORDER);  // on the small display
    RECT r{};
    ut::QueueStep([&] { GetWindowRect(ut::ActiveDialog(), &r); });
    ut::QueueKey(VK_ESCAPE);
    Run(144);
    EXPECT_EQ(r.left, displays[1].bounds.x);
    EXPECT_EQ(r.top, displays[1].bounds.y);
    EXPECT_GT(r.bottom - r.top, 200);
}

TEST_F(DialogTest, PostedMessagesReachTheDialogInPostingOrderBeforeTheNextInput) {
    // Each handled message posts the next, as a queued cascade does; the Tab key scripted
    // before waits until the chain is done, so every link still sees the first focus.
    std::vector<UINT> order;
    std::vector<int> focusIds;
    int focusAtCancel = 0;
    dialogHandler = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM, INT_PTR& r) {
        if (message == WM_INITDIALOG) {
            PostMessageA(dialog, WM_APP + 1, 0, 0);
            PostMessageA(dialog, WM_APP + 2, 0, 0);
            return false;
        }
        if (message >= WM_APP + 1 && message <= WM_APP + 9) {
            order.push_back(message);
            focusIds.push_back(GetDlgCtrlID(GetFocus()));
            if (message < WM_APP + 5) PostMessageA(dialog, message + 2, 0, 0);
            r = TRUE;
            return true;
        }
        if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) focusAtCancel = GetDlgCtrlID(GetFocus());
        return false;
    };
    ut::QueueKey(VK_TAB);
    ut::QueueKey(VK_ESCAPE);
    Run();
    EXPECT_EQ(order, (std::vector<UINT>{WM_APP + 1, WM_APP + 2, WM_APP + 3, WM_APP + 4, WM_APP + 5, WM_APP + 6}));
    EXPECT_EQ(focusIds, std::vector<int>(6, ID_ADAPTER));
    EXPECT_EQ(focusAtCancel, ID_MODE);
}

TEST_F(DialogTest, ANestedModalLoopInsideTheDialogKeepsDispatching) {
    // A message box opened from the dialog runs its own loop; the dialog's posted message
    // is handled meanwhile and the dialog goes on afterwards.
    ut::SetInteractiveMessageBoxes(true);
    bool postedSeenInsideBox = false, boxOpen = false;
    dialogHandler = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM, INT_PTR& r) {
        if (message == WM_COMMAND && LOWORD(wParam) == ID_VSYNC) {
            PostMessageA(dialog, WM_APP, 0, 0);
            boxOpen = true;
            MessageBoxA(dialog, "nested", "box", MB_OK);
            boxOpen = false;
            r = TRUE;
            return true;
        }
        if (message == WM_APP) {
            postedSeenInsideBox = boxOpen;
            r = TRUE;
            return true;
        }
        return false;
    };
    ut::QueueKey('V', host::MOD_ALT_DOWN);  // the check box's mnemonic clicks it
    ut::QueueKey(VK_RETURN);                // answers the box
    ut::QueueKey(VK_ESCAPE);                // cancels the dialog
    EXPECT_EQ(Run(), IDCANCEL);
    EXPECT_TRUE(postedSeenInsideBox);
    ASSERT_EQ(ut::MessageBoxes().size(), 1u);
    EXPECT_EQ(ut::MessageBoxes()[0].answer, IDOK);
}

TEST_F(DialogTest, ADialogOpenedFromADialogDisablesItsOwnerDialogUntilItEnds) {
    // The inner dialog's owner is the outer dialog, which waits disabled and is active again
    // afterwards; the main window stays disabled until the outer one ends too.
    bool outerEnabledInside = true, mainEnabledInside = true, outerActiveAfter = false;
    INT_PTR inner = 0;
    bool innerRunning = false;  // the inner dialog answers as the plain procedure does
    dialogHandler = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM, INT_PTR& r) {
        if (innerRunning) return false;
        if (message == WM_COMMAND && LOWORD(wParam) == ID_VSYNC && HIWORD(wParam) == BN_CLICKED) {
            ut::QueueStep([&, dialog] {
                outerEnabledInside = IsWindowEnabled(dialog);
                mainEnabledInside = IsWindowEnabled(owner);
                EXPECT_NE(ut::ActiveDialog(), dialog);
            });
            ut::QueueKey(VK_ESCAPE);
            innerRunning = true;
            inner = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(TEST_DIALOG), dialog, DialogProc, 0);
            innerRunning = false;
            outerActiveAfter = GetActiveWindow() == dialog && IsWindowEnabled(dialog);
            ut::QueueKey(VK_ESCAPE);
            r = TRUE;
            return true;
        }
        return false;
    };
    ut::QueueKey('V', host::MOD_ALT_DOWN);
    EXPECT_EQ(Run(), IDCANCEL);
    EXPECT_EQ(inner, IDCANCEL);
    EXPECT_FALSE(outerEnabledInside);
    EXPECT_FALSE(mainEnabledInside);
    EXPECT_TRUE(outerActiveAfter);
    EXPECT_TRUE(IsWindowEnabled(owner));
}

}  // namespace
