// Present parameters from the settings in force, and the accessors of the two halves.
#include <gtest/gtest.h>

#include <string.h>

#include "settings/SettingsChoice.h"

namespace {

class PresentParametersTest : public ::testing::Test {
protected:
    // Gives the windowed and fullscreen halves different values, so a result taken from the wrong
    // half shows up as a mismatch.
    void SetUp() override {
        windowedCombination.backBufferFormat = D3DFMT_X8R8G8B8;
        windowedCombination.isWindowed = true;
        windowedCombination.adapterOrdinal = 0;
        windowedCombination.deviceType = D3DDEVTYPE_HAL;
        fullscreenCombination.backBufferFormat = D3DFMT_R5G6B5;
        fullscreenCombination.adapterOrdinal = 1;
        fullscreenCombination.deviceType = D3DDEVTYPE_REF;

        // The settings hold plain pointers to the fixture's combinations, so both objects must
        // stay in place while a test runs.
        settings.windowedCombination = &windowedCombination;
        // Width, height, refresh rate, format. The size differs on purpose from the client area
        // below, so the windowed test can tell which of the two was used.
        settings.windowedDisplayMode = {1600, 1200, 60, D3DFMT_X8R8G8B8};
        settings.windowedDepthStencilFormat = D3DFMT_D24S8;
        settings.windowedMultisampleType = D3DMULTISAMPLE_2_SAMPLES;
        settings.windowedMultisampleQuality = 1;
        settings.windowedPresentInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        settings.fullscreenCombination = &fullscreenCombination;
        settings.fullscreenDisplayMode = {800, 600, 85, D3DFMT_R5G6B5};
        settings.fullscreenDepthStencilFormat = D3DFMT_D16;
        settings.fullscreenMultisampleType = D3DMULTISAMPLE_NONE;
        settings.fullscreenPresentInterval = D3DPRESENT_INTERVAL_DEFAULT;
        // Every field of this plain struct starts as 0x5A bytes, so one that is never written
        // keeps a recognisable value instead of a zero that might pass by chance.
        memset(&params, 0x5A, sizeof(params));  // stale values that must be overwritten (or kept)
    }

