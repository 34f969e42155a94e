// The settings command in whole runs of the demo on the headless host: F2 opens the dialog
// over the paused, disabled main window; OK applies the working copy by re-creating the
// device; Cancel, Esc and the close box change nothing; a fullscreen shell becomes windowed
// first; the keyboard alone reaches a fullscreen 800 by 600 device; failures are reported.
#include <gtest/gtest.h>

#include <windows.h>

#include "d3d9/Testing.h"
#include "demo/DemoHarness.h"
#include "dialog/DialogFixture.h"
#include "shell/ShellCommands.h"
#include "user32/Presentation.h"
#include "user32/Testing.h"

namespace dialog_test {
namespace {

using demo_test::ScriptedDemo;
using Hooks = std::vector<std::string>;

// Whole runs of the demo are steered from two callbacks: script, which gets the count of presented
// frames, and whileOpen, which runs while the settings dialog is modal. The display command makes
// DialogDemo post a probe message to the main window, and the probe reposts itself until the
// dialog is visible and settled, then calls whileOpen. Most observations are stored in locals or
// in the app and checked after Run returns, when the demo has ended. A script therefore has to end
// its run itself, usually with Esc, unless a fatal report does so.
const UINT WM_PROBE_DIALOG = WM_APP + 7;
const char DIALOG_TITLE[] = "Direct3D Settings";

// A dialog that exists but is not yet shown counts as absent; the probe takes the null result as a
// reason to try again.
HWND FindSettingsDialog() {
    for (const user32::testing::WindowInfo& w : user32::testing::TopLevelWindows())
        if (w.title == DIALOG_TITLE && w.visible) return w.handle;
    return nullptr;
}

// The demo with a probe that runs once the settings dialog is open and its opening
// cascade has been handled (nothing posted to it is left).
class DialogDemo : public ScriptedDemo {
public:
    // Called from inside the main window's message handler; when empty, the probe just records its
    // counts.
    std::function<void(DialogDemo&, HWND dialog)> whileOpen;
    int dialogsSeen = 0;
    // Stays -1 if no probe ever found a settled dialog, which tells that case from a pause count
    // of 0.
    int pauseWhileOpen = -1;
    bool closedWindowed = false;  // at WM_CLOSE: no popup style, the menu attached

    LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND && LOWORD(wParam) == CMD_CONFIG_DISPLAY) {
            // Each command starts with a full allowance of probes.
            probes = 0;
            // Posted before the base class sees the command, because that call does not return
            // until the modal dialog has closed; the probe is delivered while the dialog is open.
            PostMessageA(hwnd, WM_PROBE_DIALOG, 0, 0);
        }
        if (message == WM_PROBE_DIALOG) {
            MSG pending;
            HWND dialog = FindSettingsDialog();
            // The null window makes the peek cover every window of the thread, and PM_NOREMOVE
            // leaves a found notification for the dialog to handle.
            if (dialog == nullptr || PeekMessageA(&pending, nullptr, WM_COMMAND, WM_COMMAND, PM_NOREMOVE)) {
                // Probes 1 to 999 repost and the 1000th gives up, so a dialog that never appears
                // leaves dialogsSeen at 0 instead of keeping the queue busy for ever.
                if (++probes < 1000) PostMessageA(hwnd, WM_PROBE_DIALOG, 0, 0);
                return 0;
            }
            ++dialogsSeen;
            pauseWhileOpen = pauseCount;
            if (whileOpen) whileOpen(*this, dialog);
            return 0;
        }
        // Sampled before the base class handles the message, while the window still has its style
        // and menu.
        if (message == WM_CLOSE)
            closedWindowed = (GetWindowLongA(hwnd, GWL_STYLE) & WS_POPUP) == 0 && GetMenu(hwnd) != nullptr;
        return ScriptedDemo::HandleMessage(hwnd, message, wParam, lParam);
    }

private:
    int probes = 0;
};

