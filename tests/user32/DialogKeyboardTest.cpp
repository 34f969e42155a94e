// Keyboard and mouse in a dialog: Tab order over the tab stops, arrows inside a radio
// group, mnemonics, Enter for the default button, Esc and the close box for Cancel, and
// the button calls (CheckRadioButton, CheckDlgButton, IsDlgButtonChecked, EnableWindow).
#include "DialogFixture.h"

using namespace dialogtest;
namespace ut = user32::testing;

namespace {

// Runs the fixture's dialog on scripted keys and clicks, then compares the focus, the button
// checks and the recorded commands with what is expected. A test queues its whole script first and
// calls Run last, whose modal loop works through it. Steps queued between the inputs sample the
// state at that point, since the dialog is gone once Run returns. A script has to end with input
// that closes the dialog. SetUp installs a dialogHandler that prepares the radio group and then
// leaves the message to the recording procedure of the base class.
class KeyboardTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        dialogHandler = [this](HWND dialog, UINT message, WPARAM, LPARAM, INT_PTR&) {
            if (message != WM_INITDIALOG) return false;
            // The template gives the radio buttons no WS_TABSTOP, so the group needs a checked
            // button for Tab to stop at.
            CheckRadioButton(dialog, ID_WINDOWED, ID_FULLSCREEN, ID_WINDOWED);
            // Runs after the radio group is set, so a test can see that state or change it. It is
            // looked up when the message comes, so a test may assign it after SetUp.
            if (onInit) onInit(dialog);
            // False passes WM_INITDIALOG on to DialogProc, whose TRUE asks for the default focus,
            // the list ID_ADAPTER.
            return false;
        };
    }
    void QueueFocusRecord() {
        // The focus is read when the loop reaches this step, not when it is queued, so the call
        // belongs right after the key whose effect it records.
        ut::QueueStep([this] { focusIds.push_back(GetDlgCtrlID(GetFocus())); });
    }
    std::function<void(HWND)> onInit;
    std::vector<int> focusIds;
};

TEST_F(KeyboardTest, TabAndShiftTabVisitTheTabStopsInTemplateOrder) {
    // The radio group is reached at its checked button; a disabled control is passed over.
    onInit = [](HWND dialog) { EnableWindow(GetDlgItem(dialog, ID_VSYNC), FALSE); };
    // Records the initial focus before any key, so the list ends up with 1 + 5 + 2 = 8 entries.
    QueueFocusRecord();
    for (int i = 0; i < 5; ++i) {
        ut::QueueKey(VK_TAB);
        QueueFocusRecord();
    }
    for (int i = 0; i < 2; ++i) {
        ut::QueueKey(VK_TAB, host::MOD_SHIFT_DOWN);
        QueueFocusRecord();
    }
    ut::QueueKey(VK_ESCAPE);
    Run();
    // Tab goes from Cancel round to the first list, and the first Shift+Tab goes back over the
    // same edge to Cancel. ID_VSYNC would stand between ID_WINDOWED and IDOK if it were enabled.
    EXPECT_EQ(focusIds, (std::vector<int>{ID_ADAPTER, ID_MODE, ID_WINDOWED, IDOK, IDCANCEL, ID_ADAPTER, IDCANCEL, IDOK}));
}

TEST_F(KeyboardTest, ArrowsMoveInsideTheRadioGroupAndCheckAsTheyGo) {
    std::vector<UINT> windowedChecked;
    auto record = [&] {
        // The step asks for the active dialog when it runs, because no dialog exists yet while the
        // script is being queued.
        ut::QueueStep([&] { windowedChecked.push_back(IsDlgButtonChecked(ut::ActiveDialog(), ID_WINDOWED)); });
        QueueFocusRecord();
    };
    ut::QueueKey(VK_TAB);
    ut::QueueKey(VK_TAB);  // onto "Windowed"
    ut::QueueKey(VK_DOWN);
    record();
    ut::QueueKey(VK_DOWN);  // wraps round inside the group
    record();
    // Left steps backwards: from the first button of the group it wraps to the last, "Fullscreen".
    ut::QueueKey(VK_LEFT);
    record();
    ut::QueueKey(VK_TAB, host::MOD_SHIFT_DOWN);
    ut::QueueKey(VK_TAB);  // back into the group: at the button now checked
    QueueFocusRecord();
    ut::QueueKey(VK_ESCAPE);
    Run();
    // Three moves are recorded with focus and check; the fourth focus entry comes from leaving the
    // group and returning, which has no check sample.
    EXPECT_EQ(focusIds, (std::vector<int>{ID_FULLSCREEN, ID_WINDOWED, ID_FULLSCREEN, ID_FULLSCREEN}));
    EXPECT_EQ(windowedChecked, (std::vector<UINT>{BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED}));
    // Each move clicked the button it reached.
    EXPECT_EQ(CommandsWith(BN_CLICKED), (std::vector<int>{ID_FULLSCREEN, ID_WINDOWED, ID_FULLSCREEN, IDCANCEL}));
}

