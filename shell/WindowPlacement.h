// Placing the main window at its remembered windowed rectangle, shared by the device
// lifecycle and the mode switches.
#pragma once

#include <windows.h>

// SetWindowPos to the rectangle (left, top, width, height), not topmost, shown.
void PlaceWindowAt(HWND window, const RECT& rect);
