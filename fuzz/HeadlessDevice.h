// The device a fuzz target draws on: headless host, virtual clock, one small window.
#pragma once

#include <d3d9.h>

#include <memory>

#include "headless/HeadlessBackend.h"
#include "host/Host.h"

namespace fuzzsupport {

inline LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// One windowed 8x8 HAL device with a depth buffer, on the headless host, for the whole run.
inline IDirect3DDevice9* HeadlessDevice() {
    static IDirect3DDevice9* device = [] {
        host::Install(std::make_unique<host::HeadlessBackend>());
        host::Headless()->UseVirtualClock(true);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "FuzzDevice";
        RegisterClassA(&wc);
        HWND window = CreateWindowExA(0, "FuzzDevice", "fuzz", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                                      nullptr, nullptr);
        IDirect3D9* runtime = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS p = {};
        p.BackBufferWidth = p.BackBufferHeight = 8;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.Windowed = TRUE;
        p.hDeviceWindow = window;
        p.EnableAutoDepthStencil = TRUE;
        p.AutoDepthStencilFormat = D3DFMT_D24S8;
        IDirect3DDevice9* d = nullptr;
        if (!runtime || FAILED(runtime->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                                     D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &d)))
            __builtin_trap();
        return d;
    }();
    return device;
}

}  // namespace fuzzsupport