class SettingsCommandTest : public demo_test::DemoRun {
protected:
    // The hooks after start-up's OnStartup, OnDeviceCreated and OnDeviceReset.
    static Hooks AfterStartup(const Hooks& hooks) {
        // The min keeps the iterator in range when start-up broke off early: 10 hooks leave the
        // last 7, while 2 hooks leave an empty list.
        return Hooks(hooks.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(3, hooks.size())), hooks.end());
    }
    void Key(UINT key, uint32_t modifiers = 0) { PressKey(key, modifiers); }
    // The letter is used as a virtual-key code and so must be upper case: 'F' is 0x46, the F key,
    // but 'f' is 0x66, which is VK_NUMPAD6.
    void Alt(char letter) { PressKey(static_cast<UINT>(letter), host::MOD_ALT_DOWN); }
};

TEST_F(SettingsCommandTest, F2OpensTheDialogOwnedByTheDisabledMainWindowAndOkRecreatesTheDevice) {
    DialogDemo app;
    DisplaySettings before;
    bool ownedByMain = false, mainDisabled = false, mainEnabledAfter = false;
    app.script = [&](ScriptedDemo& a, int presented) {
        if (presented == 1) {
            // Copied before F2, so that it holds the settings from before the dialog could touch
            // them.
            before = a.settings;
            Key(VK_F2);
        }
        if (presented == 2) {
            // Frame 2 comes after the dialog has closed, so this shows the main window enabled
            // again; the Esc that follows ends the program.
            mainEnabledAfter = IsWindowEnabled(a.window) != FALSE;
            Key(VK_ESCAPE);
        }
    };
    app.whileOpen = [&](DialogDemo& a, HWND dialog) {
        // Ownership and the disabled state have to be read here, as they can be seen only while
        // the dialog is open.
        ownedByMain = GetWindow(dialog, GW_OWNER) == a.window;
        mainDisabled = IsWindowEnabled(a.window) == FALSE;
        Key(VK_RETURN);  // the default button, OK, with nothing changed
    };
    ASSERT_EQ(Run(app), 0);

    EXPECT_EQ(app.dialogsSeen, 1);
    EXPECT_TRUE(ownedByMain);
    EXPECT_TRUE(mainDisabled);
    EXPECT_TRUE(mainEnabledAfter);
    EXPECT_EQ(app.pauseWhileOpen, 1);  // the command's own pause, lifted afterwards (frames resumed)
    // The same settings, and a new device all the same.
    ExpectSameSettings(before, app.settings);
    // The first four hooks are the re-creation caused by OK; the last three belong to the
    // program's exit.
    EXPECT_EQ(AfterStartup(app.HookNames()),
              (Hooks{"OnDeviceLost", "OnDeviceDestroyed", "OnDeviceCreated", "OnDeviceReset", "OnDeviceLost",
                     "OnDeviceDestroyed", "OnShutdown"}));
    EXPECT_TRUE(Boxes().empty());
}

// How the user leaves the dialog without OK.
enum class Dismissal { CancelButton, Escape, CloseBox };

class DismissalTest : public SettingsCommandTest, public ::testing::WithParamInterface<Dismissal> {};

