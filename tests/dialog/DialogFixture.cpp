// The settings-dialog fixture: host, window system and runtime reset per test, the tree
// enumerated and the start-up settings picked as the shell does.
#include "dialog/DialogFixture.h"

#include "d3d9/Testing.h"
#include "settings/SettingsChoice.h"
#include "user32/Testing.h"

namespace dialog_test {

void DialogTest::SetUp() {
    auto backend = std::make_unique<host::HeadlessBackend>();
    headless = backend.get();
    host::Install(std::move(backend));
    d3d9::testing::ResetAll();
    user32::testing::Reset();
}

void DialogTest::TearDown() {
    for (const std::string& failure : driver.failures) ADD_FAILURE() << failure;
    dialog.reset();
    enumerator.reset();
    EXPECT_TRUE(user32::testing::Failures().empty()) << user32::testing::Failures().front();
}

void DialogTest::EnumerateWith(IDirect3D9* runtime, bool wantsDepthBuffer) {
    enumerator = std::make_unique<DeviceEnumerator>();
    enumerator->wantsDepthBuffer = wantsDepthBuffer;
    enumerator->SetRuntime(runtime);
    ASSERT_EQ(enumerator->Enumerate(), S_OK);
    settings = DisplaySettings();
    ASSERT_EQ(PickStartupHalves(settings, *enumerator, runtime, false), S_OK);
}

int DialogTest::RunDialog(DialogDriver::Script script) {
    dialog = std::make_unique<SettingsDialog>(*enumerator, settings);
    return driver.Run(*dialog, nullptr, std::move(script));
}

void ExpectSameSettings(const DisplaySettings& expected, const DisplaySettings& actual) {
    EXPECT_EQ(expected.isWindowed, actual.isWindowed);
    EXPECT_EQ(expected.windowedAdapter, actual.windowedAdapter);
    EXPECT_EQ(expected.windowedDevice, actual.windowedDevice);
    EXPECT_EQ(expected.windowedCombination, actual.windowedCombination);
    EXPECT_EQ(expected.windowedDisplayMode.Width, actual.windowedDisplayMode.Width);
    EXPECT_EQ(expected.windowedDisplayMode.Height, actual.windowedDisplayMode.Height);
    EXPECT_EQ(expected.windowedDisplayMode.RefreshRate, actual.windowedDisplayMode.RefreshRate);
    EXPECT_EQ(expected.windowedDisplayMode.Format, actual.windowedDisplayMode.Format);
    EXPECT_EQ(expected.windowedDepthStencilFormat, actual.windowedDepthStencilFormat);
    EXPECT_EQ(expected.windowedMultisampleType, actual.windowedMultisampleType);
    EXPECT_EQ(expected.windowedMultisampleQuality, actual.windowedMultisampleQuality);
    EXPECT_EQ(expected.windowedVertexProcessingType, actual.windowedVertexProcessingType);
    EXPECT_EQ(expected.windowedPresentInterval, actual.windowedPresentInterval);
    EXPECT_EQ(expected.fullscreenAdapter, actual.fullscreenAdapter);
    EXPECT_EQ(expected.fullscreenDevice, actual.fullscreenDevice);
    EXPECT_EQ(expected.fullscreenCombination, actual.fullscreenCombination);
    EXPECT_EQ(expected.fullscreenDisplayMode.Width, actual.fullscreenDisplayMode.Width);
    EXPECT_EQ(expected.fullscreenDisplayMode.Height, actual.fullscreenDisplayMode.Height);
    EXPECT_EQ(expected.fullscreenDisplayMode.RefreshRate, actual.fullscreenDisplayMode.RefreshRate);
    EXPECT_EQ(expected.fullscreenDisplayMode.Format, actual.fullscreenDisplayMode.Format);
    EXPECT_EQ(expected.fullscreenDepthStencilFormat, actual.fullscreenDepthStencilFormat);
    EXPECT_EQ(expected.fullscreenMultisampleType, actual.fullscreenMultisampleType);
    EXPECT_EQ(expected.fullscreenMultisampleQuality, actual.fullscreenMultisampleQuality);
    EXPECT_EQ(expected.fullscreenVertexProcessingType, actual.fullscreenVertexProcessingType);
    EXPECT_EQ(expected.fullscreenPresentInterval, actual.fullscreenPresentInterval);
}

host::DisplayInfo Display(const char* name, int x, host::DisplayMode desktop, std::vector<host::DisplayMode> modes) {
    host::DisplayInfo display;
    display.name = name;
    display.bounds = {x, 0, static_cast<int32_t>(desktop.width), static_cast<int32_t>(desktop.height)};
    display.desktop = desktop;
    display.modes = std::move(modes);
    return display;
}

}  // namespace dialog_test
