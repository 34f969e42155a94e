// user32's internal records: window classes, windows, menus and the per-thread state that
// the API files share. Only user32 sources include this.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/Host.h"

namespace user32 {

struct WindowClass {
    std::string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int clsExtra = 0;
    int wndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON iconSmall = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::string menuName;
    std::vector<uint8_t> extra;
    bool system = false;  // registered by user32 itself (message boxes, menus, controls)
};

// State of a window of one of user32's own classes (dialogs, controls); owned by the window
// record, so it goes with the window.
struct WindowExtension {
    virtual ~WindowExtension() = default;
};

struct Window {
    HWND handle = nullptr;
    WindowClass* cls = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string title;
    RECT rect{};  // window rectangle: screen coordinates (top level) or parent-client coordinates (child)
    HWND parent = nullptr;
    HWND owner = nullptr;
    HMENU menu = nullptr;  // menu bar of a top-level window
    UINT_PTR id = 0;       // control id of a child window
    HINSTANCE instance = nullptr;
    LONG_PTR userData = 0;
    std::vector<uint8_t> extra;
    std::vector<HWND> children;  // in creation (z) order

    host::SurfaceId surface = host::NO_SURFACE;  // top-level windows only
    bool minimized = false;
    bool maximized = false;
    bool hasRestoreRect = false;
    RECT restoreRect{};  // the window rectangle to return to when a maximized window is restored
    bool created = false;     // WM_CREATE has returned
    bool destroying = false;  // DestroyWindow is running
    bool needsPaint = false;
    bool needsErase = false;
    bool placedByHost = false;  // created at CW_USEDEFAULT: the host's window manager places it
    POINT defaultPosition{};    // the provisional position it was given then
    bool presentedByDevice = false;  // a Direct3D device has shown frames in its client area
    bool menuBarDirty = true;
    int menuHighlight = -1;  // bar item drawn highlighted by the menu loop

    std::unique_ptr<WindowExtension> extension;

    // Backing store of a top-level window: the menu bar rows followed by the client area.
    std::vector<uint32_t> pixels;
    int storeWidth = 0;
    int storeHeight = 0;
    // The host keeps the store's last presented pixels itself (PresentAdopting) and `pixels`
    // holds a block of the same size with an older frame under the same menu bar rows:
    // ReclaimStore copies the last frame back.
    bool storeLent = false;
};

struct MenuItem {
    UINT flags = 0;  // MF_* bits
    UINT_PTR id = 0;
    std::string text;
    HMENU popup = nullptr;
};

struct Menu {
    HMENU handle = nullptr;
    bool popup = false;
    std::vector<MenuItem> items;
};

// A posted message, with the modifier state that held when its input arrived.
struct QueuedMessage {
    MSG msg{};
    bool input = false;
    uint32_t modifiers = 0;
};

// The whole window-system state of the (one) GUI thread.
struct State {
    std::map<std::string, std::unique_ptr<WindowClass>> classes;  // key: lower-case name
    ATOM nextAtom = 0xC000;
    std::map<uintptr_t, std::unique_ptr<Window>> windows;
    uintptr_t nextWindow = 0x10010;
    std::vector<HWND> topLevel;  // creation order
    std::map<uintptr_t, std::unique_ptr<Menu>> menus;
    uintptr_t nextMenu = 0x20010;

    std::deque<QueuedMessage> queue;
    bool quitPending = false;
    int quitCode = 0;
    DWORD lastMessageTime = 0;

    HWND active = nullptr;
    HWND focus = nullptr;
    HWND capture = nullptr;
    bool appActive = false;

    uint8_t keys[256] = {};  // bit 7: down, bit 0: toggled
    uint32_t modifiers = 0;  // of the message last removed from the queue
    bool menuKeyPending = false;  // Alt or F10 went down with no key in between

