// Shared by the device-level benchmarks: a fresh headless host with one plain window, and the
// windowed presentation their devices are created with.
#pragma once

#include <d3d9.h>

#include <memory>

#include "headless/HeadlessBackend.h"
#include "host/Host.h"
#include "user32/Testing.h"

namespace bench {

inline LRESULT CALLBACK PlainWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

// Installs a new headless host and opens a visible window of the given class on it.
inline HWND OpenHeadlessWindow(const char* className, int width, int height) {
    host::Install(std::make_unique<host::HeadlessBackend>());
    user32::testing::Reset();
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PlainWindowProc;
    wc.lpszClassName = className;
    RegisterClassA(&wc);
    return CreateWindowExA(0, className, "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, width, height, nullptr,
                           nullptr, nullptr, nullptr);
}

// One X8R8G8B8 back buffer in the window, discarded on present, presented without waiting.
inline D3DPRESENT_PARAMETERS WindowedPresentation(UINT width, UINT height, HWND window) {
    D3DPRESENT_PARAMETERS p = {};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = window;
    p.Windowed = TRUE;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return p;
}

}  // namespace bench
