// Benchmarks of the demo on the headless host: one full frame (DrawScene and Present) on one
// rasteriser thread and on the default pool, Present alone, the labels alone, and start-up to
// the first presented frame, with the process's peak memory as a counter.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <memory>

#include "Pipeline.h"
#include "demo/FilterDemo.h"
#include "text/TextureFont.h"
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

// threads:0 is the default pool (one thread per processor, or FILTERDEMO_D3D_THREADS).
void BM_FullFrame(benchmark::State& state) {
    d3d9pipe::SetWorkerCount(uint32_t(state.range(0)));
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
    d3d9pipe::SetWorkerCount(0);
}
BENCHMARK(BM_FullFrame)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Present of the drawn frame into the window's surface, alone.
void BM_Present(benchmark::State& state) {
    UseHeadlessHostInMediaFolder();
    FilterDemo app;
    if (FAILED(app.Start(GetModuleHandleA(NULL)))) {
        state.SkipWithError("start-up failed");
        return;
    }
    app.DrawScene();
    for (auto _ : state) app.device->Present(NULL, NULL, NULL, NULL);
    CloseDemo(app);
}
BENCHMARK(BM_Present)->Unit(benchmark::kMicrosecond);

// The three panel labels alone (the font's state block, its quads and their raster).
void BM_Labels(benchmark::State& state) {
    d3d9pipe::SetWorkerCount(uint32_t(state.range(0)));
    UseHeadlessHostInMediaFolder();
    FilterDemo app;
    if (FAILED(app.Start(GetModuleHandleA(NULL))) || app.font == NULL) {
        state.SkipWithError("start-up failed");
        return;
    }
    const struct {
        const char* text;
        float x;
    } labels[3] = {{"POINT", 140.0f}, {"BILINEAR", 470.0f}, {"BICUBLC", 810.0f}};
    for (auto _ : state) {
        app.device->BeginScene();
        for (const auto& label : labels) app.font->DrawText(label.x, 0.0f, 0xFFFFFF00, label.text, 0);
        app.device->EndScene();
    }
    CloseDemo(app);
    d3d9pipe::SetWorkerCount(0);
}
BENCHMARK(BM_Labels)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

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
