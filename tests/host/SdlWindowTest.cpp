// The SDL backend on a real X server (run under Xvfb): a window appears with the asked
// title and client size, a key sent to it arrives as the right message, a message box
// appears as its own window and closes on Enter, and a dialog is its own window whose
// drop-down list opens as a popup and answers the keyboard.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/ProcessTempDir.h"
#include "host/Host.h"
#include "user32/Presentation.h"
#include "user32/Testing.h"

namespace host {
std::unique_ptr<Backend> CreateSdlBackend();
}

namespace {

std::vector<std::pair<UINT, WPARAM>> received;

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_CHAR || m == WM_ENTERMENULOOP ||
        m == WM_EXITMENULOOP || m == WM_COMMAND)
        received.push_back({m, m == WM_COMMAND ? LOWORD(w) : w});
    return DefWindowProcA(h, m, w, l);
}

std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

// A shell command that gives the window the input focus: `windowfocus --sync` waits for the
// focus without end when the server refuses it (a window not yet viewable), so each try has
// a time limit and is repeated.
std::string Focus(const std::string& window) {
    return "(for i in $(seq 20); do timeout 2 xdotool windowfocus --sync " + window +
           " && break; sleep 0.1; done)";
}

// A shell command that waits, at most ten seconds, until this process shows `count` windows
// (the menu's popup is a window of its own).
std::string AwaitWindows(int count) {
    return "(for i in $(seq 200); do [ $(xdotool search --onlyvisible --pid " + std::to_string(getpid()) +
           " 2>/dev/null | wc -l) -eq " + std::to_string(count) + " ] && break; sleep 0.05; done)";
}

// A shell command that waits, at most ten seconds, until the window has the input focus.
std::string AwaitFocus(const std::string& window) {
    return "(for i in $(seq 200); do [ \"$(xdotool getwindowfocus 2>/dev/null)\" = " + window +
           " ] && break; sleep 0.05; done)";
}

// Pumps messages until done() holds or about ten seconds of real time have passed.
template <typename Done>
bool PumpUntil(Done done) {
    for (int i = 0; i < 1000 && !done(); ++i) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        if (done()) break;
        usleep(10000);
    }
    return done();
}

class SdlWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
        // Opening the display right after the previous case switched display modes and shut
        // SDL down can fail on a busy server for a moment: try again a few times.
        std::unique_ptr<host::Backend> sdl;
        std::string error;
        for (int attempt = 0; attempt < 20 && !sdl; ++attempt) {
            if (attempt) usleep(100000);
            sdl = host::CreateSdlBackend();
            if (!sdl) error = SDL_GetError();
        }
        ASSERT_TRUE(sdl) << "SDL could not open the display: " << error;
        host::Install(std::move(sdl));
        user32::testing::Reset();
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "Xvfb Window";
        ASSERT_NE(RegisterClassA(&wc), 0);
        alarm(90);  // never hang the run, whatever the X server does
    }
    void TearDown() override {
        alarm(0);
        user32::testing::Reset();
        host::Install(nullptr);
    }
};

