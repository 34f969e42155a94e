// Cost of the settings dialog's cascade on a two-adapter virtual machine: opening the
// dialog (template, controls and the opening chain), and one switch of adapter in
// fullscreen use, which refills every list from the device down.
#include <benchmark/benchmark.h>

#include <windows.h>
#include <d3d9.h>

#include <memory>

#include "d3d9/Testing.h"
#include "dialog/DialogDriver.h"
#include "dialog/SettingsDialog.h"
#include "headless/HeadlessBackend.h"
#include "settings/SettingsChoice.h"
#include "user32/Testing.h"

namespace {

using dialog_test::DialogDriver;

// Two virtual displays with several sizes and rates each, enumerated with depth buffers.
struct TwoAdapters {
    TwoAdapters() {
        auto backend = std::make_unique<host::HeadlessBackend>();
        host::HeadlessBackend* headless = backend.get();
        host::Install(std::move(backend));
        d3d9::testing::ResetAll();
        user32::testing::Reset();
        std::vector<host::DisplayInfo> displays;
        for (int d = 0; d < 2; d++) {
            host::DisplayInfo display;
            display.name = d == 0 ? "Left" : "Right";
            display.desktop = {1280, 1024, 60, host::PixelFormat::X8R8G8B8};
            display.bounds = {d * 1280, 0, 1280, 1024};
            for (uint32_t w : {640u, 800u, 1024u, 1152u, 1280u})
                for (uint32_t hz : {60u, 72u, 75u, 85u})
                    for (host::PixelFormat f : {host::PixelFormat::X8R8G8B8, host::PixelFormat::R5G6B5})
                        display.modes.push_back({w, w * 3 / 4, hz, f});
            display.modes.push_back(display.desktop);
            displays.push_back(display);
        }
        headless->SetDisplays(displays);
        runtime = Direct3DCreate9(D3D_SDK_VERSION);
        enumerator.wantsDepthBuffer = true;
        enumerator.SetRuntime(runtime);
        enumerator.Enumerate();
        PickStartupHalves(settings, enumerator, runtime, false);
    }
    ~TwoAdapters() {
        if (runtime != nullptr) runtime->Release();
    }
    IDirect3D9* runtime = nullptr;
    DeviceEnumerator enumerator;
    DisplaySettings settings;
};

void BM_OpenSettingsDialog(benchmark::State& state) {
    TwoAdapters machine;
    DialogDriver driver;
    for (auto _ : state) {
        SettingsDialog dialog(machine.enumerator, machine.settings);
        benchmark::DoNotOptimize(driver.Run(dialog, nullptr, nullptr));
    }
}
BENCHMARK(BM_OpenSettingsDialog)->Unit(benchmark::kMicrosecond);

void BM_SwitchAdapterCascade(benchmark::State& state) {
    TwoAdapters machine;
    DialogDriver driver;
    SettingsDialog dialog(machine.enumerator, machine.settings);
    int notifications = 0;
    driver.Run(dialog, nullptr, [&](DialogDriver& d) {
        d.Click(SETTINGSDLG_FULLSCREEN);
        int adapter = 0;
        d.Forget();
        for (auto _ : state) {
            adapter = 1 - adapter;
            d.Choose(SETTINGSDLG_ADAPTER, adapter);
        }
        notifications = static_cast<int>(d.commands.size());
    });
    state.counters["notifications"] = benchmark::Counter(notifications, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SwitchAdapterCascade)->Unit(benchmark::kMicrosecond);

}  // namespace
