// The test's X client: window-manager properties, geometry, screen grabs, the pointer.
#include "XSession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/wait.h>

#include <cstdlib>
#include <thread>

#include "host/Snapshot.h"

namespace desktop {

namespace {

// Windows come and go while a test looks at them; a request about one that is gone is
// answered with an error, which must not end the test.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// Owns the buffer Xlib allocates for a property's value and frees it on scope exit, so pass it by
// reference: two copies would free the same buffer.
struct Property {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned char* data = nullptr;
    ~Property() {
        if (data) XFree(data);
    }
};

// A missing property also returns Success but leaves data null, hence the second test. The length
// limit counts 32-bit units, so at most 16384 bytes are read and a longer value is cut off there.
bool Read(Display* d, XWindow w, const char* name, Property& p) {
    Atom atom = XInternAtom(d, name, False);
    unsigned long after = 0;
    return XGetWindowProperty(d, w, atom, 0, 4096, False, AnyPropertyType, &p.type, &p.format, &p.count, &after,
                              &p.data) == Success &&
           p.data;
}

}  // namespace

XSession::XSession() {
    // The handler is process-wide rather than tied to one connection. Xlib's default handler would
    // exit the process on the first request about a vanished window.
    XSetErrorHandler(IgnoreErrors);
    display_ = XOpenDisplay(nullptr);
}

XSession::~XSession() {
    if (display_) XCloseDisplay(display_);
}

std::vector<XWindow> XSession::Clients() {
    std::vector<XWindow> out;
    Property p;
    if (!Read(display_, DefaultRootWindow(display_), "_NET_CLIENT_LIST", p) || p.format != 32) return out;
    // Xlib hands over format 32 items as C longs, 8 bytes each on 64-bit Linux, so reading them as
    // uint32_t would split every id in two.
    auto* ids = reinterpret_cast<unsigned long*>(p.data);
    out.assign(ids, ids + p.count);
    return out;
}

XWindow XSession::FindClient(const std::string& title) {
    for (XWindow w : Clients())
        if (Title(w) == title) return w;
    return 0;
}

std::string XSession::Title(XWindow w) {
    Property p;
    if (Read(display_, w, "_NET_WM_NAME", p) && p.format == 8)
        return std::string(reinterpret_cast<char*>(p.data), p.count);
    // A second Property is used because the first may still hold a buffer of another format, which
    // refilling it would leak.
    Property legacy;
    if (Read(display_, w, "WM_NAME", legacy) && legacy.format == 8)
        return std::string(reinterpret_cast<char*>(legacy.data), legacy.count);
    return {};
}

bool XSession::Exists(XWindow w) {
    XWindowAttributes a;
    return XGetWindowAttributes(display_, w, &a) != 0;
}

bool XSession::Viewable(XWindow w) {
    XWindowAttributes a;
    // IsViewable needs the window and all its ancestors mapped; a mapped window inside an unmapped
    // frame does not count.
    return XGetWindowAttributes(display_, w, &a) != 0 && a.map_state == IsViewable;
}

std::vector<long> XSession::Cardinals(XWindow w, const char* property) {
    Property p;
    if (!Read(display_, w, property, p) || p.format != 32) return {};
    auto* items = reinterpret_cast<long*>(p.data);
    return std::vector<long>(items, items + p.count);
}

std::vector<std::string> XSession::AtomNames(XWindow w, const char* property) {
    std::vector<std::string> names;
    // Cardinals checks only the item size, not the type, so it serves for atom lists too. Ids the
    // server cannot name are skipped, which can make the result shorter than the property.
    for (long a : Cardinals(w, property)) {
        char* name = XGetAtomName(display_, static_cast<Atom>(a));
        if (!name) continue;
        names.emplace_back(name);
        XFree(name);
    }
    return names;
}

XWindow XSession::TransientFor(XWindow w) {
    ::Window owner = 0;
    return XGetTransientForHint(display_, w, &owner) ? owner : 0;
}

bool XSession::AsksForPosition(XWindow w) {
    XSizeHints* hints = XAllocSizeHints();
    long supplied = 0;
    // USPosition marks a position the user chose, PPosition one the program chose; either is
    // enough. A window without size hints gives false.
    bool asks = hints && XGetWMNormalHints(display_, w, hints, &supplied) && (hints->flags & (USPosition | PPosition));
    if (hints) XFree(hints);
    return asks;
}

bool XSession::Geometry(XWindow w, Box& box) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, w, &a)) return false;
    ::Window child = 0;
    int x = 0, y = 0;
    // The attributes' own x and y are relative to the parent, which is the frame once the window
    // manager has reparented the window, so the window's origin is translated to root coordinates
    // instead.
    if (!XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &x, &y, &child)) return false;
    box = {x, y, a.width, a.height};
    return true;
}

Shot XSession::Grab(const Box& box) {
    Shot shot;
    Box screen = Screen();
    // XGetImage fails for an area reaching off the root window, so the box is clipped first. A box
    // at (-10, 5) sized 100x50 on a larger screen gives a 90x50 shot whose pixel (0, 0) is screen
    // pixel (0, 5). A box wholly outside gives an empty shot.
    int x0 = std::max(box.x, 0), y0 = std::max(box.y, 0);
    int x1 = std::min(box.x + box.width, screen.width), y1 = std::min(box.y + box.height, screen.height);
    if (x1 <= x0 || y1 <= y0) return shot;
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), x0, y0, static_cast<unsigned>(x1 - x0),
                              static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
    if (!image) return shot;
    shot.width = x1 - x0;
    shot.height = y1 - y0;
    shot.pixels.resize(static_cast<size_t>(shot.width) * shot.height);
    // XGetPixel copes with the image's byte order and depth; bits above the colour are stored as
    // they come and masked off by Shot::At.
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            shot.pixels[static_cast<size_t>(y) * shot.width + x] = static_cast<uint32_t>(XGetPixel(image, x, y));
    XDestroyImage(image);
    return shot;
}

void XSession::MovePointer(int x, int y) {
    // With no source window the move is unconditional, and with the root as destination x and y
    // are absolute. The request has no reply, so XSync waits until the server has processed it.
    XWarpPointer(display_, 0, DefaultRootWindow(display_), 0, 0, 0, 0, x, y);
    XSync(display_, False);
}

void XSession::Pointer(int& x, int& y) {
    ::Window root = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &wx, &wy, &mask);
}

Box XSession::Screen() {
    return {0, 0, DisplayWidth(display_, DefaultScreen(display_)), DisplayHeight(display_, DefaultScreen(display_))};
}

bool Tool(const std::string& command) {
    // timeout exits with 124 when it has to stop the command, so running too long counts as
    // failure like any other nonzero status.
    int status = std::system(("timeout 10 " + command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Id(XWindow w) { return std::to_string(w); }

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // The condition is tested before the clock, so it is tried at least once even with a zero
        // limit, and once more after the last sleep.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool SaveShot(const Shot& shot, const std::string& path) {
    std::string error;
    // An empty shot, as Grab returns on failure, is refused before the writer is called. The row
    // stride is four bytes per pixel.
    return shot.width > 0 && host::WritePng(path, shot.width, shot.height, shot.width * 4, shot.pixels.data(), error);
}

}  // namespace desktop
