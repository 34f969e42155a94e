// Device creation and its parameter rules, fullscreen switching, COM lifetime of the
// device and its children, and the injected CreateDevice failures.
#include "D3D9Fixture.h"

namespace d3d9test {
namespace {

using DeviceTest = D3D9Test;

// Every case starts from its own windowed 64x64 description and breaks one rule, so a refusal can
// be put down to that rule. The rules on behavior flags, device type and window come after the
// table, with unchanged parameters passed straight to CreateDevice.
TEST_F(DeviceTest, InvalidPresentParametersAreRefused) {
    struct Case {
        const char* what;
        // Lambdas without captures convert to this plain function pointer, so a row carries its
        // change but no state of its own.
        void (*change)(D3DPRESENT_PARAMETERS&);
    } cases[] = {
        {"four back buffers", [](D3DPRESENT_PARAMETERS& p) { p.BackBufferCount = 4; }},
        {"no swap effect", [](D3DPRESENT_PARAMETERS& p) { p.SwapEffect = D3DSWAPEFFECT(0); }},
        {"multisampling", [](D3DPRESENT_PARAMETERS& p) { p.MultiSampleType = D3DMULTISAMPLE_2_SAMPLES; }},
        {"a quality level", [](D3DPRESENT_PARAMETERS& p) { p.MultiSampleQuality = 1; }},
        {"refresh rate in a window", [](D3DPRESENT_PARAMETERS& p) { p.FullScreen_RefreshRateInHz = 60; }},
        {"interval two in a window", [](D3DPRESENT_PARAMETERS& p) { p.PresentationInterval = D3DPRESENT_INTERVAL_TWO; }},
        {"colour as depth format", [](D3DPRESENT_PARAMETERS& p) {
             // Both fields are needed: Direct3D ignores AutoDepthStencilFormat while
             // EnableAutoDepthStencil is FALSE.
             p.EnableAutoDepthStencil = TRUE;
             p.AutoDepthStencilFormat = D3DFMT_X8R8G8B8;
         }},
        {"10-bit back buffer", [](D3DPRESENT_PARAMETERS& p) { p.BackBufferFormat = D3DFMT_A2R10G10B10; }},
        {"fullscreen mode the display lacks", [](D3DPRESENT_PARAMETERS& p) {
             p.Windowed = FALSE;
             p.BackBufferWidth = 1000;
             p.BackBufferHeight = 700;
         }},
        {"fullscreen at a missing rate", [](D3DPRESENT_PARAMETERS& p) {
             // 800x600 is a mode the fullscreen test below enters at 60 Hz, so only the rate of 85
             // can cause this refusal.
             p.Windowed = FALSE;
             p.BackBufferWidth = 800;
             p.BackBufferHeight = 600;
             p.FullScreen_RefreshRateInHz = 85;
         }},
    };
    for (const Case& c : cases) {
        D3DPRESENT_PARAMETERS p = Windowed(64, 64);
        c.change(p);
        IDirect3DDevice9* d = nullptr;
        EXPECT_EQ(Create(p, D3DDEVTYPE_HAL, &d), D3DERR_INVALIDCALL) << c.what;
        // The pointer starts null, so this checks that a refused create stores nothing in it.
        EXPECT_EQ(d, nullptr) << c.what;
    }
    D3DPRESENT_PARAMETERS p = Windowed(64, 64);
    IDirect3DDevice9* d = nullptr;
    // The first value names no vertex processing and the last names two kinds, where the API asks
    // for exactly one. The three between are well formed and are refused as well, so hardware and
    // mixed processing are not offered here.
    for (DWORD behavior : {DWORD(0), DWORD(D3DCREATE_HARDWARE_VERTEXPROCESSING),
                           DWORD(D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE),
                           DWORD(D3DCREATE_MIXED_VERTEXPROCESSING),
                           DWORD(D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING)})
        EXPECT_EQ(runtime->CreateDevice(0, D3DDEVTYPE_HAL, window, behavior, &p, &d), D3DERR_INVALIDCALL) << behavior;
    // The same parameters with a software device type give a different error: the request is
    // valid, but there is no such device.
    EXPECT_EQ(runtime->CreateDevice(0, D3DDEVTYPE_SW, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &d),
              D3DERR_NOTAVAILABLE);
    // A windowed device takes its window from hDeviceWindow or else from the focus window. Both
    // are null here, which leaves nothing to present to.
    p.hDeviceWindow = nullptr;
    EXPECT_EQ(runtime->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &d),
              D3DERR_INVALIDCALL);
}

// Zero sizes, an unknown format and a count of zero ask the runtime to choose. It writes its
// choices back into p, which is why p is passed to CreateDevice by address and then read.
TEST_F(DeviceTest, WindowedDefaultsComeFromTheWindowAndTheDesktop) {
    D3DPRESENT_PARAMETERS p = Windowed(0, 0, D3DFMT_UNKNOWN);
    p.BackBufferCount = 0;
    p.hDeviceWindow = window;
    ASSERT_EQ(runtime->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device), D3D_OK);
    RECT client;
    // A client rectangle starts at 0,0, so right and bottom are its width and height.
    GetClientRect(window, &client);
    EXPECT_EQ(p.BackBufferWidth, UINT(client.right));
    EXPECT_EQ(p.BackBufferHeight, UINT(client.bottom));
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(p.BackBufferCount, 1u);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DSURFACE_DESC desc;
    back->GetDesc(&desc);
    EXPECT_EQ(desc.Width, UINT(client.right));
    EXPECT_EQ(desc.Usage, DWORD(D3DUSAGE_RENDERTARGET));
    D3DLOCKED_RECT locked;
    EXPECT_EQ(back->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);  // not created lockable
    back->Release();
    // The count of 0 became 1, so index 0 is the only back buffer and index 1 is already out of
    // range.
    EXPECT_EQ(device->GetBackBuffer(0, 1, D3DBACKBUFFER_TYPE_MONO, &back), D3DERR_INVALIDCALL);
    D3DVIEWPORT9 viewport;
    device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, UINT(client.right));
    EXPECT_EQ(viewport.MaxZ, 1.0f);
}