TEST_F(KeyboardTest, MnemonicsFocusTheControlAfterALabelAndClickButtons) {
    std::vector<UINT> fullscreen, vsync;
    auto record = [&] {
        QueueFocusRecord();
        ut::QueueStep([&] {
            fullscreen.push_back(IsDlgButtonChecked(ut::ActiveDialog(), ID_FULLSCREEN));
            vsync.push_back(IsDlgButtonChecked(ut::ActiveDialog(), ID_VSYNC));
        });
    };
    ut::QueueKey('M', host::MOD_ALT_DOWN);  // "&Mode:" leads to its list
    record();
    ut::QueueKey('F', host::MOD_ALT_DOWN);  // "&Fullscreen" is focused and checked
    record();
    ut::QueueKey('V');  // no Alt: a radio button takes no characters, so it is a mnemonic
    record();
    ut::QueueKey('A', host::MOD_ALT_DOWN);
    record();
    ut::QueueKey('Q', host::MOD_ALT_DOWN);  // nobody's: nothing happens
    record();
    ut::QueueKey(VK_ESCAPE);
    Run();
    // One sample per key in all three lists. M and A only move the focus, F turns fullscreen on
    // from the second sample, V turns vsync on from the third, and Q leaves the state of the A
    // sample.
    EXPECT_EQ(focusIds, (std::vector<int>{ID_MODE, ID_FULLSCREEN, ID_VSYNC, ID_ADAPTER, ID_ADAPTER}));
    EXPECT_EQ(fullscreen, (std::vector<UINT>{0, 1, 1, 1, 1}));
    EXPECT_EQ(vsync, (std::vector<UINT>{0, 0, 1, 1, 1}));
}

TEST_F(KeyboardTest, AMnemonicOfADisabledButtonDoesNothing) {
    onInit = [](HWND dialog) { EnableWindow(GetDlgItem(dialog, ID_FULLSCREEN), FALSE); };
    ut::QueueKey('F', host::MOD_ALT_DOWN);
    QueueFocusRecord();
    ut::QueueKey(VK_ESCAPE);
    Run();
    EXPECT_EQ(focusIds, std::vector<int>{ID_ADAPTER});
    // Esc sends its IDCANCEL command with the code BN_CLICKED, so the cancel shows up in this
    // list; a click on the disabled button would stand before it.
    EXPECT_TRUE(CommandsWith(BN_CLICKED) == std::vector<int>{IDCANCEL});
}

TEST_F(KeyboardTest, DisabledControlsTakeNoClicks) {
    onInit = [](HWND dialog) {
        EnableWindow(GetDlgItem(dialog, ID_FULLSCREEN), FALSE);
        EnableWindow(GetDlgItem(dialog, ID_MODE), FALSE);
    };
    ut::QueueClickDialogItem(ID_FULLSCREEN);
    ut::QueueClickDialogItem(ID_MODE);
    ut::QueueStep([this] {
        HWND d = ut::ActiveDialog();
        EXPECT_EQ(IsDlgButtonChecked(d, ID_FULLSCREEN), static_cast<UINT>(BST_UNCHECKED));
        // A click on an enabled drop-down list would open it, so a closed list shows that the
        // click was dropped.
        EXPECT_FALSE(ut::DialogControl(d, ID_MODE).dropped);
        focusIds.push_back(GetDlgCtrlID(GetFocus()));
    });
    ut::QueueKey(VK_ESCAPE);
    Run();
    EXPECT_EQ(focusIds, std::vector<int>{ID_ADAPTER});
    EXPECT_EQ(CommandsWith(BN_CLICKED), std::vector<int>{IDCANCEL});
}

