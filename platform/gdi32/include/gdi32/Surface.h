// What gdi32 offers the window system beyond the public calls: device contexts that draw
// into pixel blocks the caller owns (window backing stores, the screen), and their clipping.
//
// How user32 uses it:
//   - GetDC(window): CreateDCForPixels(store, w, h, pitch), then SetViewportOrgEx to the
//     client origin inside the store and SetDCDeviceClip to the client (or child) rectangle;
//     ReleaseDC: DeleteDC. Drawing never touches pixels outside the DC's clip.
//   - GetDC(NULL): CreateDCForPixels(nullptr, displayWidth, displayHeight, 0): a screen DC
//     that answers GetDeviceCaps and serves CreateCompatibleDC; drawing into it is discarded.
//   - SetScreenSize: what CreateCompatibleDC(NULL) and GetDeviceCaps(HORZRES/VERTRES) of such
//     a memory DC report (default 1280 x 1024).
// Pixels are 32 bits, blue in the low byte; GDI writes 0 in the top byte of pixels it draws.
// FillRect takes real brushes only (use GetSysColorBrush for system colours).
#pragma once

#include <windows.h>

#include <cstdint>

namespace gdi32 {

// A DC drawing into width x height pixels at bgra, rows pitchBytes apart (top row first).
// bgra may be null: the DC has a size but draws nothing. NULL for a negative size or a
// pitch smaller than a row. Delete with DeleteDC; the pixels stay the caller's.
HDC CreateDCForPixels(uint32_t* bgra, int width, int height, int pitchBytes);

// Limits all drawing of the DC to rect, in device pixels (before the viewport origin is
// applied); null restores the whole surface. Replaces any earlier device clip and resets
// the clip that IntersectClipRect narrowed. FALSE for a handle that is not a DC.
BOOL SetDCDeviceClip(HDC dc, const RECT* rect);

// The size of the screen as memory DCs made without a reference DC report it.
void SetScreenSize(int width, int height);

}  // namespace gdi32