TEST_F(SdlWindowTest, WindowKeysAndMessageBox) {
    RECT r{0, 0, 320, 200};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    HWND w = CreateWindowExA(0, "Xvfb Window", "xvfb window test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                             r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(w);
    std::string id = Shell("timeout 10 xdotool search --sync --name '^xvfb window test$' | head -n1");
    ASSERT_FALSE(id.empty()) << "the window did not appear on the X server";
    id.erase(id.find_last_not_of("\n") + 1);
    std::string geometry = Shell("xdotool getwindowgeometry " + id);
    EXPECT_NE(geometry.find("Geometry: 320x200"), std::string::npos) << geometry;

    Shell(Focus(id) + "; xdotool key F2");
    EXPECT_TRUE(PumpUntil([] {
        for (auto& [m, k] : received)
            if (m == WM_KEYDOWN && k == VK_F2) return true;
        return false;
    })) << "F2 did not arrive as WM_KEYDOWN VK_F2";

    // The box answers when Enter reaches it; a helper finds its window and presses Enter.
    std::string found = ProcessTempDir() + "xvfb_box_window";
    std::remove(found.c_str());
    Shell("(for i in $(seq 200); do id=$(xdotool search --name '^Box Caption$' 2>/dev/null | head -n1); "
          "[ -n \"$id\" ] && break; sleep 0.05; done; echo $id > " + found +
          "; [ -n \"$id\" ] && " + Focus("$id") + " && xdotool key Return) >/dev/null 2>&1 &");
    int answer = MessageBoxA(w, "First line\nSecond line", "Box Caption", MB_OK | MB_ICONWARNING);
    EXPECT_EQ(answer, IDOK);
    std::ifstream in(found);
    std::string boxId;
    std::getline(in, boxId);
    EXPECT_FALSE(boxId.empty()) << "the message box was not a window of its own";
    EXPECT_NE(boxId, id);
    EXPECT_TRUE(user32::testing::Failures().empty());
    DestroyWindow(w);
}

TEST_F(SdlWindowTest, StyleChangesReachTheSdlWindowAndFullscreenUsesADisplayMode) {
    host::Backend& h = host::Current();
    ASSERT_GE(h.DisplayCount(), 1);
    host::DisplayInfo d = h.Display(0);
    EXPECT_EQ(d.bounds.width, 1280);
    EXPECT_EQ(d.bounds.height, 1024);
    EXPECT_EQ(d.desktop.width, 1280u);
    EXPECT_FALSE(d.modes.empty());

    HWND w = CreateWindowExA(0, "Xvfb Window", "xvfb style test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300, 200,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(w);
    // The backend's surfaces are SDL windows; the style decides their frame and sizing.
    SDL_Window* sdlWindow = SDL_GetWindowFromID(user32::HostSurfaceOf(w));
    ASSERT_TRUE(sdlWindow);
    EXPECT_TRUE(SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_RESIZABLE);
    SetWindowLongA(w, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_SYSMENU | WS_VISIBLE));
    EXPECT_TRUE(SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_BORDERLESS);
    EXPECT_FALSE(SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_RESIZABLE);
    SetWindowLongA(w, GWL_STYLE, static_cast<LONG>(WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    EXPECT_FALSE(SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_BORDERLESS);
    SetWindowPos(w, nullptr, 60, 70, 400, 300, SWP_NOZORDER);
    RECT client;
    GetClientRect(w, &client);
    int cw = 0, ch = 0;
    SDL_GetWindowSize(sdlWindow, &cw, &ch);
    EXPECT_EQ(cw, client.right);
    EXPECT_EQ(ch, client.bottom);

    host::SurfaceId surface = user32::HostSurfaceOf(w);
    EXPECT_TRUE(h.EnterFullscreen(surface, 0, d.desktop));
    host::DisplayMode impossible{12345, 77, 60, host::PixelFormat::X8R8G8B8};
    EXPECT_FALSE(h.EnterFullscreen(surface, 0, impossible));
    h.LeaveFullscreen(surface);
    DestroyWindow(w);
}

TEST_F(SdlWindowTest, TheMenuOpensWithAltAndAMnemonicChoosesItsItem) {
    received.clear();
    HWND w = CreateWindowExA(0, "Xvfb Window", "xvfb menu test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 400, 200,
                             nullptr, LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(141)), nullptr, nullptr);
    ASSERT_TRUE(w);
    std::string id = Shell("timeout 10 xdotool search --sync --name '^xvfb menu test$' | head -n1");
    ASSERT_FALSE(id.empty());
    id.erase(id.find_last_not_of("\n") + 1);
    // The menu loop is modal, so a helper types while it runs, each key once the menu shows
    // what the last one did: Alt+F opens "&File", Esc closes it, a second Esc leaves the menu.
    auto saw = [](UINT m, WPARAM v) {
        for (auto& [rm, rv] : received)
            if (rm == m && rv == v) return true;
        return false;
    };
    Shell("(" + Focus(id) + "; xdotool key alt+f; " + AwaitWindows(2) + "; xdotool key Escape; " + AwaitWindows(1) +
          "; " + AwaitFocus(id) + "; xdotool key Escape) >/dev/null 2>&1 &");
    ASSERT_TRUE(PumpUntil([&] { return saw(WM_EXITMENULOOP, FALSE); })) << "the menu loop did not run and end";
    EXPECT_TRUE(saw(WM_ENTERMENULOOP, FALSE));
    EXPECT_FALSE(saw(WM_COMMAND, 40006));
    // A user who still holds Alt while the popup appears (and takes the focus, where no window
    // manager keeps it) and lets go of it afterwards keeps the menu open; X chooses "E&xit".
    received.clear();
    Shell("(" + Focus(id) + "; xdotool keydown alt key f; " + AwaitWindows(2) +
          "; xdotool keyup alt; xdotool key x) >/dev/null 2>&1 &");
    EXPECT_TRUE(PumpUntil([&] { return saw(WM_COMMAND, 40006); })) << "E&xit did not send its command";
    DestroyWindow(w);
}

struct DialogRun {
    std::vector<int> selChanges;  // selection of the adapter list at each CBN_SELCHANGE
    bool droppedDown = false;
    bool ownerDisabled = false;
};
DialogRun* dialogRun = nullptr;

INT_PTR CALLBACK SettingsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            for (const char* name : {"Adapter A", "Adapter B", "Adapter C"})
                SendDlgItemMessageA(dialog, 1002, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
            SendDlgItemMessageA(dialog, 1002, CB_SETCURSEL, 0, 0);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == 1002 && HIWORD(wParam) == CBN_DROPDOWN) {
                dialogRun->droppedDown = true;
                dialogRun->ownerDisabled = !IsWindowEnabled(GetParent(dialog));
            }
            if (LOWORD(wParam) == 1002 && HIWORD(wParam) == CBN_SELCHANGE)
                dialogRun->selChanges.push_back(
                    static_cast<int>(SendDlgItemMessageA(dialog, 1002, CB_GETCURSEL, 0, 0)));
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        default: return FALSE;
    }
}

