// Reset and lost devices: what blocks a Reset, the lost-device cycle, a fullscreen device
// losing activation, a desktop mode change, and injected Reset failures.
#include <functional>

#include "D3D9Fixture.h"

namespace d3d9test {
namespace {

using LostDeviceTest = D3D9Test;

// Three blockers are tried one at a time: a default-pool vertex buffer, a state block and a held
// back-buffer reference. Each is released before the next is made, so every refusal has a single
// cause. Once all three are gone, the same parameters must succeed.
TEST_F(LostDeviceTest, ResetFailsWhileDefaultPoolResourcesAndStateBlocksLive) {
    CreateWindowed(32, 32);
    // The size differs from the 32x32 device on purpose: the width of 64 read at the end can only
    // come from a Reset that took these parameters.
    D3DPRESENT_PARAMETERS p = Windowed(64, 48);
    p.hDeviceWindow = window;
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(9600, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &buffer,
                                         nullptr),
              D3D_OK);
    EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);
    // A refused Reset is not free of effect. The device was never lost, yet it now asks for a
    // reset. The test goes on creating a state block and a managed texture in this state, so
    // creation must still work there.
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    buffer->Release();

    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(device->CreateStateBlock(D3DSBT_ALL, &block), D3D_OK);
    EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);
    block->Release();
    // The back buffer belongs to the device, but GetBackBuffer hands out a reference, and holding
    // it blocks the Reset just as an object made by the caller does.
    IDirect3DSurface9* back = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);
    back->Release();

    // Managed resources survive; their contents stay.
    IDirect3DTexture9* managed = MakeTexture(2, 2, D3DFMT_A8R8G8B8, [](UINT x, UINT, uint8_t* row) {
        reinterpret_cast<uint32_t*>(row)[x] = 0xCAFEBABE;
    });
    // 99 is unlike the default of 0, so the later read shows whether Reset restored the defaults.
    // That read starts from ref = 1, so a GetRenderState that wrote nothing would fail the check
    // too.
    device->SetRenderState(D3DRS_ALPHAREF, 99);
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(managed->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(*static_cast<uint32_t*>(locked.pBits), 0xCAFEBABEu);
    managed->UnlockRect(0);
    managed->Release();
    DWORD ref = 1;
    device->GetRenderState(D3DRS_ALPHAREF, &ref);
    EXPECT_EQ(ref, 0u);  // state returns to the defaults
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DSURFACE_DESC desc;
    back->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 64u);
    back->Release();
}

// Every kind of default-pool object blocks a Reset; other pools and shaders do not, since the
// shell keeps its managed textures, cursor surface and effect's shader across resets.
TEST_F(LostDeviceTest, EveryDefaultPoolKindBlocksResetAndNothingElseDoes) {
    // The reset size equals the current one, so a refusal can only come from the object that is
    // alive, not from the parameters.
    CreateWindowed(32, 32);
    D3DPRESENT_PARAMETERS p = Windowed(32, 32);
    p.hDeviceWindow = window;
    // ps_2_0: def c0, 1, 0, 0, 1; mov oC0, c0.
    static const DWORD shaderCode[] = {0xFFFF0200, 0x05000051, 0xA00F0000, 0x3F800000, 0x00000000, 0x00000000,
                                       0x3F800000, 0x02000001, 0x800F0800, 0xA0E40000, 0x0000FFFF};
    IDirect3DDevice9* d = device;
    // The helpers drop the HRESULT: a failed creation shows up as a null pointer, which the loop
    // asserts on with the name of the case. Returning IUnknown lets one table hold textures,
    // surfaces, buffers and shaders.
    auto texture = [d](DWORD usage, D3DPOOL pool) -> IUnknown* {
        IDirect3DTexture9* t = nullptr;
        d->CreateTexture(4, 4, 1, usage, D3DFMT_A8R8G8B8, pool, &t, nullptr);
        return t;
    };
    auto plain = [d](D3DPOOL pool) -> IUnknown* {
        IDirect3DSurface9* s = nullptr;
        d->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, pool, &s, nullptr);
        return s;
    };
    auto buffer = [d](DWORD usage, D3DPOOL pool) -> IUnknown* {
        IDirect3DVertexBuffer9* b = nullptr;
        d->CreateVertexBuffer(64, usage, 0, pool, &b, nullptr);
        return b;
    };
    struct Case {
        const char* what;
        bool blocks;
        // Creation is deferred to the loop so that one object lives at a time. If the table held
        // ready-made objects, the default-pool ones would block the Reset in the cases that expect
        // success.
        std::function<IUnknown*()> make;
    } cases[] = {
        {"default texture", true, [&] { return texture(0, D3DPOOL_DEFAULT); }},
        {"render-target texture", true, [&] { return texture(D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT); }},
        {"default offscreen surface", true, [&] { return plain(D3DPOOL_DEFAULT); }},
        {"render target", true, [&]() -> IUnknown* {
             IDirect3DSurface9* s = nullptr;
             d->CreateRenderTarget(4, 4, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &s, nullptr);
             return s;
         }},
        {"depth-stencil surface", true, [&]() -> IUnknown* {
             IDirect3DSurface9* s = nullptr;
             d->CreateDepthStencilSurface(4, 4, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, FALSE, &s, nullptr);
             return s;
         }},
        {"default vertex buffer", true, [&] { return buffer(0, D3DPOOL_DEFAULT); }},
        {"managed texture", false, [&] { return texture(0, D3DPOOL_MANAGED); }},
        {"system-memory texture", false, [&] { return texture(0, D3DPOOL_SYSTEMMEM); }},
        {"scratch surface", false, [&] { return plain(D3DPOOL_SCRATCH); }},
        {"system-memory surface", false, [&] { return plain(D3DPOOL_SYSTEMMEM); }},
        {"managed vertex buffer", false, [&] { return buffer(0, D3DPOOL_MANAGED); }},
        {"system-memory vertex buffer", false, [&] { return buffer(0, D3DPOOL_SYSTEMMEM); }},
        {"pixel shader", false, [&]() -> IUnknown* {
             IDirect3DPixelShader9* s = nullptr;
             d->CreatePixelShader(shaderCode, &s);
             return s;
         }},
    };
    for (const Case& c : cases) {
        IUnknown* object = c.make();
        ASSERT_NE(object, nullptr) << c.what;
        EXPECT_EQ(device->Reset(&p), c.blocks ? D3DERR_INVALIDCALL : D3D_OK) << c.what;
        // A count of 0 shows that the test held the last reference, so nothing of this object is
        // left to disturb the next case.
        EXPECT_EQ(object->Release(), 0u) << c.what;
        // After a blocking case this Reset proves that the release alone lifted the block, and it
        // brings the device back to a working state for the next case. It is an ASSERT because a
        // failure here would spoil all later cases.
        ASSERT_EQ(device->Reset(&p), D3D_OK) << c.what;
    }
}