    int modalDepth = 0;
};

State& S();

// Window lookups: null for handles that are not live windows.
Window* FindWindowRecord(HWND handle);
Window* TopLevelOf(Window* w);
Window* WindowOfSurface(host::SurfaceId surface);
Menu* FindMenuRecord(HMENU handle);
WindowClass* FindClassRecord(const char* name);  // name or MAKEINTATOM
std::string Lower(const std::string& s);

// Geometry (Geometry.cpp): fixed frame metrics of this window system.
constexpr int METRIC_BORDER = 1;
constexpr int METRIC_DLGFRAME = 3;
constexpr int METRIC_FRAME = 4;
constexpr int METRIC_CAPTION = 19;
constexpr int METRIC_MENU = 19;
int FrameThickness(DWORD style, DWORD exStyle);
int CaptionHeight(DWORD style);
int MenuBarHeight(const Window* w);
RECT ClientRectOnScreen(const Window* w);  // client area in screen coordinates
host::Rect SurfaceRectOf(const Window* w);  // menu bar + client on the desktop
uint32_t SurfaceFlagsOf(DWORD style, DWORD exStyle, bool visible);
// Moves/resizes a window to rect (its own coordinate space) and tells the host and the
// window procedure about it (WM_MOVE, WM_SIZE). A change the host reported itself is not
// handed back to it (tellHost false): the host has it already, and a half-applied copy of
// it (a new position with the old size) would undo the rest.
void ApplyWindowRect(Window* w, const RECT& rect, bool notify, bool tellHost = true);
// Sends WM_GETMINMAXINFO and hands the minimum tracking size to the host.
void ApplyMinimumSize(Window* w);
// The rectangle a top-level window takes when maximized: its display, with the frame
// outside it, as WM_GETMINMAXINFO leaves it.
RECT MaximizedRect(Window* w);
POINT ClientOrigin(const Window* w);  // client (0,0) in screen coordinates

// Painting (Paint.cpp)
void ResizeStore(Window* w);
void PresentStore(Window* w);  // hands the backing store to the host
void ReclaimStore(Window* w);  // takes back a store lent to the host, before it is read or drawn into
// Presents the store, letting the host keep the block itself rather than a copy (storeLent).
void PresentStoreLending(Window* w);
void InvalidateWindow(Window* w, bool erase);

// Menus (MenuBar.cpp, MenuLoop.cpp)
void DrawMenuBar(Window* w);
int MenuBarItemAt(Window* w, int x);
int MenuBarItemLeft(Window* w, int index);
void RunMenuLoop(Window* w, int barItem, bool openPopup, bool byMouse);
int MnemonicIndex(Menu* menu, unsigned char c);

// Queue (Queue.cpp)
void PostInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, uint32_t modifiers);
// Retrieves the next message like GetMessage; false when the host can never deliver one
// (headless with no scripted input left): a failure is then recorded.
bool NextMessage(MSG& msg, const char* loopName);
void NoteFailure(const std::string& what);

// Host events (HostEvents.cpp)
void PumpHost(int timeoutMs);
// Turns one host event into the messages it stands for, at once.
void TranslateHostEvent(const host::Event& event);

// Scripted test steps (ScriptSteps.cpp): a step is a host event of type None carrying a
// token; it becomes a marker among the input messages and its function runs when the queue
// has nothing else to do. Until then the host is not pumped, so the script waits for it.
bool IsStepEvent(const host::Event& event);
void PostStepMarker(const host::Event& event);
bool StepPending();
bool IsStepMarker(const QueuedMessage& message);
bool RunPendingStep();  // false when no step waits
void ResetSteps();

// Activation (Windows.cpp)
void ActivateWindow(Window* w);
void DeactivateWindow(Window* w, bool appLosesFocus);
HWND SetFocusInternal(HWND window);

// Cursors and icons (Icons.cpp)
void ApplyCursor(HCURSOR cursor);
void SetSurfaceIcon(Window* w, HICON icon);

// Modal state: while above zero, windows disabled by a modal box get no input.
bool AcceptsInput(Window* w);

}  // namespace user32