    DeviceCombination windowedCombination, fullscreenCombination;
    DisplaySettings settings;
    D3DPRESENT_PARAMETERS params;
    // Not a real window; the tests only check that the handle is passed through to hDeviceWindow.
    HWND window = reinterpret_cast<HWND>(0x1234);
    // Left and top are not zero, so using right and bottom as the size would give 1030 x 200 and
    // fail.
    RECT client = {10, 20, 1030, 200};  // 1020 x 180
};

TEST_F(PresentParametersTest, WindowedBackBufferIsTheClientArea) {
    settings.isWindowed = true;
    // The first flag asks for a depth buffer: the test that passes false there gets
    // EnableAutoDepthStencil off.
    FillPresentParametersFrom(params, settings, true, true, window, client);
    EXPECT_EQ(params.Windowed, TRUE);
    EXPECT_EQ(params.BackBufferWidth, 1020u);
    EXPECT_EQ(params.BackBufferHeight, 180u);
    // Direct3D 9 requires a zero refresh rate for windowed devices, so the 60 in the windowed
    // display mode must not be copied here.
    EXPECT_EQ(params.FullScreen_RefreshRateInHz, 0u);
    EXPECT_EQ(params.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(params.BackBufferCount, 1u);
    EXPECT_EQ(params.MultiSampleType, D3DMULTISAMPLE_2_SAMPLES);
    EXPECT_EQ(params.MultiSampleQuality, 1u);
    // Direct3D 9 allows multisampling only with the discard swap effect, so this has to go
    // together with the sample type above.
    EXPECT_EQ(params.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(params.hDeviceWindow, window);
    EXPECT_EQ(params.EnableAutoDepthStencil, TRUE);
    EXPECT_EQ(params.AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(params.Flags, static_cast<DWORD>(D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL));
    EXPECT_EQ(params.PresentationInterval, static_cast<UINT>(D3DPRESENT_INTERVAL_IMMEDIATE));
}

TEST_F(PresentParametersTest, FullscreenBackBufferIsTheDisplayMode) {
    settings.isWindowed = false;
    // The client rectangle is passed here too but must not affect the size, which comes from the
    // 800 x 600 display mode.
    FillPresentParametersFrom(params, settings, true, false, window, client);
    EXPECT_EQ(params.Windowed, FALSE);
    EXPECT_EQ(params.BackBufferWidth, 800u);
    EXPECT_EQ(params.BackBufferHeight, 600u);
    EXPECT_EQ(params.FullScreen_RefreshRateInHz, 85u);
    EXPECT_EQ(params.BackBufferFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(params.AutoDepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(params.PresentationInterval, static_cast<UINT>(D3DPRESENT_INTERVAL_DEFAULT));
}

TEST_F(PresentParametersTest, WithoutADepthBufferTheDepthFormatIsLeftAlone) {
    settings.isWindowed = true;
    // Read before the call, while the field still holds the fill pattern from SetUp.
    const D3DFORMAT stale = params.AutoDepthStencilFormat;
    FillPresentParametersFrom(params, settings, false, true, window, client);
    EXPECT_EQ(params.EnableAutoDepthStencil, FALSE);
    // Flags and EnableAutoDepthStencil must be written as zero even without a depth buffer; only
    // the format keeps its old value. Leaving Flags alone would pass the fill pattern to Direct3D
    // as flag bits.
    EXPECT_EQ(params.Flags, 0u);
    EXPECT_EQ(params.AutoDepthStencilFormat, stale);
}

TEST_F(PresentParametersTest, FlippingTheFlagSwitchesEveryAccessor) {
    // Only the addresses of these records matter; the accessors are expected to return the same
    // pointers.
    AdapterRecord adapters[2];
    DeviceRecord devices[2];
    settings.windowedAdapter = &adapters[0];
    settings.windowedDevice = &devices[0];
    settings.windowedVertexProcessingType = HARDWARE_VP;
    settings.fullscreenAdapter = &adapters[1];
    settings.fullscreenDevice = &devices[1];
    // SetUp gives the windowed half a quality of 1, so 3 keeps the two halves distinct in this
    // column as well.
    settings.fullscreenMultisampleQuality = 3;
    settings.fullscreenVertexProcessingType = MIXED_VP;
    // One row per half with the results expected from the accessors. The two rows differ in every
    // column, so an accessor that ignores the flag fails in one of the passes.
    const struct {
        bool windowed;
        AdapterRecord* adapter;
        DeviceRecord* device;
        DeviceCombination* combination;
        UINT ordinal;
        D3DDEVTYPE type;
        D3DFORMAT backBuffer;
        UINT width;
        D3DFORMAT depth;
        D3DMULTISAMPLE_TYPE multisample;
        DWORD quality;
        VertexProcessingType vertexProcessing;
        DWORD interval;
    } halves[] = {
        {true, &adapters[0], &devices[0], &windowedCombination, 0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 1600, D3DFMT_D24S8,
         D3DMULTISAMPLE_2_SAMPLES, 1, HARDWARE_VP, D3DPRESENT_INTERVAL_IMMEDIATE},
        {false, &adapters[1], &devices[1], &fullscreenCombination, 1, D3DDEVTYPE_REF, D3DFMT_R5G6B5, 800, D3DFMT_D16,
         D3DMULTISAMPLE_NONE, 3, MIXED_VP, D3DPRESENT_INTERVAL_DEFAULT},
    };
    for (const auto& h : halves) {
        SCOPED_TRACE(h.windowed ? "windowed" : "fullscreen");
        // The flag is the only thing that changes between the passes; both halves stay filled in
        // throughout.
        settings.isWindowed = h.windowed;
        EXPECT_EQ(settings.CurrentAdapter(), h.adapter);
        EXPECT_EQ(settings.CurrentDevice(), h.device);
        EXPECT_EQ(settings.CurrentCombination(), h.combination);
        // The ordinal, device type and back buffer format are stored in the combination, so these
        // three accessors go through its pointer. The display mode, depth format and the values
        // after it are stored in the settings directly.
        EXPECT_EQ(settings.CurrentAdapterOrdinal(), h.ordinal);
        EXPECT_EQ(settings.CurrentDeviceType(), h.type);
        EXPECT_EQ(settings.CurrentBackBufferFormat(), h.backBuffer);
        EXPECT_EQ(settings.CurrentDisplayMode().Width, h.width);
        EXPECT_EQ(settings.CurrentDepthStencilFormat(), h.depth);
        EXPECT_EQ(settings.CurrentMultisampleType(), h.multisample);
        EXPECT_EQ(settings.CurrentMultisampleQuality(), h.quality);
        EXPECT_EQ(settings.CurrentVertexProcessingType(), h.vertexProcessing);
        EXPECT_EQ(settings.CurrentPresentInterval(), h.interval);
    }

    // Mutators write only the half in force.
    settings.isWindowed = false;
    // The new values differ from those of both halves, so a write to the wrong half cannot go
    // unnoticed.
    settings.SetCurrentDepthStencilFormat(D3DFMT_D32);
    settings.SetCurrentMultisampleType(D3DMULTISAMPLE_4_SAMPLES);
    settings.SetCurrentMultisampleQuality(7);
    settings.SetCurrentVertexProcessingType(SOFTWARE_VP);
    settings.SetCurrentPresentInterval(D3DPRESENT_INTERVAL_TWO);
    // The fields are read directly, because an accessor and a mutator that both picked the wrong
    // half would still agree with each other.
    EXPECT_EQ(settings.fullscreenDepthStencilFormat, D3DFMT_D32);
    EXPECT_EQ(settings.fullscreenMultisampleType, D3DMULTISAMPLE_4_SAMPLES);
    EXPECT_EQ(settings.fullscreenMultisampleQuality, 7u);
    EXPECT_EQ(settings.fullscreenVertexProcessingType, SOFTWARE_VP);
    EXPECT_EQ(settings.fullscreenPresentInterval, static_cast<DWORD>(D3DPRESENT_INTERVAL_TWO));
    // The windowed half must still hold what SetUp and the start of this test stored in it.
    EXPECT_EQ(settings.windowedDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(settings.windowedMultisampleType, D3DMULTISAMPLE_2_SAMPLES);
    EXPECT_EQ(settings.windowedMultisampleQuality, 1u);
    EXPECT_EQ(settings.windowedVertexProcessingType, HARDWARE_VP);
    EXPECT_EQ(settings.windowedPresentInterval, static_cast<DWORD>(D3DPRESENT_INTERVAL_IMMEDIATE));
}

TEST(DisplaySettings, AnUnchosenHalfReadsAsZeroInsteadOfCrashing) {
    DisplaySettings empty;
    EXPECT_EQ(empty.CurrentCombination(), nullptr);
    // Zero is also the number of the first adapter, so this result alone does not tell that
    // nothing is chosen; a null CurrentCombination does. The device type of 0 below is
    // unambiguous, since D3DDEVTYPE_HAL starts at 1.
    EXPECT_EQ(empty.CurrentAdapterOrdinal(), 0u);
    EXPECT_EQ(empty.CurrentDeviceType(), static_cast<D3DDEVTYPE>(0));
    EXPECT_EQ(empty.CurrentBackBufferFormat(), D3DFMT_UNKNOWN);
}

}  // namespace