TEST_F(LostDeviceTest, ALostDeviceReportsLostThenNotResetThenWorksAfterReset) {
    CreateWindowed(32, 32);
    // The 2 is the number of TestCooperativeLevel calls that still report a lost device. The
    // Present and Reset below do not use it up: after both, two calls return D3DERR_DEVICELOST and
    // the third returns D3DERR_DEVICENOTRESET.
    ASSERT_EQ(d3d9::testing::LoseDevice(device, 2), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS p = Windowed(32, 32);
    p.hDeviceWindow = window;
    EXPECT_EQ(device->Reset(&p), D3DERR_DEVICELOST);  // not yet resettable
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // Drawing while lost is accepted and does nothing.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
    // Present keeps returning D3DERR_DEVICELOST even though the device can now be reset.
    // TestCooperativeLevel is the call that tells the two states apart, so a caller must poll it
    // before trying Reset.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// Here the loss follows from window activation instead of an injected fault. A host focus event
// travels through the message queue, makes the window inactive, and the device reports itself lost
// until focus returns and a Reset succeeds.
TEST_F(LostDeviceTest, AFullscreenDeviceIsLostWhileItsWindowIsInactive) {
    D3DPRESENT_PARAMETERS p = Windowed(800, 600);
    p.Windowed = FALSE;
    ASSERT_EQ(Create(p), D3D_OK);
    p.hDeviceWindow = window;
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    host::SurfaceId surface = user32::HostSurfaceOf(window);
    host::Event focus;
    focus.surface = surface;
    focus.type = host::EventType::FocusLost;
    // Queueing alone changes nothing the test relies on: the message loop below has to run before
    // the window counts as inactive, which the ASSERT after it confirms.
    headless->QueueEvent(focus);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    ASSERT_FALSE(user32::IsWindowActive(window));
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    // While the window is inactive a Reset is refused as lost, so an application cannot take the
    // screen back from the background.
    EXPECT_EQ(device->Reset(&p), D3DERR_DEVICELOST);
    EXPECT_FALSE(headless->Surface(surface)->fullscreen);  // the desktop comes back

    focus.type = host::EventType::FocusGained;
    headless->QueueEvent(focus);
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    ASSERT_TRUE(user32::IsWindowActive(window));
    // Focus makes the device resettable but does not repair it. The first poll already says not
    // reset, with no further lost report, and the Reset below is what restores fullscreen and
    // D3D_OK.
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    EXPECT_TRUE(headless->Surface(surface)->fullscreen);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
}

TEST_F(LostDeviceTest, ADesktopModeChangeLosesAWindowedDevice) {
    CreateWindowed(32, 32);
    host::DisplayInfo display = headless->Display(0);
    // The first listed mode becomes the desktop mode. The test depends on it differing from the
    // current desktop, since otherwise there would be no change to notice.
    display.desktop = display.modes[0];
    headless->SetDisplays({display});
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // Unlike the injected loss there is no waiting phase: the new mode is already in place, so the
    // first poll allows a Reset.
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    D3DPRESENT_PARAMETERS p = Windowed(32, 32);
    p.hDeviceWindow = window;
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
}

TEST_F(LostDeviceTest, AChosenResetFailsWithTheChosenResultAndMayBeRetried) {
    CreateWindowed(32, 32);
    D3DPRESENT_PARAMETERS p = Windowed(32, 32);
    p.hDeviceWindow = window;
    // The 1 selects the next Reset, and the fault is used up by it: the first call returns the
    // chosen result, and the second, with the same parameters, succeeds.
    d3d9::testing::FailReset(1, D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(device->Reset(&p), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->Reset(&p), D3D_OK);

    // A budget too small for the new back buffer fails the same way, without leaking memory.
    d3d9::testing::SetVideoMemoryBudget(32 * 32 * 4);
    // The budget of 32 * 32 * 4 = 4096 bytes just holds the present back buffer, while 64x64 at
    // four bytes a pixel needs 16384.
    D3DPRESENT_PARAMETERS big = Windowed(64, 64);
    big.hDeviceWindow = window;
    EXPECT_EQ(device->Reset(&big), D3DERR_OUTOFVIDEOMEMORY);
    // Zero means that the old 4096-byte buffer is gone as well, so after this failure the device
    // has no back buffer until a later Reset succeeds. The next one fits the budget exactly.
    EXPECT_EQ(d3d9::testing::VideoMemoryInUse(device), 0u);
    EXPECT_EQ(device->Reset(&p), D3D_OK);
}

}  // namespace
}  // namespace d3d9test
