// What the Direct3D 9 runtime asks of the window system: the host surface behind a window,
// showing rendered pixels as a window's client area, and the window's activation state.
#pragma once

#include <windows.h>

#include <cstdint>

#include "host/Host.h"

namespace user32 {

// The host surface of a top-level window, or of the top-level ancestor of a child window;
// host::NO_SURFACE when the handle is not a live window.
host::SurfaceId HostSurfaceOf(HWND window);

// Shows a block of 32-bit pixels (blue in the low byte) as the window's client area:
// the pixels are stretched to the client size when the sizes differ, drawn below the menu
// bar when the window has one, and handed to the host. False when the window is not live.
bool PresentClientPixels(HWND window, int width, int height, int pitchBytes, const uint32_t* bgra);

// True while the window (or its top-level ancestor) is the active window of the process.
bool IsWindowActive(HWND window);

}  // namespace user32
