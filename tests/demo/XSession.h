// A client connection to the test's own X server, for tests that meet the built program as
// a user does: finds its windows, reads what the window manager and the program set on them,
// grabs what the screen shows, moves the pointer, and sends keys and window-manager
// requests through xdotool.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct _XDisplay;

namespace desktop {

using XWindow = unsigned long;  // an X window id (Xlib stays out of the tests' headers)

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

// Pixels as 0x00RRGGBB, rows top first.
struct Shot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF; }
};

class XSession {
public:
    XSession();  // opens $DISPLAY; Ok() tells whether it could
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;
    bool Ok() const { return display_ != nullptr; }

    // The managed top-level windows (the window manager's client list), oldest first.
    std::vector<XWindow> Clients();
    XWindow FindClient(const std::string& title);  // 0 when there is none
    std::string Title(XWindow w);
    bool Exists(XWindow w);

    std::vector<long> Cardinals(XWindow w, const char* property);  // 32-bit items of any type
    std::vector<std::string> AtomNames(XWindow w, const char* property);
    XWindow TransientFor(XWindow w);  // 0 when not transient
    bool AsksForPosition(XWindow w);   // its size hints say the program or the user chose where it goes
    // Where the window's own area (inside the window manager's frame) is on the screen.
    bool Geometry(XWindow w, Box& box);
    bool Viewable(XWindow w);

    Shot Grab(const Box& box);  // what the screen shows there
    void MovePointer(int x, int y);
    void Pointer(int& x, int& y);
    Box Screen();

private:
    ::_XDisplay* display_ = nullptr;
};

// Runs a shell command with xdotool or wmctrl; false when it failed or took over 10 s.
bool Tool(const std::string& command);
std::string Id(XWindow w);  // as those tools take it

// Waits until done() holds, checking every 10 ms, at most the given time.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));

// Writes a shot as PNG (for a person to look at); false when it could not.
bool SaveShot(const Shot& shot, const std::string& path);

}  // namespace desktop
