// Benchmarks of the demo on the headless host: one full frame (DrawScene and Present) on one
// rasteriser thread and on the default pool, Present alone, the labels alone, the cubic panel
// alone, and start-up to the first presented frame, with the process's peak memory as a counter.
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

// The cubic panel alone: the effect's 16-tap pixel shader over 320x160 pixels, drawn as the
// demo draws it (eight coordinate sets a texel apart, point-sampled clamped texture).
void BM_CubicPanel(benchmark::State& state) {
    d3d9pipe::SetWorkerCount(uint32_t(state.range(0)));
    UseHeadlessHostInMediaFolder();
    FilterDemo app;
    if (FAILED(app.Start(GetModuleHandleA(NULL))) || app.effect == NULL) {
        state.SkipWithError("start-up failed");
        return;
    }
    struct Vertex8 {
        float x, y, z, rhw;
        float tex[8][2];
    } quad[4];
    const float x0 = float(DEMO_PANEL_LEFT + 2 * DEMO_PANEL_STRIDE), y0 = float(DEMO_PANEL_TOP);
    const float corners[4][4] = {{x0, y0, 0, 0},
                                 {x0 + DEMO_PANEL_WIDTH, y0, 1, 0},
                                 {x0 + DEMO_PANEL_WIDTH, y0 + DEMO_PANEL_HEIGHT, 1, 1},
                                 {x0, y0 + DEMO_PANEL_HEIGHT, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        quad[i] = {corners[i][0], corners[i][1], 0.0f, 1.0f, {}};
        for (int set = 0; set < 8; ++set) {
            quad[i].tex[set][0] = corners[i][2] + (set < 4 ? -1.5f : -0.5f) / app.textureWidth;
            quad[i].tex[set][1] = corners[i][3] + (float(set % 4) - 1.5f) / app.textureHeight;
        }
    }
    IDirect3DDevice9* device = app.device;
    device->SetTexture(0, app.texture);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX8);
    for (auto _ : state) {
        device->BeginScene();
        app.effect->SetTechnique(app.technique);
        app.effect->Begin(NULL, 0);
        app.effect->Pass(0);
        device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]);
        app.effect->End();
        device->EndScene();
    }
    CloseDemo(app);
    d3d9pipe::SetWorkerCount(0);
}
BENCHMARK(BM_CubicPanel)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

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
