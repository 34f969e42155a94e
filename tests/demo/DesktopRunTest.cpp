// The built program on an X server with a window manager (openbox, under Xvfb), met as a
// user meets it: keys through xdotool, window-manager actions, the pointer, and what the
// screen shows. Screenshots of each case are written beside the test for a person to see.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>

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

    // A frame at the window's present size: the demo's panels at the top left of the client
    // area and its background everywhere else, down to the bottom corners.
    bool ShowsFrameFilling(const Box& b, int top) {
        Shot shot = x.Grab(b);
        if (!ShowsFrame(shot, 0, top, &why)) return false;
        const int corners[][2] = {{2, shot.height - 3}, {shot.width - 3, shot.height - 3}, {shot.width - 3, top + 2}};
        for (auto& c : corners)
            if (shot.At(c[0], c[1]) != CLEAR_COLOUR) {
                why = "pixel (" + std::to_string(c[0]) + "," + std::to_string(c[1]) + ") of the " +
                      std::to_string(b.width) + "x" + std::to_string(b.height) + " window is not the background";
                return false;
            }
        return true;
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
        EXPECT_TRUE(WaitFor([&] {
            Box now = Area();
            return now.x == b.x && now.y == b.y;
        }, 10s)) << "the window came back at " << Area().x << "," << Area().y << ", not at " << b.x << "," << b.y;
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

// The window manager's maximize behaves as a resize: the whole larger client area shows a
// frame drawn at its size, and restoring gives back the window's own size and frame.
TEST_F(DesktopRunTest, MaximizeAndRestoreShowAFrameAtEachSize) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(Tool("wmctrl -i -r " + Id(window) + " -b add,maximized_vert,maximized_horz"));
    Box s = x.Screen();
    EXPECT_TRUE(WaitFor([&] {
        Box b = Area();
        return b.width == s.width && b.height > s.height / 2 && ShowsFrameFilling(b, MENU_BAR_HEIGHT);
    })) << "the maximized window does not show a whole frame: " << Why();
    Save("maximized");
    ASSERT_TRUE(Tool("wmctrl -i -r " + Id(window) + " -b remove,maximized_vert,maximized_horz"));
    EXPECT_TRUE(WaitFor([&] { return ShowsWindowedFrame() && ShowsFrameFilling(Area(), MENU_BAR_HEIGHT); }))
        << "the restored window does not show its frame: " << Why();
    Save("restored");
    Finish();
}

// Right after a resize (by the window manager, as a drag does), every screenshot taken,
// each within 30 ms of the last, shows the demo's frame: never a blank client area.
TEST_F(DesktopRunTest, NoBlankFrameReachesTheScreenAfterAResize) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const int sizes[][2] = {{CLIENT_WIDTH + 120, CLIENT_HEIGHT + 90}, {CLIENT_WIDTH + 40, CLIENT_HEIGHT + 20},
                            {CLIENT_WIDTH, CLIENT_HEIGHT}};
    int shotCount = 0, slowShots = 0;  // slow: more than 30 ms after the one before (a loaded machine)
    for (auto& size : sizes) {
        SCOPED_TRACE("client " + std::to_string(size[0]) + "x" + std::to_string(size[1]));
        ASSERT_TRUE(Tool("xdotool windowsize " + Id(window) + " " + std::to_string(size[0]) + " " +
                         std::to_string(size[1] + MENU_BAR_HEIGHT)));
        auto start = std::chrono::steady_clock::now(), last = start;
        bool resized = false;
        while (std::chrono::steady_clock::now() - start < 600ms) {
            Box b = Area();
            Shot shot = x.Grab(b);
            auto now = std::chrono::steady_clock::now();
            if (now - last > 30ms) ++slowShots;
            last = now;
            ++shotCount;
            resized = resized || (b.width == size[0] && b.height == size[1] + MENU_BAR_HEIGHT);
            if (!ShowsFrame(shot, 0, MENU_BAR_HEIGHT, &why)) {
                SaveShot(shot, std::string(FILTERDEMO_SCREENSHOT_DIR) + "/resize-blank.png");
                FAIL() << "a blank or broken frame after the resize, " +
                              std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count()) +
                              " ms after it: " + why;
            }
        }
        EXPECT_TRUE(resized) << "the window did not take the size";
        EXPECT_TRUE(WaitFor([&] { return ShowsFrameFilling(Area(), MENU_BAR_HEIGHT); })) << Why();
        Save("resized-" + std::to_string(size[0]) + "x" + std::to_string(size[1]));
    }
    std::printf("resize test: %d screenshots, %d of them over 30 ms after the one before\n", shotCount, slowShots);
    EXPECT_LT(slowShots * 10, shotCount) << "the screen was not looked at often enough to tell";
    Finish();
}

