// The settings dialog of the built program on an X server with a window manager (openbox,
// under Xvfb), met as a user meets it: F2 opens "Direct3D Settings" as a window of its own
// owned by "main"; a drop-down list opens; Fullscreen and OK through xdotool make the main
// window fullscreen; Alt+Enter brings it back; Esc ends the program with exit status 0.
// Screenshots are written beside the test for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "demo/DemoProcess.h"
#include "demo/XSession.h"

namespace {

using namespace desktop;
using namespace std::chrono_literals;

constexpr int CLIENT_WIDTH = 1020;
constexpr int MENU_BAR_HEIGHT = 19;          // the menu bar is part of the window's own area
constexpr uint32_t CLEAR_COLOUR = 0x0080FF;  // the demo's background, left of the first panel
constexpr const char* DIALOG_TITLE = "Direct3D Settings";

class SettingsDialogDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run-test.sh --wm)";
        ASSERT_TRUE(x.Ok()) << "cannot open the X display";
        std::filesystem::create_directories(FILTERDEMO_SCREENSHOT_DIR);
    }

    // The window's own area; SDL may have replaced the X window of "main" by a new one.
    Box Area(XWindow& w, const char* title) {
        Box b;
        if (!x.Geometry(w, b))
            if (XWindow again = x.FindClient(title)) x.Geometry(w = again, b);
        return b;
    }
    bool Activate(XWindow& w, const char* title) {
        return WaitFor(
            [&] {
                if (!x.Exists(w))
                    if (XWindow again = x.FindClient(title)) w = again;
                return x.Viewable(w) && Tool("xdotool windowactivate --sync " + Id(w));
            },
            20s);
    }
    bool Fullscreen(XWindow w) {
        for (const std::string& state : x.AtomNames(w, "_NET_WM_STATE"))
            if (state == "_NET_WM_STATE_FULLSCREEN") return true;
        return false;
    }
    void Save(const std::string& name) {
        SaveShot(x.Grab(x.Screen()), std::string(FILTERDEMO_SCREENSHOT_DIR) + "/" + name + ".png");
    }

    XSession x;
    std::unique_ptr<DemoProcess> demo;
};

TEST_F(SettingsDialogDesktopTest, F2OpensTheOwnedDialogAndOkWithFullscreenSwitchesTheMode) {
    demo = std::make_unique<DemoProcess>(FILTERDEMO_PROGRAM_DIR, FILTERDEMO_PROGRAM_DIR "/filterdemo",
                                         std::vector<std::string>{"FILTERDEMO_HOST=sdl"});
    ASSERT_TRUE(demo->Started());
    XWindow main = 0;
    ASSERT_TRUE(WaitFor([&] { return (main = x.FindClient("main")) != 0 && x.Viewable(main); }))
        << "the window did not appear\n"
        << demo->Errors();
    // A first frame drawn (before it the window shows the loading notice).
    ASSERT_TRUE(WaitFor([&] {
        const Box b = Area(main, "main");
        return b.width == CLIENT_WIDTH && x.Grab(b).At(5, MENU_BAR_HEIGHT + 90) == CLEAR_COLOUR;
    })) << "no frame was drawn\n"
        << demo->Errors();
    const Box windowed = Area(main, "main");

    ASSERT_TRUE(Activate(main, "main"));
    Tool("xdotool key F2");
    XWindow dialog = 0;
    ASSERT_TRUE(WaitFor([&] { return (dialog = x.FindClient(DIALOG_TITLE)) != 0 && x.Viewable(dialog); }))
        << "F2 did not open the dialog\n"
        << demo->Errors();
    EXPECT_NE(dialog, main);
    EXPECT_EQ(x.TransientFor(dialog), main) << "the dialog is not owned by the main window";
    // A modal dialog of a fixed size: the window manager offers no resizing or maximizing.
    const std::vector<std::string> types = x.AtomNames(dialog, "_NET_WM_WINDOW_TYPE");
    EXPECT_NE(std::find(types.begin(), types.end(), "_NET_WM_WINDOW_TYPE_DIALOG"), types.end());
    for (const std::string& action : x.AtomNames(dialog, "_NET_WM_ALLOWED_ACTIONS"))
        EXPECT_TRUE(action.find("MAXIMIZE") == std::string::npos && action != "_NET_WM_ACTION_RESIZE") << action;

    // The back-buffer list (Alt+B) opened with F4, its items drawn below it.
    ASSERT_TRUE(Activate(dialog, DIALOG_TITLE));
    Tool("xdotool key alt+b");
    Tool("xdotool key F4");
    std::this_thread::sleep_for(700ms);
    Save("settings-dialog-dropdown");
    Tool("xdotool key Escape");  // closes the list, not the dialog
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(x.Exists(dialog) && x.Viewable(dialog)) << "Esc on the open list closed the dialog";

    // Fullscreen (Alt+F), then OK (Enter, the default button).
    ASSERT_TRUE(Activate(dialog, DIALOG_TITLE));
    Tool("xdotool key alt+f");
    Tool("xdotool key Return");
    ASSERT_TRUE(WaitFor([&] { return x.FindClient(DIALOG_TITLE) == 0; })) << "OK did not close the dialog";
    ASSERT_TRUE(WaitFor([&] {
        const Box b = Area(main, "main"), s = x.Screen();
        return Fullscreen(main) && b.x == 0 && b.y == 0 && b.width == s.width && b.height == s.height;
    })) << "the main window did not become fullscreen\n"
        << demo->Errors();
    ASSERT_TRUE(WaitFor([&] { return x.Grab(x.Screen()).At(5, 90) == CLEAR_COLOUR; }))
        << "the fullscreen device shows no frame\n"
        << demo->Errors();
    Save("settings-dialog-fullscreen");

    // Alt+Enter returns to the window, at its size.
    ASSERT_TRUE(Activate(main, "main"));
    Tool("xdotool key alt+Return");
    ASSERT_TRUE(WaitFor([&] {
        const Box b = Area(main, "main");
        return !Fullscreen(main) && b.width == windowed.width && b.height == windowed.height;
    })) << "Alt+Enter did not bring the window back\n"
        << demo->Errors();

    ASSERT_TRUE(Activate(main, "main"));
    Tool("xdotool key Escape");
    int code = -1;
    bool signalled = false;
    ASSERT_TRUE(demo->WaitExit(20s, code, signalled)) << "the program did not end\n" << demo->Errors();
    EXPECT_FALSE(signalled);
    EXPECT_EQ(code, 0) << demo->Errors();
}

}  // namespace
