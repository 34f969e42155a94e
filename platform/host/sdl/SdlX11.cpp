// X11 requests the SDL backend makes on SDL's own connection (kept apart: Xlib's macros
// clash with the backend's names).
#include "sdl/SdlX11.h"

#include <SDL_syswm.h>

namespace host::x11 {

namespace {

Display* DisplayOf(SDL_Window* window) {
    if (!window) return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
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

bool IsKeyPress(const SDL_SysWMmsg* message) {
    return message && message->subsystem == SDL_SYSWM_X11 && message->msg.x11.event.type == KeyPress;
}

}  // namespace host::x11