// A failure report is a dialog of the program's window: transient for it, of the dialog
// type, modal, neither resizable nor maximizable, and centred on it, and is written to
// standard error too. Enter answers it, and the program, which cannot go on without its
// media, exits 0.
TEST_F(DesktopRunTest, AMessageBoxIsAModalDialogCentredOnItsWindow) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("filterdemo-box-" + std::to_string(getpid()));
    fs::create_directories(folder);
    fs::copy_file(fs::path(FILTERDEMO_PROGRAM_DIR) / "hlsl.fx", folder / "hlsl.fx", fs::copy_options::overwrite_existing);
    demo = std::make_unique<DemoProcess>(folder.string(), FILTERDEMO_PROGRAM_DIR "/filterdemo",
                                         std::vector<std::string>{"FILTERDEMO_HOST=sdl"});
    XWindow box = 0;
    ASSERT_TRUE(WaitFor([&] {
        for (XWindow w : x.Clients())
            if (x.Title(w) == "main" && x.TransientFor(w) != 0 && x.Viewable(w)) box = w;
        return box != 0;
    })) << "no box transient for a window appeared\n" << demo->Errors();
    window = x.TransientFor(box);
    EXPECT_EQ(x.Title(window), "main");
    auto has = [](const std::vector<std::string>& list, const char* item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    };
    EXPECT_TRUE(has(x.AtomNames(box, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_DIALOG"));
    EXPECT_TRUE(has(x.AtomNames(box, "_NET_WM_STATE"), "_NET_WM_STATE_MODAL"));
    std::vector<std::string> actions;
    ASSERT_TRUE(WaitFor([&] { return !(actions = x.AtomNames(box, "_NET_WM_ALLOWED_ACTIONS")).empty(); }));
    EXPECT_TRUE(has(actions, "_NET_WM_ACTION_CLOSE"));
    EXPECT_FALSE(has(actions, "_NET_WM_ACTION_MAXIMIZE_HORZ"));
    EXPECT_FALSE(has(actions, "_NET_WM_ACTION_RESIZE"));
    Box owner, b;
    ASSERT_TRUE(x.Geometry(window, owner) && x.Geometry(box, b));
    // Centred on the window, to within the difference of their frames (a title bar).
    EXPECT_NEAR(b.x + b.width / 2, owner.x + owner.width / 2, 4);
    EXPECT_NEAR(b.y + b.height / 2, owner.y + owner.height / 2, 24);
    // The box draws the icon its flags ask for (MB_ICONERROR: a red disc) at its left.
    EXPECT_TRUE(WaitFor([&] {
        Box now;
        if (!x.Geometry(box, now)) return false;
        Shot shot = x.Grab({now.x, now.y, 60, now.height});
        for (uint32_t p : shot.pixels)
            if (((p >> 16) & 0xFF) > 180 && ((p >> 8) & 0xFF) < 90 && (p & 0xFF) < 90) return true;
        return false;
    })) << "no error icon in the box";
    Save("message-box");
    ASSERT_TRUE(WaitFor([&] { return Tool("xdotool windowactivate --sync " + Id(box)); }, 20s));
    Tool("xdotool key Return");
    ExpectExitZero();
    // A user at a terminal reads the box there too, after what the loader said it missed.
    const std::string said = demo->Errors();
    size_t loader = said.find("D3DX: D3DXCreateTextureFromFile: cannot use 'src.bmp' (no such file)");
    size_t echoed = said.find("filterdemo: message box \"main\":\nCould not load required media.");
    EXPECT_NE(loader, std::string::npos) << said;
    EXPECT_NE(echoed, std::string::npos) << said;
    EXPECT_LT(loader, echoed) << said;
    fs::remove_all(folder);
}

// The window, created at the default position, is placed by the window manager: it does not
// ask for a position, and it is not where the program's provisional default would put it
// (its client area at 52,71, as without a window manager).
TEST_F(DesktopRunTest, TheWindowManagerPlacesTheWindow) {
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_FALSE(x.AsksForPosition(window));
    Box b = Area();
    EXPECT_GT(std::abs(b.x - 52) + std::abs(b.y - 71), 40) << "the window is at " << b.x << "," << b.y;
    Save("placed");
    Finish();
}

// An X server of the test's own (no window manager), which the test may end while a program
// is connected to it. Number() is empty when Xvfb could not be started.
class PrivateServer {
public:
    PrivateServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            int null = open("/dev/null", O_RDWR);
            if (null >= 0) dup2(null, 0), dup2(null, 1), dup2(null, 2);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char digits[16] = {};
        ssize_t got = pid_ > 0 ? read(fds[0], digits, sizeof digits - 1) : 0;
        close(fds[0]);
        for (ssize_t i = 0; i < got && digits[i] >= '0' && digits[i] <= '9'; ++i) number_ += digits[i];
    }
    ~PrivateServer() { End(); }
    const std::string& Number() const { return number_; }
    // SIGKILL drops every connection at once, as a crashed server does; a server told to end
    // (SIGTERM) first destroys the windows, which the program takes as being closed.
    void End(int signal = SIGTERM) {
        if (pid_ <= 0) return;
        kill(pid_, signal);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    std::string number_;
};

// The X server dies under the running program: it ends within seconds, saying why, and does
// not hang in its exit-time teardown waiting for replies from the dead connection.
TEST_F(DesktopRunTest, TheProgramEndsWhenItsXServerGoesAway) {
    PrivateServer server;
    if (server.Number().empty()) GTEST_SKIP() << "Xvfb could not be started";
    const std::string display = "DISPLAY=:" + server.Number();
    demo = std::make_unique<DemoProcess>(FILTERDEMO_PROGRAM_DIR, FILTERDEMO_PROGRAM_DIR "/filterdemo",
                                         std::vector<std::string>{"FILTERDEMO_HOST=sdl", display});
    ASSERT_TRUE(demo->Started());
    ASSERT_TRUE(WaitFor([&] { return Tool("env " + display + " xdotool search --onlyvisible --name '^main$'"); }))
        << "the window did not appear\n" << demo->Errors();
    std::this_thread::sleep_for(2s);  // mid-run, presenting frames, as a user meets it
    server.End(SIGKILL);
    int code = -1;
    bool signalled = false;
    ASSERT_TRUE(demo->WaitExit(20s, code, signalled)) << "the program did not end\n" << demo->Errors();
    EXPECT_FALSE(signalled);
    EXPECT_EQ(code, 1);
    EXPECT_NE(demo->Errors().find("the connection to the X server was lost"), std::string::npos) << demo->Errors();
}

}  // namespace
