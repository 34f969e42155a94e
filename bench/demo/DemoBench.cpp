// Benchmarks of the demo on the headless host: one full frame (DrawScene and Present),
// start-up to the first presented frame, with the process's peak memory as a counter.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <memory>

#include "demo/FilterDemo.h"
#include "headless/HeadlessBackend.h"
#include "host/Host.h"

namespace {

double PeakResidentMegabytes() {
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in kilobytes
}

// Runs the demo's start-up in the media folder on a fresh headless host.
void UseHeadlessHostInMediaFolder() {
    host::Install(std::make_unique<host::HeadlessBackend>());
    if (chdir(FILTERDEMO_MEDIA_DIR) != 0) std::abort();
}

// Closes the main window and takes the WM_QUIT it posts off the queue.
void CloseDemo(FilterDemo& app) {
    if (app.window != NULL) SendMessageA(app.window, WM_CLOSE, 0, 0);
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
    }
}

void BM_FullFrame(benchmark::State& state) {
    UseHeadlessHostInMediaFolder();
    FilterDemo app;
    if (FAILED(app.Start(GetModuleHandleA(NULL)))) {
        state.SkipWithError("start-up failed");
        return;
    }
    for (auto _ : state) {
        app.DrawScene();
        app.device->Present(NULL, NULL, NULL, NULL);
    }
    state.counters["peak_MB"] = PeakResidentMegabytes();
    CloseDemo(app);
}
BENCHMARK(BM_FullFrame)->Unit(benchmark::kMillisecond);

void BM_StartupToFirstFrame(benchmark::State& state) {
    UseHeadlessHostInMediaFolder();
    for (auto _ : state) {
        FilterDemo app;
        if (FAILED(app.Start(GetModuleHandleA(NULL)))) {
            state.SkipWithError("start-up failed");
            return;
        }
        app.DrawScene();
        app.device->Present(NULL, NULL, NULL, NULL);
        state.PauseTiming();
        CloseDemo(app);
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = PeakResidentMegabytes();
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
