// Fixture of the settings-dialog tests: a fresh headless host, window system and runtime
// per test, an enumeration tree with the settings chosen at start-up, and the driver.
#pragma once

#include <gtest/gtest.h>

#include <d3d9.h>

#include <memory>
#include <vector>

#include "dialog/DialogDriver.h"
#include "dialog/SettingsDialog.h"
#include "enumeration/DeviceEnumerator.h"
#include "headless/HeadlessBackend.h"

namespace dialog_test {

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Enumerates `runtime` (not owned) and picks the start-up settings as the shell does.
    void EnumerateWith(IDirect3D9* runtime, bool wantsDepthBuffer = true);
    // Runs the dialog over the chosen settings; the working copy stays readable afterwards.
    int RunDialog(DialogDriver::Script script);

    AdapterRecord* Adapter(UINT position) const { return AdapterAt(enumerator->adapterRecords, position); }
    DeviceRecord* Device(UINT adapter, UINT position) const {
        return DeviceAt(Adapter(adapter)->deviceRecords, position);
    }

    host::HeadlessBackend* headless = nullptr;
    std::unique_ptr<DeviceEnumerator> enumerator;
    DisplaySettings settings;
    std::unique_ptr<SettingsDialog> dialog;
    DialogDriver driver;
};

// Field by field: the two records describe the same configuration.
void ExpectSameSettings(const DisplaySettings& expected, const DisplaySettings& actual);

// A display of the virtual desktop with its modes in the desktop's format.
host::DisplayInfo Display(const char* name, int x, host::DisplayMode desktop, std::vector<host::DisplayMode> modes);

}  // namespace dialog_test