// Each way out is tried after the same edits, so a leak from the working copy into the
// application's settings would show in the comparison.
TEST_P(DismissalTest, LeavesTheSettingsAndTheDeviceAloneAfterManyChanges) {
    const Dismissal how = GetParam();
    DialogDemo app;
    DisplaySettings before;
    app.script = [&](ScriptedDemo& a, int presented) {
        if (presented == 1) {
            before = a.settings;
            Key(VK_F2);
        }
        if (presented == 2) Key(VK_ESCAPE);
    };
    app.whileOpen = [&](DialogDemo&, HWND dialog) {
        // Fullscreen, another size, the reference device.
        Alt('F');
        // Alt+R moves the focus to the resolution list and Home takes its first entry; Alt+D and
        // End do the same for the last device.
        Alt('R');
        Key(VK_HOME);
        Alt('D');
        Key(VK_END);
        if (how == Dismissal::Escape) Key(VK_ESCAPE);
        if (how == Dismissal::CloseBox) {
            host::Event close;
            close.type = host::EventType::CloseRequest;
            // The request names the dialog's own surface; sent to the main window's, it would ask
            // the program to close instead.
            close.surface = user32::HostSurfaceOf(dialog);
            user32::testing::QueueHostEvent(close);
        }
        if (how == Dismissal::CancelButton) {
            RECT button;
            GetWindowRect(GetDlgItem(dialog, IDCANCEL), &button);
            POINT centre = {(button.left + button.right) / 2, (button.top + button.bottom) / 2};
            // GetWindowRect gives screen coordinates while the click is queued relative to the
            // dialog. A button from 200 to 275 has its centre at 237 by integer division, before
            // this conversion.
            ScreenToClient(dialog, &centre);
            user32::testing::QueueClick(dialog, centre.x, centre.y);
        }
    };
    ASSERT_EQ(Run(app), 0);
    EXPECT_EQ(app.dialogsSeen, 1);
    ExpectSameSettings(before, app.settings);
    EXPECT_TRUE(app.windowed);
    // Just the three exit hooks remain: no reset and no re-creation took place.
    EXPECT_EQ(AfterStartup(app.HookNames()), (Hooks{"OnDeviceLost", "OnDeviceDestroyed", "OnShutdown"}));
    EXPECT_TRUE(Boxes().empty());
}