TEST_F(SdlWindowTest, ADialogIsItsOwnWindowAndItsListDropsDownAsAPopup) {
    HWND w = CreateWindowExA(0, "Xvfb Window", "xvfb dialog owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 400, 200,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(w);
    std::string ownerId = Shell("timeout 10 xdotool search --sync --name '^xvfb dialog owner$' | head -n1");
    ASSERT_FALSE(ownerId.empty());
    ownerId.erase(ownerId.find_last_not_of("\n") + 1);
    // A helper waits for the dialog's own window, then F4 opens the adapter list (the first
    // tab stop has the focus), Down and Enter take the next adapter, Esc cancels. With
    // FILTERDEMO_XVFB_SHOT set, the screen is saved there while the list is open.
    std::string found = ProcessTempDir() + "xvfb_dialog_window";
    std::remove(found.c_str());
    const char* shot = std::getenv("FILTERDEMO_XVFB_SHOT");
    std::string screenshot = shot ? "import -window root '" + std::string(shot) + "'; " : "";
    Shell("(for i in $(seq 200); do id=$(xdotool search --name '^Direct3D Settings$' 2>/dev/null | head -n1); "
          "[ -n \"$id\" ] && break; sleep 0.05; done; echo $id > " + found + "; [ -n \"$id\" ] && " + Focus("$id") +
          " && sleep 0.3 && xdotool key F4 && sleep 0.6 && " + screenshot +
          "xdotool key Down && sleep 0.2 && xdotool key Return && sleep 0.3 && xdotool key Escape) >/dev/null 2>&1 &");
    DialogRun run;
    dialogRun = &run;
    INT_PTR result = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(144), w, SettingsProc, 0);
    dialogRun = nullptr;
    EXPECT_EQ(result, IDCANCEL);
    std::ifstream in(found);
    std::string dialogId;
    std::getline(in, dialogId);
    EXPECT_FALSE(dialogId.empty()) << "the dialog was not a window of its own";
    EXPECT_NE(dialogId, ownerId);
    EXPECT_TRUE(run.ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(w));
    EXPECT_TRUE(run.droppedDown);
    EXPECT_EQ(run.selChanges, std::vector<int>{1});
    EXPECT_TRUE(user32::testing::Failures().empty());
    DestroyWindow(w);
}

}  // namespace
