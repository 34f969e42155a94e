// A program without the dialog template (this test links no resource tables): the settings
// dialog cannot be created, ShowModal says so with -1, and nothing of it ran.
#include <gtest/gtest.h>

#include <windows.h>

#include "dialog/SettingsDialog.h"
#include "headless/HeadlessBackend.h"
#include "user32/Testing.h"

TEST(SettingsDialogWithoutTemplate, ShowModalReturnsMinusOneAndRunsNothing) {
    host::Install(std::make_unique<host::HeadlessBackend>());
    user32::testing::Reset();
    DeviceEnumerator enumerator;
    DisplaySettings settings;
    settings.isWindowed = true;
    SettingsDialog dialog(enumerator, settings);
    EXPECT_EQ(dialog.ShowModal(nullptr), -1);
    EXPECT_EQ(dialog.window, nullptr);  // WM_INITDIALOG never came
    EXPECT_TRUE(user32::testing::TopLevelWindows().empty());
}
