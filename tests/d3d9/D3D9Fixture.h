// Shared set-up for the runtime tests: a fresh headless host with a virtual clock and a
// fresh window system, a window, a runtime object and windowed devices, and read-back of
// a device's render target through GetRenderTargetData.
#pragma once

#include <d3d9.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "d3d9/Testing.h"
#include "headless/HeadlessBackend.h"
#include "host/Host.h"
#include "user32/Presentation.h"
#include "user32/Testing.h"

namespace d3d9test {

// Leaves each message to the default handling, so the window adds no behaviour of its own to a
// test.
inline LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// The bytes of a render target through GetRenderTargetData, row after row of `pitch` bytes.
inline std::vector<uint8_t> TargetBytes(IDirect3DDevice9* d, IDirect3DSurface9* target, INT* pitch = nullptr) {
    // GetRenderTargetData needs a system-memory surface of the target's size and format, so the
    // copy is created from its description.
    D3DSURFACE_DESC desc;
    target->GetDesc(&desc);
    IDirect3DSurface9* copy = nullptr;
    EXPECT_EQ(d->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
    EXPECT_EQ(d->GetRenderTargetData(target, copy), D3D_OK);
    D3DLOCKED_RECT r;
    EXPECT_EQ(copy->LockRect(&r, nullptr, D3DLOCK_READONLY), D3D_OK);
    // The vector holds whole pitches, including any padding at the end of a row. Callers must step
    // by the returned pitch and not by width times texel size.
    std::vector<uint8_t> bytes(size_t(r.Pitch) * desc.Height);
    std::memcpy(bytes.data(), r.pBits, bytes.size());
    if (pitch) *pitch = r.Pitch;
    copy->UnlockRect();
    copy->Release();
    return bytes;
}

class D3D9Test : public ::testing::Test {
protected:
    // The backend is installed before the resets and the window, which are followed by the
    // runtime. A failed ASSERT here skips the test body, yet TearDown still runs, which is why it
    // checks its pointers. No device is made: a test picks its own size and type.
    void SetUp() override {
        host::Install(std::make_unique<host::HeadlessBackend>());
        headless = host::Headless();
        headless->UseVirtualClock(true);
        user32::testing::Reset();
        d3d9::testing::ResetAll();
        WNDCLASSA wc = {};
        wc.lpfnWndProc = PlainWindowProc;
        wc.lpszClassName = "D3D9Test";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "D3D9Test", "test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        runtime = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(runtime, nullptr);
    }

    void TearDown() override {
        if (device) {
            // The device goes before the runtime that made it. Its count reaches zero only if the
            // test has released the objects that hold the device, so a leak fails the test.
            EXPECT_EQ(device->Release(), 0u) << "the test leaked device objects";
        }
        device = nullptr;
        if (runtime) runtime->Release();
        d3d9::testing::ResetAll();
        user32::testing::Reset();
    }

    static D3DPRESENT_PARAMETERS Windowed(UINT width, UINT height, D3DFORMAT format = D3DFMT_X8R8G8B8) {
        D3DPRESENT_PARAMETERS p = {};
        p.BackBufferWidth = width;
        p.BackBufferHeight = height;
        p.BackBufferFormat = format;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.Windowed = TRUE;
        p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        return p;
    }

    // The parameters come by value, so filling in the window leaves the caller's copy alone.
    // Without out, the device lands in the fixture and TearDown releases it; with out, the caller
    // must release it.
    HRESULT Create(D3DPRESENT_PARAMETERS p, D3DDEVTYPE type = D3DDEVTYPE_HAL, IDirect3DDevice9** out = nullptr) {
        if (!p.hDeviceWindow) p.hDeviceWindow = window;
        IDirect3DDevice9** target = out ? out : &device;
        return runtime->CreateDevice(D3DADAPTER_DEFAULT, type, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, target);
    }

    // The ASSERT returns from this helper only, so after a failed creation the test body goes on
    // with a null device.
    void CreateWindowed(UINT width, UINT height, D3DDEVTYPE type = D3DDEVTYPE_HAL, bool depth = false) {
        D3DPRESENT_PARAMETERS p = Windowed(width, height);
        if (depth) {
            p.EnableAutoDepthStencil = TRUE;
            p.AutoDepthStencilFormat = D3DFMT_D24S8;
        }
        ASSERT_EQ(Create(p, type), D3D_OK);
    }

    // The render target of dev as 32-bit values (X8R8G8B8/A8R8G8B8 targets).
    static std::vector<uint32_t> ReadBack(IDirect3DDevice9* dev, UINT& width, UINT& height) {
        IDirect3DSurface9* target = nullptr;
        // EXPECT is used because ASSERT cannot return from a function that has a value to return.
        // The reference this call adds to the target is released at the end.
        EXPECT_EQ(dev->GetRenderTarget(0, &target), D3D_OK);
        D3DSURFACE_DESC desc;
        target->GetDesc(&desc);
        width = desc.Width;
        height = desc.Height;
        IDirect3DSurface9* copy = nullptr;
        EXPECT_EQ(dev->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                   nullptr),
                  D3D_OK);
        EXPECT_EQ(dev->GetRenderTargetData(target, copy), D3D_OK);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // The result is packed without row padding, so pixel (x, y) is at y * width + x whatever
        // the pitch. In a 4-wide target, (1, 1) is index 5.
        std::vector<uint32_t> pixels(size_t(width) * height);
        for (UINT y = 0; y < height; ++y)
            for (UINT x = 0; x < width; ++x)
                pixels[size_t(y) * width + x] =
                    reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch)[x];
        copy->UnlockRect();
        copy->Release();
        target->Release();
        return pixels;
    }

