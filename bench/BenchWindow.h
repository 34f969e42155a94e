// Shared by the device-level benchmarks: a fresh headless host with one plain window, and the
// windowed presentation their devices are created with.
#pragma once

#include <d3d9.h>

#include <cstdint>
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

// The benchmarks' 64x32 source image: red rising along x, green along y, blue fixed, opaque.
inline IDirect3DTexture9* CreateRampTexture(IDirect3DDevice9* device) {
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(device->CreateTexture(64, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr))) return nullptr;
    D3DLOCKED_RECT r;
    if (SUCCEEDED(texture->LockRect(0, &r, nullptr, 0))) {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(r.pBits) + y * r.Pitch)[x] =
                    0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 8) << 8 | 0x55;
        texture->UnlockRect(0);
    }
    return texture;
}

}  // namespace bench
