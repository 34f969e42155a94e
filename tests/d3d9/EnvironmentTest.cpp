// The FILTERDEMO_D3D_* environment variables, read once when the process creates its first
// runtime object (so this test has a process of its own).
#include <cstdlib>

#include "D3D9Fixture.h"

namespace d3d9test {
namespace {

class EnvironmentTest : public D3D9Test {
protected:
    void SetUp() override {
        setenv("FILTERDEMO_D3D_NO_HAL", "1", 1);
        setenv("FILTERDEMO_D3D_REF_PS_VERSION", "1.4", 1);
        setenv("FILTERDEMO_D3D_HAL_PS_VERSION", "banana", 1);  // not understood: ignored with a notice
        setenv("FILTERDEMO_D3D_MAX_TEXTURE", "512", 1);
        setenv("FILTERDEMO_D3D_VIDEO_MEMORY", "64K", 1);
        setenv("FILTERDEMO_D3D_FAIL_CREATE", "2:8876017C", 1);
        setenv("FILTERDEMO_D3D_FAIL_RESET", "1", 1);
        setenv("FILTERDEMO_D3D_LOSE_AT_PRESENT", "2", 1);
        // The first runtime of the process reads them; the fixture's ResetAll must not run first.
        host::Install(std::make_unique<host::HeadlessBackend>());
        headless = host::Headless();
        headless->UseVirtualClock(true);
        user32::testing::Reset();
        runtime = Direct3DCreate9(D3D_SDK_VERSION);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = PlainWindowProc;
        wc.lpszClassName = "D3D9Env";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "D3D9Env", "env", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    }
};

TEST_F(EnvironmentTest, VariablesConfigureTheVirtualAdapterAndTheFaults) {
    ASSERT_NE(runtime, nullptr);
    D3DCAPS9 caps;
    EXPECT_EQ(runtime->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3DERR_NOTAVAILABLE);
    ASSERT_EQ(runtime->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3D_OK);
    EXPECT_EQ(caps.PixelShaderVersion, DWORD(D3DPS_VERSION(1, 4)));
    EXPECT_EQ(caps.MaxTextureWidth, 512u);

    ASSERT_EQ(Create(Windowed(32, 32), D3DDEVTYPE_REF), D3D_OK);  // 4 KiB of the 64 KiB budget
    IDirect3DDevice9* second = nullptr;
    EXPECT_EQ(Create(Windowed(32, 32), D3DDEVTYPE_REF, &second), D3DERR_OUTOFVIDEOMEMORY);  // the second create
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(256, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3DERR_OUTOFVIDEOMEMORY);
    D3DPRESENT_PARAMETERS p = Windowed(32, 32);
    p.hDeviceWindow = window;
    EXPECT_EQ(device->Reset(&p), D3DERR_DEVICELOST);  // the injected result
    EXPECT_EQ(device->Reset(&p), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
}

}  // namespace
}  // namespace d3d9test
