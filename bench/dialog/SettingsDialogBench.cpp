// Cost of the settings dialog's cascade on virtual adapters: opening the dialog (template,
// controls and the opening chain) and one switch of adapter in fullscreen use, which
// refills every list from the device down, on two adapters; and turning on fullscreen use
// on an adapter with 10,000 display sizes.
#include <benchmark/benchmark.h>

#include <windows.h>
#include <d3d9.h>

#include <memory>
#include <vector>

#include "d3d9/Testing.h"
#include "dialog/DialogDriver.h"
#include "dialog/SettingsDialog.h"
#include "headless/HeadlessBackend.h"
#include "settings/SettingsChoice.h"
#include "user32/Testing.h"

namespace {

using dialog_test::DialogDriver;

// Virtual displays with the given modes, enumerated with depth buffers, settings picked.
struct Machine {
    explicit Machine(const std::vector<host::DisplayInfo>& displays) {
        auto backend = std::make_unique<host::HeadlessBackend>();
        backend->SetDisplays(displays);
        host::Install(std::move(backend));
        d3d9::testing::ResetAll();
        user32::testing::Reset();
        runtime = Direct3DCreate9(D3D_SDK_VERSION);
        enumerator.wantsDepthBuffer = true;
        enumerator.SetRuntime(runtime);
        enumerator.Enumerate();
        PickStartupHalves(settings, enumerator, runtime, false);
    }
    ~Machine() {
        if (runtime != nullptr) runtime->Release();
    }
    IDirect3D9* runtime = nullptr;
    DeviceEnumerator enumerator;
    DisplaySettings settings;
};

host::DisplayInfo Display(const char* name, int index) {
    host::DisplayInfo display;
    display.name = name;
    display.desktop = {1280, 1024, 60, host::PixelFormat::X8R8G8B8};
    display.bounds = {index * 1280, 0, 1280, 1024};
    display.modes.push_back(display.desktop);
    return display;
}

// Two displays with five sizes at four rates each, in two formats.
std::vector<host::DisplayInfo> TwoAdapters() {
    std::vector<host::DisplayInfo> displays = {Display("Left", 0), Display("Right", 1)};
    for (host::DisplayInfo& display : displays)
        for (uint32_t w : {640u, 800u, 1024u, 1152u, 1280u})
            for (uint32_t hz : {60u, 72u, 75u, 85u})
                for (host::PixelFormat f : {host::PixelFormat::X8R8G8B8, host::PixelFormat::R5G6B5})
                    display.modes.push_back({w, w * 3 / 4, hz, f});
    return displays;
}

void BM_OpenSettingsDialog(benchmark::State& state) {
    Machine machine(TwoAdapters());
    DialogDriver driver;
    for (auto _ : state) {
        SettingsDialog dialog(machine.enumerator, machine.settings);
        benchmark::DoNotOptimize(driver.Run(dialog, nullptr, nullptr));
    }
}
BENCHMARK(BM_OpenSettingsDialog)->Unit(benchmark::kMicrosecond);

void BM_SwitchAdapterCascade(benchmark::State& state) {
    Machine machine(TwoAdapters());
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

// Fullscreen on, then windowed again: the resolution list is filled with 10,000 sizes.
void BM_FullscreenWithTenThousandSizes(benchmark::State& state) {
    std::vector<host::DisplayInfo> displays = {Display("Wide", 0)};
    for (uint32_t i = 0; i < 10000; i++)
        displays[0].modes.push_back({640 + i, 480 + i % 7, 60, host::PixelFormat::X8R8G8B8});
    Machine machine(displays);
    DialogDriver driver;
    SettingsDialog dialog(machine.enumerator, machine.settings);
    size_t sizes = 0;
    driver.Run(dialog, nullptr, [&](DialogDriver& d) {
        for (auto _ : state) {
            d.Click(SETTINGSDLG_FULLSCREEN);
            state.PauseTiming();
            sizes = d.List(SETTINGSDLG_RESOLUTION).texts.size();
            state.ResumeTiming();
            d.Click(SETTINGSDLG_WINDOWED);
        }
    });
    state.counters["sizes"] = static_cast<double>(sizes);
}
BENCHMARK(BM_FullscreenWithTenThousandSizes)->Unit(benchmark::kMillisecond);

}  // namespace
