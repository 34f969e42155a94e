// The runtime object: SDK version, adapters from host displays, modes, checks and caps,
// and the virtual adapter settings of the testing interface.
#include <cstring>
#include <string>

#include "D3D9Fixture.h"

namespace d3d9test {
namespace {

using RuntimeTest = D3D9Test;

// The return values of AddRef and Release are the counts after the call, so 2 and then 1 show that
// the fixture's pointer holds the only reference when the test starts.
TEST_F(RuntimeTest, OnlySdkVersion31CreatesARuntime) {
    // 0x8000001F is 31 with the top bit set. It must fail as well, so the version is compared as a
    // whole value and not with its high bits masked off.
    for (UINT version : {0u, 30u, 32u, 0x8000001Fu}) EXPECT_EQ(Direct3DCreate9(version), nullptr) << version;
    EXPECT_EQ(runtime->AddRef(), 2u);
    EXPECT_EQ(runtime->Release(), 1u);
    IUnknown* unknown = nullptr;
    // A successful QueryInterface adds a reference to the same count. Releasing the IUnknown
    // pointer therefore returns 1, the fixture's own reference, and not 0.
    ASSERT_EQ(runtime->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(unknown->Release(), 1u);
    void* other = nullptr;
    EXPECT_EQ(runtime->QueryInterface(IID_IDirect3DDevice9, &other), E_NOINTERFACE);
}

// The displays are replaced before a runtime is created, then the adapter count, identifiers and
// modes are read back from the new runtime. Adapter numbers follow the order of the list, so
// "Left" is 0 and "Right" is 1.
TEST_F(RuntimeTest, AdaptersAreTheHostDisplaysWithTheirModes) {
    host::DisplayInfo a;
    a.name = "Left";
    a.modes = {{640, 480, 60, host::PixelFormat::X8R8G8B8}, {800, 600, 75, host::PixelFormat::X8R8G8B8}};
    a.desktop = a.modes[1];
    // The copy takes the two modes and the desktop mode of the first display. The mode added below
    // is the only R5G6B5 one, which lets the counts tell the adapters apart.
    host::DisplayInfo b = a;
    b.name = "Right";
    b.modes.push_back({1024, 768, 60, host::PixelFormat::R5G6B5});
    headless->SetDisplays({a, b});
    // The runtime made by the fixture goes first, and the new one takes its place in the same
    // member, so the rest of the test talks to a runtime created after SetDisplays.
    runtime->Release();
    runtime = Direct3DCreate9(D3D_SDK_VERSION);

    ASSERT_EQ(runtime->GetAdapterCount(), 2u);
    D3DADAPTER_IDENTIFIER9 id;
    ASSERT_EQ(runtime->GetAdapterIdentifier(1, 0, &id), D3D_OK);
    EXPECT_NE(std::string(id.Description).find("software rasterizer"), std::string::npos);
    EXPECT_NE(std::string(id.Description).find("Right"), std::string::npos);
    // Valid adapter numbers run from 0 to the count less one, so with two adapters the number 2 is
    // the first one refused.
    EXPECT_EQ(runtime->GetAdapterIdentifier(2, 0, &id), D3DERR_INVALIDCALL);

    // Modes are counted per adapter and per format. A format without modes gives a count of 0 and
    // not an error, as the R5G6B5 query on adapter 0 shows.
    EXPECT_EQ(runtime->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 2u);
    EXPECT_EQ(runtime->GetAdapterModeCount(0, D3DFMT_R5G6B5), 0u);
    EXPECT_EQ(runtime->GetAdapterModeCount(1, D3DFMT_R5G6B5), 1u);
    EXPECT_EQ(runtime->GetAdapterModeCount(1, D3DFMT_A2R10G10B10), 0u);
    D3DDISPLAYMODE mode;
    // The mode index counts within the requested format, from 0. Index 1 is the second X8R8G8B8
    // mode, 800x600 at 75 Hz, and index 2 equals the count of 2 and is refused.
    ASSERT_EQ(runtime->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 1, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 800u);
    EXPECT_EQ(mode.RefreshRate, 75u);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(runtime->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 2, &mode), D3DERR_INVALIDCALL);

    ASSERT_EQ(runtime->GetAdapterDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 800u);
    a.desktop = a.modes[0];  // the desktop mode is read live
    // No runtime is created after this change. The next query has to return 640, the width of the
    // first mode, from the runtime that reported 800 just before.
    headless->SetDisplays({a, b});
    ASSERT_EQ(runtime->GetAdapterDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 640u);
    EXPECT_EQ(runtime->GetAdapterDisplayMode(5, &mode), D3DERR_INVALIDCALL);
}

// HAL and REF have to report the same capabilities apart from the device type field, so a
// capability changed for one of them must be changed for the other too.
TEST_F(RuntimeTest, HalAndRefShareOneFeatureSetAndSoftwareHasNone) {
    D3DCAPS9 hal, ref, sw;
    ASSERT_EQ(runtime->GetDeviceCaps(0, D3DDEVTYPE_HAL, &hal), D3D_OK);
    ASSERT_EQ(runtime->GetDeviceCaps(0, D3DDEVTYPE_REF, &ref), D3D_OK);
    // Two kinds of refusal are kept apart: a device type that is not offered gives
    // D3DERR_NOTAVAILABLE, while an adapter number out of range gives D3DERR_INVALIDCALL.
    EXPECT_EQ(runtime->GetDeviceCaps(0, D3DDEVTYPE_SW, &sw), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(runtime->GetDeviceCaps(9, D3DDEVTYPE_HAL, &sw), D3DERR_INVALIDCALL);
    EXPECT_EQ(hal.DeviceType, D3DDEVTYPE_HAL);
    // The device type is the one field that may differ. Making it equal first allows a byte
    // comparison of the whole structure, which also covers fields that this test does not name.
    ref.DeviceType = D3DDEVTYPE_HAL;
    EXPECT_EQ(std::memcmp(&hal, &ref, sizeof(hal)), 0);
    // The low 16 bits of a shader version hold the major number in the upper byte and the minor in
    // the lower, so 0x0200 is 2.0. The mask drops the marker for pixel shaders in the high half.
    EXPECT_GE(hal.PixelShaderVersion & 0xFFFF, 0x0200u);
    EXPECT_EQ(hal.DevCaps & (D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE), 0u);
    // Equality pins the exact set of intervals, so a missing bit and an additional bit both fail.
    EXPECT_EQ(hal.PresentationIntervals, DWORD(D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE |
                                               D3DPRESENT_INTERVAL_TWO | D3DPRESENT_INTERVAL_THREE |
                                               D3DPRESENT_INTERVAL_FOUR));
    EXPECT_EQ(hal.MaxTextureWidth, 4096u);
    EXPECT_EQ(runtime->CheckDeviceType(0, D3DDEVTYPE_SW, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE), D3DERR_NOTAVAILABLE);
}

// Each query gets one of three answers: D3D_OK, D3DERR_NOTAVAILABLE for a proper question about
// something unsupported, or D3DERR_INVALIDCALL when the question itself is malformed.
TEST_F(RuntimeTest, ChecksFollowTheFormatRules) {
    struct TypeCase {
        D3DFORMAT display, backBuffer;
        BOOL windowed;
        HRESULT expected;
    } typeCases[] = {
        {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE, D3D_OK},
        {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, FALSE, D3D_OK},
        {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, FALSE, D3DERR_NOTAVAILABLE},  // fullscreen needs the display's layout
        {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, TRUE, D3D_OK},                // windowed converts on Present
        {D3DFMT_X8R8G8B8, D3DFMT_A2R10G10B10, TRUE, D3DERR_NOTAVAILABLE},
        {D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE, D3DERR_NOTAVAILABLE},    // the host has no 16-bit modes
        {D3DFMT_A2R10G10B10, D3DFMT_A2R10G10B10, FALSE, D3DERR_NOTAVAILABLE},
    };
    for (const TypeCase& c : typeCases)
        EXPECT_EQ(runtime->CheckDeviceType(0, D3DDEVTYPE_HAL, c.display, c.backBuffer, c.windowed), c.expected)
            << c.display << " " << c.backBuffer << " " << c.windowed;

    // Each depth format works as a depth-stencil surface and matches an alpha back buffer on an
    // X8R8G8B8 display, yet is refused as a texture when no usage is given.
    for (D3DFORMAT depth : {D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32}) {
        EXPECT_EQ(runtime->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL,
                                             D3DRTYPE_SURFACE, depth),
                  D3D_OK)
            << depth;
        EXPECT_EQ(runtime->CheckDepthStencilMatch(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, depth), D3D_OK);
        EXPECT_EQ(runtime->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, depth),
                  D3DERR_NOTAVAILABLE);
    }
    for (D3DFORMAT texture : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
                              D3DFMT_A1R5G5B5, D3DFMT_A8, D3DFMT_L8, D3DFMT_A8L8})
        EXPECT_EQ(runtime->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, texture), D3D_OK)
            << texture;
    // L8 has just passed as a plain texture, so this refusal comes from the render-target usage
    // and not from the format being unknown.
    EXPECT_EQ(runtime->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE,
                                         D3DFMT_L8),
              D3DERR_NOTAVAILABLE);
    // The 10- and 16-bit unsigned formats are textures and render targets; luminance 16 and the
    // signed formats are textures only. All of them make cube and volume textures.
    const std::pair<D3DFORMAT, bool> wide[] = {{D3DFMT_A2R10G10B10, true}, {D3DFMT_A2B10G10R10, true},
                                               {D3DFMT_G16R16, true},      {D3DFMT_A16B16G16R16, true},
                                               {D3DFMT_L16, false},        {D3DFMT_V8U8, false},
                                               {D3DFMT_Q8W8V8U8, false}};
    for (auto [format, target] : wide) {
        for (D3DRESOURCETYPE type : {D3DRTYPE_TEXTURE, D3DRTYPE_CUBETEXTURE, D3DRTYPE_VOLUMETEXTURE})
            EXPECT_EQ(runtime->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, type, format), D3D_OK)
                << format << " type " << type;
        // One flag decides both usages: a format that can be a render target can also be blended
        // into. A16B16G16R16 passes both queries, and L16 fails both.
        for (DWORD usage : {DWORD(D3DUSAGE_RENDERTARGET), DWORD(D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING)})
            EXPECT_EQ(runtime->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, usage, D3DRTYPE_TEXTURE, format),
                      target ? D3D_OK : D3DERR_NOTAVAILABLE)
                << format;
    }
    EXPECT_EQ(runtime->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_CUBETEXTURE, D3DFMT_A8R8G8B8),
              D3D_OK);
    // A8R8G8B8 is accepted as a render target in other shapes, but a volume texture cannot be one.
    EXPECT_EQ(runtime->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET,
                                         D3DRTYPE_VOLUMETEXTURE, D3DFMT_A8R8G8B8),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(runtime->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8),
              D3DERR_INVALIDCALL);  // not a display format

    DWORD quality = 0;
    EXPECT_EQ(runtime->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONE,
                                                  &quality),
              D3D_OK);
    // The value is the number of quality levels, not the highest level. One level means that 0 is
    // the only quality to ask for.
    EXPECT_EQ(quality, 1u);
    // The quality pointer is optional, and a depth format may be asked about as well as a colour
    // format.
    EXPECT_EQ(runtime->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_D16, TRUE, D3DMULTISAMPLE_NONE, nullptr),
              D3D_OK);
    // Value 1 is the nonmaskable type and 2 to 16 are sample counts. The loop covers them all, so
    // no form of multisampling is reported.
    for (int samples = 1; samples <= 16; ++samples)
        EXPECT_EQ(runtime->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE,
                                                      D3DMULTISAMPLE_TYPE(samples), nullptr),
                  D3DERR_NOTAVAILABLE);
}