TEST_F(KeyboardTest, EnterPressesTheDefaultButtonOrTheFocusedPushButton) {
    struct Case {
        const char* what;
        std::vector<UINT> keys;
        INT_PTR result;
    };
    // Tabs count from the first list: three reach the check box, five reach Cancel. Enter presses
    // Cancel when it has the focus, but on a list or the check box it goes to the default button,
    // OK.
    const Case cases[] = {
        {"Enter on a list", {VK_RETURN}, IDOK},
        {"Enter on Cancel", {VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_RETURN}, IDCANCEL},
        {"Space on Cancel", {VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_SPACE}, IDCANCEL},
        {"Enter on the check box", {VK_TAB, VK_TAB, VK_TAB, VK_RETURN}, IDOK},
        {"Esc", {VK_ESCAPE}, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (UINT k : c.keys) ut::QueueKey(k);
        // DialogProc ends the dialog with the id of the command, so the result names the button
        // that was pressed. Each pass opens a new dialog, with the focus back on the first list.
        EXPECT_EQ(Run(), c.result);
    }
}

TEST_F(KeyboardTest, DM_SETDEFIDChoosesTheButtonEnterPresses) {
    onInit = [](HWND dialog) {
        // The reply holds the default button's id in the low word and the DC_HASDEFID flag in the
        // high word.
        EXPECT_EQ(SendMessageA(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
        SendMessageA(dialog, DM_SETDEFID, IDCANCEL, 0);
    };
    ut::QueueKey(VK_RETURN);
    EXPECT_EQ(Run(), IDCANCEL);
}

TEST_F(KeyboardTest, TheCloseBoxIsCancel) {
    ut::QueueStep([] {
        // The event is built inside a step because it needs the dialog's host surface, which
        // exists only while the dialog is running.
        host::Event close;
        close.type = host::EventType::CloseRequest;
        close.surface = user32::HostSurfaceOf(ut::ActiveDialog());
        ut::QueueHostEvent(close);
    });
    EXPECT_EQ(Run(), IDCANCEL);
    EXPECT_EQ(CommandsWith(BN_CLICKED), std::vector<int>{IDCANCEL});
}

TEST_F(KeyboardTest, ButtonCallsCheckAndReportButtons) {
    onInit = [](HWND dialog) {
        EXPECT_EQ(IsDlgButtonChecked(dialog, ID_WINDOWED), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(IsDlgButtonChecked(dialog, ID_FULLSCREEN), static_cast<UINT>(BST_UNCHECKED));
        CheckRadioButton(dialog, ID_WINDOWED, ID_FULLSCREEN, ID_FULLSCREEN);
        EXPECT_EQ(IsDlgButtonChecked(dialog, ID_WINDOWED), static_cast<UINT>(BST_UNCHECKED));
        EXPECT_EQ(IsDlgButtonChecked(dialog, ID_FULLSCREEN), static_cast<UINT>(BST_CHECKED));
        EXPECT_TRUE(CheckDlgButton(dialog, ID_VSYNC, BST_CHECKED));
        EXPECT_EQ(IsDlgButtonChecked(dialog, ID_VSYNC), static_cast<UINT>(BST_CHECKED));
        // An id that no control has makes these calls report failure, zero or null.
        EXPECT_FALSE(CheckDlgButton(dialog, 9999, BST_CHECKED));
        EXPECT_EQ(IsDlgButtonChecked(dialog, 9999), 0u);
        EXPECT_EQ(GetDlgItem(dialog, 9999), nullptr);
        EXPECT_EQ(GetDlgCtrlID(GetDlgItem(dialog, ID_MODE)), ID_MODE);
        EXPECT_EQ(SendDlgItemMessageA(dialog, 9999, CB_GETCOUNT, 0, 0), 0);
        // EnableWindow returns whether the window was disabled before the call: false here, true
        // for the call that enables it again.
        EXPECT_FALSE(EnableWindow(GetDlgItem(dialog, ID_MODE), FALSE));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, ID_MODE)));
        EXPECT_TRUE(EnableWindow(GetDlgItem(dialog, ID_MODE), TRUE));
    };
    // A click on a radio button checks it and clears the rest of its group; setting checks
    // programmatically did not notify.
    ut::QueueClickDialogItem(ID_WINDOWED);
    std::vector<UINT> after;
    ut::QueueStep([&] {
        HWND d = ut::ActiveDialog();
        after = {IsDlgButtonChecked(d, ID_WINDOWED), IsDlgButtonChecked(d, ID_FULLSCREEN)};
        focusIds.push_back(GetDlgCtrlID(GetFocus()));
    });
    ut::QueueClickDialogItem(ID_VSYNC);
    // The check box was checked in onInit, so this one click toggles it off and the third entry is
    // BST_UNCHECKED.
    ut::QueueStep([&] { after.push_back(IsDlgButtonChecked(ut::ActiveDialog(), ID_VSYNC)); });
    ut::QueueClickDialogItem(IDOK);
    EXPECT_EQ(Run(), IDOK);
    EXPECT_EQ(after, (std::vector<UINT>{BST_CHECKED, BST_UNCHECKED, BST_UNCHECKED}));
    EXPECT_EQ(focusIds, std::vector<int>{ID_WINDOWED});
    EXPECT_EQ(CommandsWith(BN_CLICKED), (std::vector<int>{ID_WINDOWED, ID_VSYNC, IDOK}));
}

TEST_F(KeyboardTest, WithoutInitialFocusRequestTheProcedureKeepsItsOwnChoice) {
    // Replaces the handler from SetUp, so the radio group is not prepared here. Returning true
    // with r set to FALSE tells the dialog manager to leave the focus where SetFocus put it.
    dialogHandler = [](HWND dialog, UINT message, WPARAM, LPARAM, INT_PTR& r) {
        if (message != WM_INITDIALOG) return false;
        SetFocus(GetDlgItem(dialog, IDCANCEL));
        r = FALSE;
        return true;
    };
    QueueFocusRecord();
    ut::QueueKey(VK_RETURN);  // the focused push button is the one Enter presses
    EXPECT_EQ(Run(), IDCANCEL);
    EXPECT_EQ(focusIds, std::vector<int>{IDCANCEL});
}

}  // namespace
