// The built program on an X server with a window manager (openbox, under Xvfb), met as a
// user meets it: keys through xdotool, window-manager actions, the pointer, and what the
// screen shows. Screenshots of each case are written beside the test for a person to see.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "DemoProcess.h"
#include "FilterReference.h"
#include "XSession.h"

namespace {

using namespace desktop;
using namespace std::chrono_literals;

constexpr int CLIENT_WIDTH = 1020;
constexpr int CLIENT_HEIGHT = 180;
constexpr int MENU_BAR_HEIGHT = 19;        // the menu bar is part of the window's own area
constexpr uint32_t CLEAR_COLOUR = 0x0080FF;  // the demo's background
constexpr int PANEL_LEFT = 10, PANEL_TOP = 10, PANEL_STRIDE = 340, PANEL_WIDTH = 320, PANEL_HEIGHT = 160;

const demo_reference::Image& Source() {
    static const demo_reference::Image image = demo_reference::LoadBmp24(FILTERDEMO_PROGRAM_DIR "/src.bmp");
    return image;
}

// True when the shot shows one whole frame of the demo with its client area's top left at
// (ox, oy): the background between and around the panels, and the point-sampled panel
// showing the texel each pixel centre falls in (away from the label along its top).
bool ShowsFrame(const Shot& shot, int ox, int oy, std::string* why = nullptr) {
    auto fail = [&](const std::string& what) {
        if (why) *why = what;
        return false;
    };
    if (ox < 0 || oy < 0 || ox + CLIENT_WIDTH > shot.width || oy + CLIENT_HEIGHT > shot.height)
        return fail("the client area is not inside the shot");
    const int gaps[][2] = {{PANEL_LEFT / 2, 90},
                           {PANEL_LEFT + PANEL_WIDTH + 10, 90},
                           {PANEL_LEFT + PANEL_STRIDE + PANEL_WIDTH + 10, 90},
                           {CLIENT_WIDTH - 4, 90},
                           {500, PANEL_TOP + PANEL_HEIGHT + 5},
                           {500, PANEL_TOP / 2}};
    for (auto& g : gaps)
        if (shot.At(ox + g[0], oy + g[1]) != CLEAR_COLOUR)
            return fail("background pixel (" + std::to_string(g[0]) + "," + std::to_string(g[1]) + ") is " +
                        std::to_string(shot.At(ox + g[0], oy + g[1])));
    const demo_reference::Image& src = Source();
    if (src.width == 0) return fail("src.bmp could not be read");
    for (int ty = src.height / 4; ty < src.height; ty += src.height / 8)
        for (int tx = 0; tx < src.width; tx += src.width / 8) {
            int x = PANEL_LEFT + (2 * tx + 1) * PANEL_WIDTH / (2 * src.width);
            int y = PANEL_TOP + (2 * ty + 1) * PANEL_HEIGHT / (2 * src.height);
            if (shot.At(ox + x, oy + y) != (src.At(tx, ty) & 0xFFFFFF))
                return fail("point panel pixel (" + std::to_string(x) + "," + std::to_string(y) + ") is not texel (" +
                            std::to_string(tx) + "," + std::to_string(ty) + ")");
        }
    return true;
}

class DesktopRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run-test.sh --wm)";
        ASSERT_TRUE(x.Ok()) << "cannot open the X display";
        std::filesystem::create_directories(FILTERDEMO_SCREENSHOT_DIR);
    }

    // Starts the demo and waits for its window to show a frame.
    void Start() {
        demo = std::make_unique<DemoProcess>(FILTERDEMO_PROGRAM_DIR, FILTERDEMO_PROGRAM_DIR "/filterdemo",
                                             std::vector<std::string>{"FILTERDEMO_HOST=sdl"});
        ASSERT_TRUE(demo->Started());
        ASSERT_TRUE(WaitFor([&] { return (window = x.FindClient("main")) != 0 && x.Viewable(window); }))
            << "the window did not appear\n" << demo->Errors();
        ASSERT_TRUE(WaitFor([&] { return ShowsWindowedFrame(); })) << "no frame was drawn\n" << Why();
    }

    // Ends the demo with Esc, as a user would, and expects exit status 0.
    void Finish() {
        ASSERT_TRUE(Activate());
        Tool("xdotool key Escape");
        ExpectExitZero();
    }

    void ExpectExitZero() {
        int code = -1;
        bool signalled = false;
        ASSERT_TRUE(demo->WaitExit(20s, code, signalled)) << "the program did not end\n" << demo->Errors();
        EXPECT_FALSE(signalled);
        EXPECT_EQ(code, 0) << demo->Errors();
    }

    bool Activate() {
        return WaitFor([&] { return Area().width > 0 && Tool("xdotool windowactivate --sync " + Id(window)); }, 20s);
    }

    // The demo's window area on the screen; the window is looked up again when SDL has
    // replaced it by a new X window.
    Box Area() {
        Box b;
        if (!x.Geometry(window, b))
            if (XWindow again = x.FindClient("main")) x.Geometry(window = again, b);
        return b;
    }

    bool ShowsWindowedFrame() {
        Box b = Area();
        if (b.width != CLIENT_WIDTH || b.height != CLIENT_HEIGHT + MENU_BAR_HEIGHT) {
            why = "window " + Id(window) + " area " + std::to_string(b.width) + "x" + std::to_string(b.height);
            return false;
        }
        return ShowsFrame(x.Grab(b), 0, MENU_BAR_HEIGHT, &why);
    }

    bool ShowsFullscreenFrame() {
        Box b = Area(), s = x.Screen();
        if (b.x != 0 || b.y != 0 || b.width != s.width || b.height != s.height) {
            why = "window area " + std::to_string(b.width) + "x" + std::to_string(b.height) + " at " +
                  std::to_string(b.x) + "," + std::to_string(b.y);
            return false;
        }
        return ShowsFrame(x.Grab(b), 0, 0, &why);
    }

    // The window manager's frame: a title bar and border (frame extents), no request to
    // drop the decorations, and the user may resize and maximize.
    bool Framed() {
        Area();
        std::vector<long> motif = x.Cardinals(window, "_MOTIF_WM_HINTS");
        std::vector<long> extents = x.Cardinals(window, "_NET_FRAME_EXTENTS");
        std::vector<std::string> actions = x.AtomNames(window, "_NET_WM_ALLOWED_ACTIONS");
        auto allows = [&](const std::string& a) { return std::find(actions.begin(), actions.end(), a) != actions.end(); };
        bool undecorated = motif.size() >= 3 && (motif[0] & 2) && motif[2] == 0;
        bool titled = extents.size() == 4 && extents[2] > extents[0];
        why = std::string(undecorated ? "decorations off; " : "") + (titled ? "" : "no title bar; ") +
              (allows("_NET_WM_ACTION_RESIZE") ? "" : "cannot resize; ") +
              (allows("_NET_WM_ACTION_MAXIMIZE_HORZ") ? "" : "cannot maximize; ");
        return !undecorated && titled && allows("_NET_WM_ACTION_RESIZE") && allows("_NET_WM_ACTION_MAXIMIZE_HORZ") &&
               allows("_NET_WM_ACTION_MAXIMIZE_VERT");
    }

    std::string Why() const { return why; }

    void Save(const std::string& name) {
        SaveShot(x.Grab(x.Screen()), std::string(FILTERDEMO_SCREENSHOT_DIR) + "/" + name + ".png");
    }

    XSession x;
    std::unique_ptr<DemoProcess> demo;
    XWindow window = 0;
    std::string why;
};

