// What the SDL backend needs of an X11 server that SDL itself does not offer. A call that
// takes one of the backend's SDL windows uses SDL's connection, and does nothing (returns
// false) when that window is not on X11.
#pragma once

#include <SDL.h>

namespace host::x11 {

// The pointer's position on the server now. SDL's own global position is only refreshed by
// device motion, so it misses a pointer that another program moved.
bool PointerPosition(SDL_Window* window, int& x, int& y);

// Whether a window-system message SDL passed on is a key press from the X server (and not
// another X event, or a message of another window system).
bool IsKeyPress(const SDL_SysWMmsg* message);

}  // namespace host::x11
