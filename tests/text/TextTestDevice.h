// A windowed HAL device on a fresh headless host for the text tests.
#pragma once

#include <gtest/gtest.h>

#include <d3d9.h>
#include <windows.h>

#include <memory>

#include "d3d9/Testing.h"
#include "headless/HeadlessBackend.h"
#include "user32/Testing.h"

// Each test gets a new host, but no window or device until it asks for one. The first creation
// call makes the window and the runtime, later calls reuse both, and TearDown releases whatever
// exists.
class TextTestDevice : public ::testing::Test {
protected:
    void SetUp() override {
        host::Install(std::make_unique<host::HeadlessBackend>());
        user32::testing::Reset();
        d3d9::testing::ResetAll();
    }
    void TearDown() override {
        // Release returns the references still held, so a test must drop its own device references
        // before this point. EXPECT rather than ASSERT lets the rest of the teardown run after a
        // leak.
        if (device != nullptr) {
            EXPECT_EQ(device->Release(), 0u) << "the font left references on the device";
        }
        if (runtime != nullptr) runtime->Release();
        if (window != nullptr) DestroyWindow(window);
        d3d9::testing::ResetAll();
    }

    // Creates the device (call after setting any caps override).
    void CreateDevice(UINT width = 320, UINT height = 64) {
        // A fatal assertion returns only from the function it is in, so each nested call needs
        // this wrapper to stop its caller too.
        ASSERT_NO_FATAL_FAILURE(CreateDeviceOfType(D3DDEVTYPE_HAL, width, height, &device));
    }

    // A device of the type on the test's window (made by the first call); the caller releases it.
    void CreateDeviceOfType(D3DDEVTYPE type, UINT width, UINT height, IDirect3DDevice9** out) {
        // On later calls the size applies to the back buffer alone: after a 320 by 64 first call,
        // asking for 640 by 480 leaves the window as it was.
        if (window != nullptr) {
            ASSERT_NO_FATAL_FAILURE(CreateOnWindow(type, width, height, out));
            return;
        }
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "TextTest";
        RegisterClassA(&windowClass);
        // This is the outer size, frame and caption included, so the client area is smaller than
        // the back buffer.
        window = CreateWindowExA(0, "TextTest", "text", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 static_cast<int>(width), static_cast<int>(height), nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        runtime = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(runtime, nullptr);
        ASSERT_NO_FATAL_FAILURE(CreateOnWindow(type, width, height, out));
    }

    void CreateOnWindow(D3DDEVTYPE type, UINT width, UINT height, IDirect3DDevice9** out) {
        D3DPRESENT_PARAMETERS params = {};
        params.Windowed = TRUE;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.BackBufferWidth = width;
        params.BackBufferHeight = height;
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
        params.BackBufferCount = 1;
        params.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;  // the drawing tests read it back
        params.hDeviceWindow = window;
        ASSERT_EQ(runtime->CreateDevice(0, type, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, out), S_OK);
    }

    HWND window = nullptr;
    IDirect3D9* runtime = nullptr;
    IDirect3DDevice9* device = nullptr;
};
