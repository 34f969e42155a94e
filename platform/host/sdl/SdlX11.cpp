// X11 requests the SDL backend makes on SDL's own connection, and the X error handler that
// lets it survive a window destroyed from outside (kept apart: Xlib's macros clash with the
// backend's names).
#include "sdl/SdlX11.h"

#include <SDL_syswm.h>
#include <X11/Xutil.h>

#include "sdl/X11Library.h"

#include <unistd.h>

#include <set>

namespace host::x11 {

namespace {

Display* DisplayOf(SDL_Window* window) {
    if (!window) return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
}

::Window IdOf(SDL_Window* window) {
    if (!window) return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
}

std::set<::Window> seen, gone;  // ids of windows SDL made; those destroyed from outside
XErrorHandler previous = nullptr;
Display* connection = nullptr;  // SDL's, once a window has been watched

// A window SDL made on this connection. The server gives each client its own range of ids,
// at least 2^20 long and aligned to its length, and SDL may replace a window by a new one
// before the new id is seen here, so any id in the range of one seen counts.
constexpr int CLIENT_ID_BITS = 20;
bool Ours(XID id) {
    if (id == 0) return false;
    auto it = seen.lower_bound(id & ~((XID(1) << CLIENT_ID_BITS) - 1));
    return it != seen.end() && (*it >> CLIENT_ID_BITS) == (id >> CLIENT_ID_BITS);
}

// Errors about a window of ours mean it no longer exists (SDL's requests raced with its
// destruction by another program); every other error goes to the handler that was there
// before (SDL's, which ends the process as Xlib's does). Once a window has gone under it,
// SDL also makes requests from the failed replies about it, naming windows that are no
// windows (0, or whatever its reply buffer held); those fail the same way. Its OpenGL
// drawable fails with the extension's own error code.
bool lostOne = false;
constexpr int FIRST_EXTENSION_ERROR = 128;
int OnError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable ||
        error->error_code >= FIRST_EXTENSION_ERROR) {
        if (Ours(error->resourceid)) {
            gone.insert(error->resourceid);
            lostOne = true;
            return 0;
        }
        if (lostOne) return 0;
    }
    return previous ? previous(display, error) : 0;
}

// The connection itself is gone (the server ended or dropped us). Xlib ends the process once
// this handler returns, running the exit-time destructors, and SDL's teardown there waits for
// replies that never come, at full speed and deaf to SIGTERM. Nothing can be drawn or saved
// any more, so the process ends here, at once, saying why.
int OnConnectionLost(Display*) {
    static const char message[] = "filterdemo: the connection to the X server was lost; ending the program\n";
    ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
    (void)written;
    _exit(1);
}

}  // namespace

bool PointerPosition(SDL_Window* window, int& x, int& y) {
    Display* d = DisplayOf(window);
    if (!d) return false;
    ::Window root = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned mask = 0;
    return XQueryPointer(d, DefaultRootWindow(d), &root, &child, &x, &y, &wx, &wy, &mask) == True;
}

void MakeDialog(SDL_Window* window) {
    Display* d = DisplayOf(window);
    ::Window id = IdOf(window);
    if (!d || !id) return;
    auto atom = [d](const char* name) { return XInternAtom(d, name, False); };
    Atom type = atom("_NET_WM_WINDOW_TYPE_DIALOG");
    XChangeProperty(d, id, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);
    Atom modal = atom("_NET_WM_STATE_MODAL");
    XChangeProperty(d, id, atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeAppend, reinterpret_cast<unsigned char*>(&modal),
                    1);
    // Motif hints: the functions and decorations of a fixed-size dialog.
    constexpr long MWM_HINTS_FUNCTIONS = 1, MWM_HINTS_DECORATIONS = 2;
    constexpr long MWM_FUNC_MOVE = 4, MWM_FUNC_CLOSE = 32;
    constexpr long MWM_DECOR_BORDER = 2, MWM_DECOR_TITLE = 8, MWM_DECOR_MENU = 16;
    long hints[5] = {MWM_HINTS_FUNCTIONS | MWM_HINTS_DECORATIONS, MWM_FUNC_MOVE | MWM_FUNC_CLOSE,
                     MWM_DECOR_BORDER | MWM_DECOR_TITLE | MWM_DECOR_MENU, 0, 0};
    Atom motif = atom("_MOTIF_WM_HINTS");
    XChangeProperty(d, id, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(hints), 5);
    XFlush(d);
}

void LeavePlacementToWindowManager(SDL_Window* window) {
    Display* d = DisplayOf(window);
    ::Window id = IdOf(window);
    if (!d || !id) return;
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) return;
    long supplied = 0;
    if (XGetWMNormalHints(d, id, hints, &supplied)) {
        hints->flags &= ~(USPosition | PPosition);
        XSetWMNormalHints(d, id, hints);
    }
    XFree(hints);
}

void EndOnConnectionLoss() { XSetIOErrorHandler(OnConnectionLost); }

void Watch(SDL_Window* window) {
    ::Window id = IdOf(window);
    if (!id) return;
    seen.insert(id);
    if (previous) return;
    connection = DisplayOf(window);
    previous = XSetErrorHandler(OnError);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

// SDL hides a window before destroying it and waits for the server's UnmapNotify, which a
// window that is already gone may never bring (or SDL has taken it already): one is put at
// the head of the connection's queue for the wait to find.
void PrepareDestroy(SDL_Window* window) {
    ::Window id = IdOf(window);
    Display* d = DisplayOf(window);
    if (!d || !id || !gone.count(id)) return;
    XEvent unmap{};
    unmap.xunmap.type = UnmapNotify;
    unmap.xunmap.display = d;
    unmap.xunmap.event = id;
    unmap.xunmap.window = id;
    XPutBackEvent(d, &unmap);
}

void Forget(SDL_Window* window) { gone.erase(IdOf(window)); }

void ForgetAll() {
    // Errors of requests already made still come to this handler.
    if (connection) XSync(connection, False);
    seen.clear();
    gone.clear();
    lostOne = false;
    if (previous) XSetErrorHandler(previous);
    previous = nullptr;
    connection = nullptr;
}

void NoteEvent(const SDL_SysWMmsg* message) {
    if (!message || message->subsystem != SDL_SYSWM_X11) return;
    const XEvent& e = message->msg.x11.event;
    if (e.type == DestroyNotify && Ours(e.xdestroywindow.window)) {
        gone.insert(e.xdestroywindow.window);
        lostOne = true;
    }
}

bool Gone(SDL_Window* window) {
    ::Window id = IdOf(window);
    return id && gone.count(id);
}

bool IsKeyPress(const SDL_SysWMmsg* message) {
    return message && message->subsystem == SDL_SYSWM_X11 && message->msg.x11.event.type == KeyPress;
}

}  // namespace host::x11