// The result becomes the last part of the test's name, so each must be unique and made of letters,
// digits or underscores.
std::string DismissalName(const ::testing::TestParamInfo<Dismissal>& info) {
    switch (info.param) {
    case Dismissal::CancelButton: return "CancelButton";
    case Dismissal::Escape: return "Escape";
    case Dismissal::CloseBox: return "CloseBox";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(Dialog, DismissalTest,
                         ::testing::Values(Dismissal::CancelButton, Dismissal::Escape, Dismissal::CloseBox),
                         DismissalName);

// With application time stopped, the new device's first frame still advances the scene,
// once, and time stays where it was.
TEST_F(SettingsCommandTest, WithTimeFrozenOkAdvancesTheSceneExactlyOnce) {
    DialogDemo app;
    app.timeAdvancing = false;
    // Starts at -1 so that the 0 expected below proves that frame 2 was reached.
    int advancesBefore = -1;
    std::vector<float> timesAfter;
    app.script = [&](ScriptedDemo& a, int presented) {
        if (presented == 2) {
            advancesBefore = a.advances;
            Key(VK_F2);
        }
        // Frames 3, 4 and 5 each add one time, which gives the three entries expected below.
        if (presented >= 3) timesAfter.push_back(FrameTimer(TimerCommand::RunningTime));
        if (presented == 5) Key(VK_ESCAPE);
    };
    app.whileOpen = [&](DialogDemo&, HWND) { Key(VK_RETURN); };
    ASSERT_EQ(Run(app), 0);
    EXPECT_EQ(app.dialogsSeen, 1);
    // Two frames with time stopped advanced nothing, so the single advance counted at the end
    // belongs to the time after OK.
    EXPECT_EQ(advancesBefore, 0);
    EXPECT_EQ(app.advances, 1);
    ASSERT_EQ(timesAfter.size(), 3u);
    // Exact equality of floats is meant here: a stopped clock has to return the identical value.
    EXPECT_EQ(timesAfter[0], timesAfter[2]);
}

TEST_F(SettingsCommandTest, ChoosingTheReferenceDeviceChangesTheDeviceText) {
    DialogDemo app;
    std::string textBefore, textAfter;
    app.script = [&](ScriptedDemo& a, int presented) {
        if (presented == 1) {
            textBefore = a.deviceText;
            Key(VK_F2);
        }
        // By frame 3 the dialog has closed and the new device has presented, so the text describes
        // that device.
        if (presented == 3) {
            textAfter = a.deviceText;
            Key(VK_ESCAPE);
        }
    };
    app.whileOpen = [&](DialogDemo&, HWND) {
        Alt('D');
        // Moves the device list one entry on, from HAL to REF.
        Key(VK_DOWN);
        Key(VK_RETURN);
    };
    ASSERT_EQ(Run(app), 0);
    // rfind with position 0 can match only at the start, so this is a test for the prefix.
    EXPECT_EQ(textBefore.rfind("HAL", 0), 0u) << textBefore;
    EXPECT_EQ(textAfter.rfind("REF", 0), 0u) << textAfter;
    ASSERT_NE(app.settings.windowedDevice, nullptr);
    EXPECT_EQ(app.settings.windowedDevice->deviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(app.settings.windowedCombination->deviceType, D3DDEVTYPE_REF);
}

TEST_F(SettingsCommandTest, TheKeyboardAloneReachesAFullscreen800By600Device) {
    DialogDemo app;
    const host::HeadlessBackend::SurfaceState* surface = nullptr;
    host::DisplayMode mode;
    D3DSURFACE_DESC backBuffer = {};
    bool windowedThen = true;
    app.script = [&](ScriptedDemo& a, int presented) {
        // No whileOpen is needed: every key is issued in this one callback, and those after F2 are
        // meant for the dialog that it opens.
        if (presented == 1) {
            // F2; Alt+F turns on "&Fullscreen"; Tab, Tab reach the resolution list; Home,
            // Down pick its second size; Enter is OK.
            Key(VK_F2);
            Alt('F');
            Key(VK_TAB);
            Key(VK_TAB);
            Key(VK_HOME);
            Key(VK_DOWN);
            Key(VK_RETURN);
        }
        if (presented == 3) {
            windowedThen = a.windowed;
            backBuffer = a.backBufferDesc;
            surface = headless->Surface(user32::HostSurfaceOf(a.window));
            // Copied while the demo is still running, because the checks come after it has ended.
            if (surface != nullptr) mode = surface->fullscreenMode;
            Key(VK_ESCAPE);
        }
    };
    ASSERT_EQ(Run(app), 0);
    EXPECT_EQ(app.dialogsSeen, 1);
    EXPECT_FALSE(windowedThen);
    // The size is checked at three levels: the device's back buffer, the mode the host set, and
    // the settings that OK stored.
    EXPECT_EQ(backBuffer.Width, 800u);
    EXPECT_EQ(backBuffer.Height, 600u);
    EXPECT_EQ(mode.width, 800u);
    EXPECT_EQ(mode.height, 600u);
    EXPECT_EQ(app.settings.fullscreenDisplayMode.Width, 800u);
    EXPECT_EQ(app.settings.fullscreenDisplayMode.Height, 600u);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(SettingsCommandTest, OpeningInFullscreenSwitchesToWindowedFirstAndCancelStaysWindowed) {
    DialogDemo app;
    DisplaySettings fullscreenBefore;
    bool windowedWhileOpen = false, windowedAfter = false;
    app.script = [&](ScriptedDemo& a, int presented) {
        // Alt+Enter makes the shell fullscreen, so that F2 at frame 3 starts from there.
        if (presented == 1) Key(VK_RETURN, host::MOD_ALT_DOWN);
        if (presented == 3) {
            // A failure leaves just this callback and skips F2; the run can still end, since frame
            // 4 sends Esc.
            ASSERT_FALSE(a.windowed);
            fullscreenBefore = a.settings;
            Key(VK_F2);
        }
        if (presented == 4) {
            windowedAfter = a.windowed;
            Key(VK_ESCAPE);
        }
    };
    app.whileOpen = [&](DialogDemo& a, HWND dialog) {
        windowedWhileOpen = a.windowed;
        // The dialog opens on the windowed half now in force.
        EXPECT_EQ(IsDlgButtonChecked(dialog, 1016), static_cast<UINT>(BST_CHECKED));
        // This Esc cancels the dialog; the one sent at frame 4 ends the program.
        Key(VK_ESCAPE);
    };
    ASSERT_EQ(Run(app), 0);
    EXPECT_TRUE(windowedWhileOpen);
    EXPECT_TRUE(windowedAfter);
    // The snapshot was taken in fullscreen and the run ends windowed, so the fullscreen half is
    // compared by itself rather than the whole record.
    EXPECT_EQ(app.settings.fullscreenCombination, fullscreenBefore.fullscreenCombination);
    EXPECT_EQ(app.settings.fullscreenDisplayMode.Width, fullscreenBefore.fullscreenDisplayMode.Width);
    EXPECT_EQ(app.settings.fullscreenDisplayMode.Height, fullscreenBefore.fullscreenDisplayMode.Height);
    // Two resets (to fullscreen and back), no re-creation.
    EXPECT_EQ(AfterStartup(app.HookNames()), (Hooks{"OnDeviceLost", "OnDeviceReset", "OnDeviceLost", "OnDeviceReset",
                                                    "OnDeviceLost", "OnDeviceDestroyed", "OnShutdown"}));
}

TEST_F(SettingsCommandTest, AFailedSwitchToWindowedShowsOneReportAndNoDialog) {
    DialogDemo app;
    app.script = [&](ScriptedDemo&, int presented) {
        if (presented == 1) Key(VK_RETURN, host::MOD_ALT_DOWN);
        if (presented == 3) {
            // Set up only now, so the switch to fullscreen at frame 1 succeeds and the reset that
            // F2 needs to leave it fails.
            d3d9::testing::FailReset(1, D3DERR_DEVICELOST);
            Key(VK_F2);
        }
    };
    // The script sends no Esc: the fatal report ends the run, and the exit code is still 0.
    ASSERT_EQ(Run(app), 0);
    EXPECT_EQ(app.dialogsSeen, 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Could not reset the Direct3D device.\n\nThis sample will now exit.");
}

TEST_F(SettingsCommandTest, AFailedRecreationIsFatalAndLeavesTheWindowedLook) {
    DialogDemo app;
    app.script = [&](ScriptedDemo&, int presented) {
        if (presented == 1) Key(VK_F2);
    };
    app.whileOpen = [&](DialogDemo&, HWND) {
        // Lowered once the dialog is open, so the first device was created without this limit and
        // the shortage meets the one that OK asks for.
        d3d9::testing::SetVideoMemoryBudget(1);
        Alt('F');
        Key(VK_RETURN);
    };
    ASSERT_EQ(Run(app), 0);
    EXPECT_EQ(app.dialogsSeen, 1);
    // Asserted because back() on an empty list is undefined; reports before the last one are
    // allowed here.
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().text, "Not enough video memory.\n\nThis sample will now exit.");
    EXPECT_TRUE(app.windowed);
    const HWND main = app.window;
    EXPECT_EQ(main, nullptr);  // closed by the fatal report
}

// Fullscreen chosen, and the new device cannot load its image: no reference fallback for
// missing media; the window has its windowed look again before the one fatal report.
TEST_F(SettingsCommandTest, AFailedRecreationToFullscreenRestoresTheWindowedLookFirst) {
    DialogDemo app;
    app.script = [&](ScriptedDemo&, int presented) {
        if (presented == 1) Key(VK_F2);
    };
    app.whileOpen = [&](DialogDemo&, HWND) {
        // Removed while the dialog is open, after start-up has loaded it, so that the new device
        // is the one that finds it missing.
        RemoveMedia(DEMO_IMAGE_FILE);
        Alt('F');
        Key(VK_RETURN);
    };
    ASSERT_EQ(Run(app), 0);
    EXPECT_EQ(app.dialogsSeen, 1);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Could not reset the Direct3D device.\n\nThis sample will now exit.");
    EXPECT_TRUE(app.windowed);
    EXPECT_TRUE(app.settings.isWindowed);
    // The final state alone would not show the order; this flag was taken at WM_CLOSE and proves
    // that the style and menu were back by then.
    EXPECT_TRUE(app.closedWindowed);
}

}  // namespace
}  // namespace dialog_test