    std::vector<uint32_t> ReadBack(UINT& width, UINT& height) { return ReadBack(device, width, height); }

    // A managed texture filled by fill(x, y) → texel bytes written through LockRect.
    template <class Fill>
    IDirect3DTexture9* MakeTexture(UINT width, UINT height, D3DFORMAT format, Fill fill,
                                   IDirect3DDevice9* dev = nullptr) {
        if (!dev) dev = device;
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(dev->CreateTexture(width, height, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < height; ++y)
            for (UINT x = 0; x < width; ++x) fill(x, y, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
        texture->UnlockRect(0);
        return texture;
    }

    host::HeadlessBackend* headless = nullptr;
    HWND window = nullptr;
    IDirect3D9* runtime = nullptr;
    // Null until a test creates a device, and overwritten without a release if one is created here
    // twice.
    IDirect3DDevice9* device = nullptr;
};

// Pre-transformed textured vertex (D3DFVF_XYZRHW | D3DFVF_TEX1), as the demo's panels use.
struct TexturedVertex {
    float x, y, z, rhw, u, v;
};
constexpr DWORD TEXTURED_FVF = D3DFVF_XYZRHW | D3DFVF_TEX1;

// Pre-transformed coloured, textured vertex (D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1), as the font uses.
struct FontVertex {
    // The vertex format fixes the order: the diffuse colour sits between rhw and the texture
    // coordinate. The stride is 28 bytes.
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};
constexpr DWORD FONT_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// The demo's panel i as a triangle fan: x0 = 10 + 340·i, 320×160 at y = 10.
inline void PanelQuad(int i, TexturedVertex (&quad)[4]) {
    // Panel 1 starts at x = 350 and ends at 670, leaving 20 pixels between neighbours. The corners
    // run clockwise from the top left, and u and v span the whole texture.
    float x0 = float(10 + 340 * i);
    quad[0] = {x0, 10, 0, 1, 0, 0};
    quad[1] = {x0 + 320, 10, 0, 1, 1, 0};
    quad[2] = {x0 + 320, 170, 0, 1, 1, 1};
    quad[3] = {x0, 170, 0, 1, 0, 1};
}

}  // namespace d3d9test