TEST_F(DeviceTest, FullscreenSwitchesTheHostSurfaceToTheMode) {
    D3DPRESENT_PARAMETERS p = Windowed(800, 600);
    p.Windowed = FALSE;
    p.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    ASSERT_EQ(Create(p), D3D_OK);
    // The id is taken once and used across both resets and the release, so the same host surface
    // must switch each time. Its state is fetched anew for each later check.
    host::SurfaceId surface = user32::HostSurfaceOf(window);
    const host::HeadlessBackend::SurfaceState* state = headless->Surface(surface);
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->fullscreen);
    EXPECT_EQ(state->fullscreenMode.width, 800u);
    EXPECT_EQ(state->fullscreenMode.refreshRate, 60u);
    D3DDISPLAYMODE mode;
    ASSERT_EQ(device->GetDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Height, 600u);

    // Reset to windowed leaves fullscreen; the shell's windowed half then follows.
    D3DPRESENT_PARAMETERS w = Windowed(320, 200);
    w.hDeviceWindow = window;
    ASSERT_EQ(device->Reset(&w), D3D_OK);
    EXPECT_FALSE(headless->Surface(surface)->fullscreen);
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    EXPECT_TRUE(headless->Surface(surface)->fullscreen);
    // The device is fullscreen again at this point, so the release itself has to give the display
    // back.
    device->Release();
    device = nullptr;
    EXPECT_FALSE(headless->Surface(surface)->fullscreen);
}

