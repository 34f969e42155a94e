// AppShell construction: the defaults, the start-up pause, the counted pause with the
// frame timer, the base hooks and the acceptance bridge to the one application object.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "enumeration/ScriptedRuntime.h"
#include "foundation/CountingAllocator.h"
#include "foundation/FrameTimerTesting.h"
#include "headless/HeadlessBackend.h"
#include "shell/AppShell.h"
#include "shell/ShellTesting.h"

namespace {

// Runs AppShell on the headless host with a virtual clock of 1000 ticks a second, so that pauses
// can be checked against the frame timer. Each test builds its shell as a local object;
// construction registers it as AppShell::instance and raises pauseCount to 1. SetPaused then moves
// that count and, while timeAdvancing is set, stops or starts the timer. The count, the instance
// pointer and the timer are not tied to one shell object, so SetUp resets the timer and the shell
// state on a new host and TearDown resets them again.
class AppShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto backend = std::make_unique<host::HeadlessBackend>();
        // Install takes ownership of the host, so the pointer used to move the clock is taken
        // before the move empties backend.
        clock = backend.get();
        host::Install(std::move(backend));
        clock->UseVirtualClock(true, 1000);
        // Ten seconds pass before the timer is reset; the running times expected below count from
        // the timer's start, not from the clock's zero.
        clock->AdvanceClock(10000);
        ResetFrameTimerForTesting();
        ResetShellStateForTesting();
    }
    void TearDown() override {
        ResetFrameTimerForTesting();
        ResetShellStateForTesting();
    }
    float RunningTime() { return FrameTimer(TimerCommand::RunningTime); }

    host::HeadlessBackend* clock = nullptr;
};

TEST_F(AppShellTest, ConstructorStoresTheDefaultsAndPausesOnce) {
    AppShell app;
    EXPECT_EQ(AppShell::instance, &app);
    EXPECT_EQ(pauseCount, 1);
    EXPECT_FALSE(app.active);
    EXPECT_TRUE(app.windowed);
    EXPECT_TRUE(app.timeAdvancing);
    for (bool flag : {app.deviceLost, app.minimized, app.maximized, app.sizeChangesSuspended, app.createHookDone,
                      app.resetHookDone, app.advanceOnce, app.useDeviceCursor, app.confineCursor,
                      app.preferFullscreen})
        EXPECT_FALSE(flag);
    EXPECT_EQ(app.runtime, nullptr);
    EXPECT_EQ(app.device, nullptr);
    EXPECT_EQ(app.window, nullptr);
    EXPECT_EQ(app.focusWindow, nullptr);
    EXPECT_EQ(app.hiddenMenu, nullptr);
    EXPECT_EQ(app.behaviorFlags, 0u);
    EXPECT_EQ(app.time, 0.0f);
    EXPECT_EQ(app.elapsedTime, 0.0f);
    EXPECT_EQ(app.fps, 0.0f);
    EXPECT_STREQ(app.deviceText, "");
    EXPECT_STREQ(app.frameRateText, "");
    EXPECT_STREQ(app.windowTitle, "D3D9 Application");
    EXPECT_EQ(app.requestedWidth, 400u);
    EXPECT_EQ(app.requestedHeight, 300u);
    EXPECT_EQ(app.presentParams.BackBufferWidth, 0u);
    EXPECT_EQ(app.presentParams.hDeviceWindow, nullptr);
    EXPECT_EQ(app.deviceCaps.DevCaps, 0u);
    EXPECT_EQ(app.backBufferDesc.Width, 0u);
    EXPECT_EQ(app.settings.windowedAdapter, nullptr);
    EXPECT_EQ(app.settings.fullscreenCombination, nullptr);
    EXPECT_EQ(app.enumerator.minModeWidth, 640u);
    EXPECT_EQ(app.enumerator.adapterRecords, nullptr);

    // The base hooks accept and succeed.
    EXPECT_EQ(app.AcceptDevice(nullptr, 0, D3DFMT_X8R8G8B8), S_OK);
    // The elements of a braced list are evaluated left to right, so the hooks run in the order
    // written, from start-up to shutdown.
    for (HRESULT hr : {app.OnStartup(), app.OnDeviceCreated(), app.OnDeviceReset(), app.AdvanceFrame(),
                       app.DrawScene(), app.OnDeviceLost(), app.OnDeviceDestroyed(), app.OnShutdown()})
        EXPECT_EQ(hr, S_OK);
}

// pauseCount goes 1, 0, 1, 2, 1, 0. The timer runs at the two zeros, for 1000 and then 500 ticks,
// which makes 1.5 s; the 2000 and 1000 ticks in between do not count.
TEST_F(AppShellTest, NestedPausesStopAndStartTheClockOnce) {
    AppShell app;
    app.SetPaused(false);  // what Start does last
    EXPECT_TRUE(app.active);
    clock->AdvanceClock(1000);
    app.SetPaused(true);
    app.SetPaused(true);
    clock->AdvanceClock(2000);
    EXPECT_NEAR(RunningTime(), 1.0f, 1e-5f);
    app.SetPaused(false);
    EXPECT_FALSE(app.active);
    EXPECT_EQ(pauseCount, 1);
    clock->AdvanceClock(1000);
    EXPECT_NEAR(RunningTime(), 1.0f, 1e-5f);  // still stopped: no Start yet
    app.SetPaused(false);
    EXPECT_TRUE(app.active);
    clock->AdvanceClock(500);
    EXPECT_NEAR(RunningTime(), 1.5f, 1e-5f);
}

