// The settings-dialog fixture: host, window system and runtime reset per test, the tree
// enumerated and the start-up settings picked as the shell does.
#include "dialog/DialogFixture.h"

#include "d3d9/Testing.h"
#include "settings/SettingsChoice.h"
#include "user32/Testing.h"

namespace dialog_test {

// A test's state is built in order: SetUp installs a new headless host and resets both runtimes,
// EnumerateWith builds the tree and fills settings from it, and RunDialog opens a dialog over the
// two. RunDialog dereferences enumerator, so EnumerateWith has to come first, and settings holds
// pointers into that enumerator's records. TearDown turns what the driver gathered into test
// failures. The free functions at the end compare two settings records and build a display
// description.
void DialogTest::SetUp() {
    auto backend = std::make_unique<host::HeadlessBackend>();
    // Taken before the move, which leaves backend empty; headless is a plain pointer that owns
    // nothing.
    headless = backend.get();
    host::Install(std::move(backend));
    d3d9::testing::ResetAll();
    user32::testing::Reset();
}

void DialogTest::TearDown() {
    for (const std::string& failure : driver.failures) ADD_FAILURE() << failure;
    // The dialog was built over *enumerator, so it goes first.
    dialog.reset();
    enumerator.reset();
    // The streamed message is evaluated only when the expectation fails, so front() is not reached
    // on an empty list.
    EXPECT_TRUE(user32::testing::Failures().empty()) << user32::testing::Failures().front();
}

void DialogTest::EnumerateWith(IDirect3D9* runtime, bool wantsDepthBuffer) {
    enumerator = std::make_unique<DeviceEnumerator>();
    enumerator->wantsDepthBuffer = wantsDepthBuffer;
    enumerator->SetRuntime(runtime);
    // A failed ASSERT leaves just this function; the calling test goes on, with settings not yet
    // picked.
    ASSERT_EQ(enumerator->Enumerate(), S_OK);
    // Cleared because a second call would otherwise start from pointers into the tree just
    // replaced.
    settings = DisplaySettings();
    ASSERT_EQ(PickStartupHalves(settings, *enumerator, runtime, false), S_OK);
}

int DialogTest::RunDialog(DialogDriver::Script script) {
    // Stored in the member before the driver starts, since scripts read dialog->settings while the
    // dialog is open.
    dialog = std::make_unique<SettingsDialog>(*enumerator, settings);
    return driver.Run(*dialog, nullptr, std::move(script));
}

namespace {

// One half of a settings record, read from either side.
struct Half {
    AdapterRecord* adapter;
    DeviceRecord* device;
    DeviceCombination* combination;
    D3DDISPLAYMODE mode;
    D3DFORMAT depthStencilFormat;
    D3DMULTISAMPLE_TYPE multisampleType;
    DWORD multisampleQuality;
    VertexProcessingType vertexProcessingType;
    DWORD presentInterval;
};

Half HalfOf(const DisplaySettings& s, bool windowed) {
    // Both lists are positional and must follow the field order of Half; swapping two DWORD fields
    // would still compile.
    if (windowed)
        return {s.windowedAdapter,
                s.windowedDevice,
                s.windowedCombination,
                s.windowedDisplayMode,
                s.windowedDepthStencilFormat,
                s.windowedMultisampleType,
                s.windowedMultisampleQuality,
                s.windowedVertexProcessingType,
                s.windowedPresentInterval};
    return {s.fullscreenAdapter,
            s.fullscreenDevice,
            s.fullscreenCombination,
            s.fullscreenDisplayMode,
            s.fullscreenDepthStencilFormat,
            s.fullscreenMultisampleType,
            s.fullscreenMultisampleQuality,
            s.fullscreenVertexProcessingType,
            s.fullscreenPresentInterval};
}

}  // namespace

void ExpectSameSettings(const DisplaySettings& expected, const DisplaySettings& actual) {
    EXPECT_EQ(expected.isWindowed, actual.isWindowed);
    for (bool windowed : {true, false}) {
        SCOPED_TRACE(windowed ? "windowed half" : "fullscreen half");
        const Half e = HalfOf(expected, windowed), a = HalfOf(actual, windowed);
        // These three are compared by address, so both records must come from the same
        // enumeration; an equal adapter in another tree would fail.
        EXPECT_EQ(e.adapter, a.adapter);
        EXPECT_EQ(e.device, a.device);
        EXPECT_EQ(e.combination, a.combination);
        EXPECT_EQ(e.mode.Width, a.mode.Width);
        EXPECT_EQ(e.mode.Height, a.mode.Height);
        EXPECT_EQ(e.mode.RefreshRate, a.mode.RefreshRate);
        EXPECT_EQ(e.mode.Format, a.mode.Format);
        EXPECT_EQ(e.depthStencilFormat, a.depthStencilFormat);
        EXPECT_EQ(e.multisampleType, a.multisampleType);
        EXPECT_EQ(e.multisampleQuality, a.multisampleQuality);
        EXPECT_EQ(e.vertexProcessingType, a.vertexProcessingType);
        EXPECT_EQ(e.presentInterval, a.presentInterval);
    }
}

host::DisplayInfo Display(const char* name, int x, host::DisplayMode desktop, std::vector<host::DisplayMode> modes) {
    host::DisplayInfo display;
    display.name = name;
    // Displays are aligned at the top: x = 1024 with a 1280 by 1024 desktop gives {1024, 0, 1280,
    // 1024}.
    display.bounds = {x, 0, static_cast<int32_t>(desktop.width), static_cast<int32_t>(desktop.height)};
    display.desktop = desktop;
    display.modes = std::move(modes);
    return display;
}

}  // namespace dialog_test