// Alt+Enter goes to fullscreen and back wherever the pointer is: at each corner of the client
// area and outside the window. The pointer stays where the user left it, both modes show the
// demo's frame, and back in a window it has its title bar, border and resizing again.
TEST_F(DesktopRunTest, AltEnterRoundTripsWithThePointerAtTheCornersAndOutside) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(WaitFor([&] { return Framed(); })) << "the new window has no frame: " << Why();
    // Client-area offsets of the pointer; the last is below the window, outside it.
    const int places[][2] = {{0, 0},
                             {CLIENT_WIDTH - 1, 0},
                             {0, CLIENT_HEIGHT - 1},
                             {CLIENT_WIDTH - 1, CLIENT_HEIGHT - 1},
                             {40, CLIENT_HEIGHT + 200}};
    int round = 0;
    for (auto& place : places) {
        SCOPED_TRACE("pointer at client " + std::to_string(place[0]) + "," + std::to_string(place[1]));
        ++round;
        Box b = Area();
        std::pair<int, int> at{b.x + place[0], b.y + MENU_BAR_HEIGHT + place[1]};
        x.MovePointer(at.first, at.second);
        ASSERT_TRUE(Activate());
        Tool("xdotool key alt+Return");
        ASSERT_TRUE(WaitFor([&] { return ShowsFullscreenFrame(); })) << "fullscreen did not show a frame: " << Why();
        Save("alt-enter-" + std::to_string(round) + "-fullscreen");
        int px = 0, py = 0;
        x.Pointer(px, py);
        EXPECT_EQ(std::make_pair(px, py), at) << "the pointer moved on the way to fullscreen";
        Tool("xdotool key alt+Return");
        ASSERT_TRUE(WaitFor([&] { return ShowsWindowedFrame(); })) << "the window did not come back: " << Why();
        EXPECT_TRUE(WaitFor([&] { return Framed(); }, 10s)) << "the frame did not come back: " << Why();
        Save("alt-enter-" + std::to_string(round) + "-windowed");
        x.Pointer(px, py);
        EXPECT_EQ(std::make_pair(px, py), at) << "the pointer moved on the way back";
    }
    Finish();
}


// Another program destroys the window (as `xdotool windowclose` does): the program closes as
// after WM_CLOSE and exits 0, with no X error.
TEST_F(DesktopRunTest, AWindowDestroyedFromOutsideEndsTheProgramCleanly) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(Tool("xdotool windowclose " + Id(window)));
    ExpectExitZero();
    EXPECT_EQ(demo->Errors().find("X Error"), std::string::npos) << demo->Errors();
}

}  // namespace