TEST_F(DeviceTest, ChildrenKeepTheDeviceAliveAndTheLastReleaseCountsThem) {
    CreateWindowed(64, 64);
    IDirect3DTexture9* texture = nullptr;
    // Zero levels asks for the full chain, 16, 8, 4, 2, 1, so level 2 exists and is 4x4.
    ASSERT_EQ(device->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(2, &level), D3D_OK);
    // CreateTexture gave one reference and GetSurfaceLevel the second, so this makes three.
    EXPECT_EQ(texture->AddRef(), 3u);  // the level shares the texture's count
    texture->Release();
    IDirect3DTexture9* container = nullptr;
    ASSERT_EQ(level->GetContainer(IID_IDirect3DTexture9, reinterpret_cast<void**>(&container)), D3D_OK);
    EXPECT_EQ(container, texture);
    container->Release();
    // The extra and the container references are already returned. Two are left, and releasing the
    // level leaves the one from CreateTexture.
    EXPECT_EQ(level->Release(), 1u);

    // The shell's final release of a device with a leaked texture reports what is left.
    EXPECT_EQ(device->Release(), 1u);
    IDirect3DDevice9* owner = nullptr;
    ASSERT_EQ(texture->GetDevice(&owner), D3D_OK);  // still alive and usable
    // GetDevice raised the device count from 1 to 2, and this takes it back to the one the texture
    // holds.
    EXPECT_EQ(owner->Release(), 1u);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    texture->UnlockRect(0);
    EXPECT_EQ(texture->Release(), 0u);  // the device goes with it
    // The texture held the last reference, so this pointer names a destroyed device and must not
    // be used or released again.
    device = nullptr;
}

// A binding keeps a texture alive without being part of its public count, so that count can reach
// 0 and rise again while the texture is bound.
TEST_F(DeviceTest, BoundObjectsOutliveTheirLastPublicReference) {
    CreateWindowed(64, 64);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
    EXPECT_EQ(texture->Release(), 0u);  // bound, not counted against the device
    IDirect3DBaseTexture9* bound = nullptr;
    ASSERT_EQ(device->GetTexture(0, &bound), D3D_OK);
    EXPECT_EQ(bound, texture);
    // GetTexture raised the count from 0 to 1, so 0 is the expected result again and the binding
    // still holds the texture.
    EXPECT_EQ(bound->Release(), 0u);
    // One reference comes from the creation and one from this call. A reference held through the
    // bound texture would make it 3.
    EXPECT_EQ(device->AddRef(), 2u);  // no hidden reference from the bound texture
    device->Release();
    device->SetTexture(0, nullptr);
}

TEST_F(DeviceTest, AChosenCreateDeviceFailsWithTheChosenResult) {
    // The 2 counts creates from here on: the first works, the second fails with the given result,
    // and the third works again. The count runs across device types, as the first is HAL and the
    // second REF.
    d3d9::testing::FailCreateDevice(2, D3DERR_OUTOFVIDEOMEMORY);
    IDirect3DDevice9* first = nullptr;
    ASSERT_EQ(Create(Windowed(32, 32), D3DDEVTYPE_HAL, &first), D3D_OK);
    EXPECT_EQ(Create(Windowed(32, 32), D3DDEVTYPE_REF), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(Create(Windowed(32, 32), D3DDEVTYPE_REF), D3D_OK);
    EXPECT_EQ(first->Release(), 0u);
}

TEST_F(DeviceTest, UnsupportedCallsFailCleanly) {
    CreateWindowed(32, 32);
    IDirect3DQuery9* query = nullptr;
    EXPECT_EQ(device->CreateQuery(D3DQUERYTYPE_OCCLUSION, &query), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(device->DrawRectPatch(1, nullptr, nullptr), D3DERR_INVALIDCALL);
    // The pointer starts as a non-null dummy, so the check below proves that the failed call wrote
    // null to it.
    IDirect3DVertexShader9* vs = reinterpret_cast<IDirect3DVertexShader9*>(1);
    const DWORD vsCode[] = {D3DVS_VERSION(2, 0), D3DVS_END()};  // never writes the position
    EXPECT_EQ(device->CreateVertexShader(vsCode, &vs), D3DERR_INVALIDCALL);
    EXPECT_EQ(vs, nullptr);
    // Direct3D 9 render states begin at 7, D3DRS_ZENABLE, so 3 names no state.
    EXPECT_EQ(device->SetRenderState(D3DRENDERSTATETYPE(3), 0), D3DERR_INVALIDCALL);
    // Pixel samplers are 0 to 15, so 16 is the first index past them.
    EXPECT_EQ(device->SetSamplerState(16, D3DSAMP_MINFILTER, D3DTEXF_POINT), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace d3d9test