// pauseCount goes 1, 0, 1, 0, -1, 0. The step to -1 clears active but leaves the timer running, so
// 1 s before the pause, 1 s spent at -1 and 0.25 s afterwards add up to 2.25 s.
TEST_F(AppShellTest, UnbalancedUnpauseGoesBelowZeroAndTheNextPauseStartsTheClock) {
    AppShell app;
    app.SetPaused(false);
    clock->AdvanceClock(1000);
    app.SetPaused(true);  // stopped at 1 s
    app.SetPaused(false);
    app.SetPaused(false);
    EXPECT_EQ(pauseCount, -1);
    EXPECT_FALSE(app.active);
    clock->AdvanceClock(1000);
    app.SetPaused(true);  // back to 0: active, and the clock runs
    EXPECT_TRUE(app.active);
    clock->AdvanceClock(250);
    EXPECT_NEAR(RunningTime(), 2.25f, 1e-5f);
}

TEST_F(AppShellTest, WithoutAdvancingTimeThePauseLeavesTheClockAlone) {
    AppShell app;
    app.timeAdvancing = false;
    FrameTimer(TimerCommand::Start);
    app.SetPaused(false);
    app.SetPaused(true);
    // The test started the timer itself; had the pause stopped it, the reading would have stayed
    // at 0.
    clock->AdvanceClock(1500);
    EXPECT_NEAR(RunningTime(), 1.5f, 1e-5f);
}

// An application that vetoes hardware vertex processing and records what it was asked.
class VetoingApp : public AppShell {
public:
    HRESULT AcceptDevice(const D3DCAPS9*, DWORD flags, D3DFORMAT backBufferFormat) override {
        askedFlags.push_back(flags);
        lastFormat = backBufferFormat;
        // Accepting with S_FALSE instead of S_OK shows whether the bridge tests for failure or for
        // equality with S_OK.
        return (flags & D3DCREATE_HARDWARE_VERTEXPROCESSING) ? E_FAIL : S_FALSE;
    }
    std::vector<DWORD> askedFlags;
    D3DFORMAT lastFormat = D3DFMT_UNKNOWN;
};

TEST_F(AppShellTest, AcceptDeviceBridgeAsksTheApplicationWithBehaviourFlags) {
    // The bridge is given no application, so the object must exist before the first call.
    VetoingApp app;
    D3DCAPS9 caps = {};
    EXPECT_FALSE(AcceptDeviceBridge(&caps, PURE_HARDWARE_VP, D3DFMT_A8R8G8B8));
    EXPECT_FALSE(AcceptDeviceBridge(&caps, HARDWARE_VP, D3DFMT_A8R8G8B8));
    EXPECT_TRUE(AcceptDeviceBridge(&caps, MIXED_VP, D3DFMT_A8R8G8B8));  // S_FALSE is not a failure
    EXPECT_TRUE(AcceptDeviceBridge(&caps, SOFTWARE_VP, D3DFMT_R5G6B5));
    // Each kind arrives as creation flags: pure hardware is 0x40 | 0x10, so the veto on the
    // hardware bit catches it as well as plain hardware (0x40), while mixed (0x80) and software
    // (0x20) pass.
    EXPECT_EQ(app.askedFlags, (std::vector<DWORD>{0x50, 0x40, 0x80, 0x20}));
    EXPECT_EQ(app.lastFormat, D3DFMT_R5G6B5);
}

TEST_F(AppShellTest, DestructionReleasesTheTreeAndForgetsTheInstance) {
    CountingAllocator allocator;
    ScriptedRuntime runtime;
    runtime.adapters.push_back(ScriptedRuntime::TypicalAdapter());
    {
        // The allocator and the runtime are declared outside this block, so they outlive the shell
        // and can be examined once its destructor has run.
        AppShell app;
        app.runtime = &runtime;
        app.enumerator.SetRuntime(&runtime);
        app.enumerator.acceptDeviceCallback = AcceptDeviceBridge;
        ASSERT_EQ(app.enumerator.Enumerate(), S_OK);
        EXPECT_GT(allocator.outstanding, 0);
        EXPECT_EQ(app.PickStartupSettings(), S_OK);
        EXPECT_TRUE(app.settings.isWindowed);
        app.runtime = nullptr;  // borrowed here; WM_CLOSE would release an owned one
    }
    EXPECT_EQ(allocator.outstanding, 0);
    EXPECT_EQ(AppShell::instance, nullptr);
    EXPECT_EQ(runtime.references, 1u);  // the enumerator never touches the runtime's count
}

}  // namespace