// Overrides act on a runtime that already exists: the settings made here show up in the next query
// without creating it again.
TEST_F(RuntimeTest, VirtualAdapterSettingsChangeWhatIsReported) {
    d3d9::testing::CapsOverride low;
    // Just these two fields are set, and the others keep their normal values. MaxTextureHeight
    // below therefore still reads 4096 while the width reads 1024.
    low.pixelShaderVersion = D3DPS_VERSION(1, 4);
    low.maxTextureWidth = 1024;
    // The override covers every adapter but the HAL type alone, which is why REF still reports at
    // least pixel shader 2.0 further down.
    d3d9::testing::SetCapsOverride(d3d9::testing::ALL_ADAPTERS, D3DDEVTYPE_HAL, low);
    D3DCAPS9 hal, ref;
    ASSERT_EQ(runtime->GetDeviceCaps(0, D3DDEVTYPE_HAL, &hal), D3D_OK);
    ASSERT_EQ(runtime->GetDeviceCaps(0, D3DDEVTYPE_REF, &ref), D3D_OK);
    EXPECT_EQ(hal.PixelShaderVersion, DWORD(D3DPS_VERSION(1, 4)));
    EXPECT_EQ(hal.MaxTextureWidth, 1024u);
    EXPECT_EQ(hal.MaxTextureHeight, 4096u);
    EXPECT_GE(ref.PixelShaderVersion & 0xFFFF, 0x0200u);

    // A device keeps the limit: a wider texture is refused.
    ASSERT_EQ(Create(Windowed(64, 64)), D3D_OK);
    IDirect3DTexture9* texture = nullptr;
    // A width of 2048 lies between the overridden limit of 1024 and the normal 4096, so only the
    // override can cause this refusal. The output pointer must stay null.
    EXPECT_EQ(device->CreateTexture(2048, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(texture, nullptr);

    // HAL is switched off while the fixture's HAL device is still alive. Caps, checks and device
    // creation then all answer D3DERR_NOTAVAILABLE, and REF on the same adapter keeps working.
    d3d9::testing::SetHalAvailable(0, false);
    EXPECT_EQ(runtime->GetDeviceCaps(0, D3DDEVTYPE_HAL, &hal), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(runtime->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE), D3DERR_NOTAVAILABLE);
    IDirect3DDevice9* other = nullptr;
    EXPECT_EQ(Create(Windowed(64, 64), D3DDEVTYPE_HAL, &other), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(runtime->GetDeviceCaps(0, D3DDEVTYPE_REF, &ref), D3D_OK);
}

}  // namespace
}  // namespace d3d9test
