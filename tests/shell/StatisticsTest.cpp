// RefreshStatistics: the frame-rate text's parts and the once-a-second rebuild, on the
// headless host's virtual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/FrameTimerTesting.h"
#include "headless/HeadlessBackend.h"
#include "shell/AppShell.h"
#include "shell/ShellTesting.h"

namespace {

class StatisticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto backend = std::make_unique<host::HeadlessBackend>();
        clock = backend.get();
        host::Install(std::move(backend));
        clock->UseVirtualClock(true, 1000);  // 1000 ticks a second
        ResetFrameTimerForTesting();
        ResetShellStateForTesting();
    }

    // A windowed shell whose settings and back buffer give the formats and sizes.
    void Configure(AppShell& app, D3DFORMAT adapter, D3DFORMAT backBuffer, bool depth, D3DFORMAT depthFormat,
                   UINT multisample) {
        app.settings.isWindowed = true;
        app.settings.windowedDisplayMode.Format = adapter;
        app.settings.windowedDepthStencilFormat = depthFormat;
        app.settings.windowedMultisampleType = static_cast<D3DMULTISAMPLE_TYPE>(multisample);
        app.enumerator.wantsDepthBuffer = depth;
        app.backBufferDesc.Format = backBuffer;
        app.backBufferDesc.Width = 1020;
        app.backBufferDesc.Height = 180;
    }

    host::HeadlessBackend* clock = nullptr;
};

TEST_F(StatisticsTest, TextNamesRateSizeFormatsDepthAndMultisampling) {
    struct Case {
        D3DFORMAT adapter, backBuffer;
        bool depth;
        D3DFORMAT depthFormat;
        UINT multisample;
        const char* text;
    };
    const Case cases[] = {
        {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false, D3DFMT_D16, 0, "2.00 fps (1020x180), X8R8G8B8"},
        {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, true, D3DFMT_D16, 0, "2.00 fps (1020x180), X8R8G8B8 (D16)"},
        {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, false, D3DFMT_D16, 0,
         "2.00 fps (1020x180), backbuf A8R8G8B8, adapter X8R8G8B8"},
        {D3DFMT_R5G6B5, D3DFMT_R5G6B5, true, D3DFMT_D24S8, 1,
         "2.00 fps (1020x180), R5G6B5 (D24S8) (Nonmaskable Multisample)"},
        {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false, D3DFMT_D16, 4, "2.00 fps (1020x180), X8R8G8B8 (4x Multisample)"},
        {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false, D3DFMT_D16, 16,
         "2.00 fps (1020x180), X8R8G8B8 (16x Multisample)"},
        {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false, D3DFMT_D16, 17, "2.00 fps (1020x180), X8R8G8B8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        AppShell app;
        Configure(app, c.adapter, c.backBuffer, c.depth, c.depthFormat, c.multisample);
        // A first update more than a second after the last one starts the count; then three
        // frames in 1.5 seconds: 2 frames per second.
        ResetShellStateForTesting();
        clock->AdvanceClock(1001);
        app.RefreshStatistics();
        clock->AdvanceClock(500);
        app.RefreshStatistics();
        app.RefreshStatistics();
        clock->AdvanceClock(1000);
        app.RefreshStatistics();
        EXPECT_STREQ(app.frameRateText, c.text);
        EXPECT_FLOAT_EQ(app.fps, 2.0f);
    }
}

TEST_F(StatisticsTest, RebuildsAtMostOnceASecondStartingWithTheFirstFrame) {
    AppShell app;
    Configure(app, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false, D3DFMT_UNKNOWN, 0);
    clock->AdvanceClock(1250);  // the first frame, 1.25 s after time 0
    app.RefreshStatistics();
    EXPECT_STREQ(app.frameRateText, "0.80 fps (1020x180), X8R8G8B8");

    // Frames within the next second only count...
    for (int i = 0; i < 9; ++i) {
        clock->AdvanceClock(100);
        app.RefreshStatistics();
    }
    EXPECT_STREQ(app.frameRateText, "0.80 fps (1020x180), X8R8G8B8");
    // ...exactly one second later is not yet "more than one second"...
    clock->AdvanceClock(100);
    app.RefreshStatistics();
    EXPECT_STREQ(app.frameRateText, "0.80 fps (1020x180), X8R8G8B8");
    // ...and the next frame rebuilds with all eleven (11 frames in 1.1 s)...
    clock->AdvanceClock(100);
    app.RefreshStatistics();
    EXPECT_STREQ(app.frameRateText, "10.00 fps (1020x180), X8R8G8B8");
    // ...after which the count starts again: the next rebuild, 1.1 s later, has eleven.
    for (int i = 0; i < 11; ++i) {
        clock->AdvanceClock(100);
        app.RefreshStatistics();
    }
    EXPECT_STREQ(app.frameRateText, "10.00 fps (1020x180), X8R8G8B8");
    EXPECT_FLOAT_EQ(app.fps, 10.0f);
}

}  // namespace
