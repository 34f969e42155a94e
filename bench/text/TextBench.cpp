// Font benchmarks on the headless host: a frame of 300 characters of lit, turned 3-D text
// (six lines of 50) through the software vertex stage, and the same characters as scaled
// screen text, each on the HAL (fast) and REF (reference) pipelines.
#include <benchmark/benchmark.h>
#include <d3d9.h>

#include <cmath>
#include <memory>
#include <string>

#include "headless/HeadlessBackend.h"
#include "host/Host.h"
#include "text/TextureFont.h"
#include "user32/Testing.h"

namespace {

LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

constexpr UINT WIDTH = 640, HEIGHT = 360;

// 300 visible characters in six lines of 50.
std::string ThreeHundredCharacters() {
    // The line is 50 characters with its spaces. The newline goes before each line but the first,
    // so the text holds 305 characters, of which the 5 newlines are not counted as items.
    const std::string line = "Sphinx of black quartz, judge my vow! 0123456789.,";
    std::string text;
    for (int i = 0; i < 6; ++i) text += (i ? "\n" : "") + line;
    return text;
}

// One window, runtime, device and attached font for a benchmark run.
struct Bench {
    // Returns with ready still false if the device or the font's objects can't be made. The host
    // is installed first, since the window and device calls that follow run on it.
    explicit Bench(D3DDEVTYPE type) {
        host::Install(std::make_unique<host::HeadlessBackend>());
        user32::testing::Reset();
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "TextBench";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "TextBench", "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, WIDTH, HEIGHT,
                                 nullptr, nullptr, nullptr, nullptr);
        runtime = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS p = {};
        p.BackBufferWidth = WIDTH;
        p.BackBufferHeight = HEIGHT;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = window;
        p.Windowed = TRUE;
        p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        if (runtime) runtime->CreateDevice(0, type, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device);
        if (!device) return;
        if (FAILED(font.AttachDevice(device)) || FAILED(font.CreateDrawObjects())) return;
        // Set before the transforms and lights, whose results are not checked: ready vouches for
        // the device and font alone.
        ready = true;

        D3DMATRIX view = {}, projection = {};
        // Row-vector matrices: _43 of the view pushes the origin to depth 40. The projection maps
        // depth 1 to 0 and depth 100 to 1, with w = z, so at depth 40 one unit across spans 1.4 /
        // 40 * 320 = 11.2 pixels.
        view._11 = view._22 = view._33 = view._44 = 1.0f;
        view._43 = 40.0f;
        projection._11 = 1.4f, projection._22 = 2.4f, projection._33 = 100.0f / 99.0f, projection._34 = 1.0f;
        projection._43 = -100.0f / 99.0f;
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        D3DLIGHT9 light = {};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        light.Direction = {0.25f, -0.25f, 1.0f};
        device->SetLight(0, &light);
        device->LightEnable(0, TRUE);
        D3DMATERIAL9 material = {};
        material.Diffuse = material.Ambient = {1.0f, 0.85f, 0.3f, 1.0f};
        device->SetMaterial(&material);
        device->SetRenderState(D3DRS_AMBIENT, 0xFF303030);
        // The default source is the vertex colour; this makes the lighting use the material's
        // diffuse value.
        device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
        // Turns the text about the y axis by 0.4 radians, about 23 degrees. A point at x = 10
        // moves to x = 9.2, z = -3.9, so the right-hand side comes nearer the viewer.
        const float angle = 0.4f;
        D3DMATRIX world = {};
        world._11 = std::cos(angle), world._13 = -std::sin(angle), world._22 = 1.0f;
        world._31 = std::sin(angle), world._33 = std::cos(angle), world._44 = 1.0f;
        device->SetTransform(D3DTS_WORLD, &world);
    }
    // The font is a member and is destroyed only after this body, when the device reference is
    // gone, so it must let go of the device here first. This also runs when the constructor
    // returned early.
    ~Bench() {
        font.ReleaseDrawObjects();
        font.DetachDevice();
        if (device) device->Release();
        if (runtime) runtime->Release();
        user32::testing::Reset();
    }
    HWND window = nullptr;
    IDirect3D9* runtime = nullptr;
    IDirect3DDevice9* device = nullptr;
    TextureFont font{"Arial", 12, FONT_BOLD};
    bool ready = false;
};

D3DDEVTYPE TypeOf(const benchmark::State& state) { return state.range(0) ? D3DDEVTYPE_REF : D3DDEVTYPE_HAL; }

// Frames of the 300 characters as draw(font, text) draws them.
template <class Draw>
void TextFrames(benchmark::State& state, Draw draw) {
    Bench b(TypeOf(state));
    if (!b.ready) return state.SkipWithError("no device or font");
    const std::string text = ThreeHundredCharacters();
    for (auto _ : state) {
        // Clears colour only: the zeroed presentation parameters ask for no depth buffer, so the
        // depth and stencil values are ignored.
        b.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102040, 1.0f, 0);
        b.device->BeginScene();
        draw(b.font, text.c_str());
        b.device->EndScene();  // carries out the recorded draws
    }
    state.SetItemsProcessed(state.iterations() * 300);
}

// This call passes no colour; the shade comes from the material and light that Bench sets.
void BM_Text3D300Characters(benchmark::State& state) {
    TextFrames(state, [](TextureFont& font, const char* text) {
        font.DrawText3D(text, TEXT_CENTER_X | TEXT_CENTER_Y | TEXT_TWO_SIDED | TEXT_FILTERED);
    });
}

// Here the colour is an argument, opaque white.
void BM_ScaledText300Characters(benchmark::State& state) {
    TextFrames(state, [](TextureFont& font, const char* text) {
        font.DrawScaledText(-1.0f, -0.6f, 0.5f, 0.08f, 0.08f, 0xFFFFFFFF, text, TEXT_FILTERED);
    });
}

}  // namespace

// Argument 0 runs on HAL and 1 on REF, as TypeOf reads it.
BENCHMARK(BM_Text3D300Characters)->ArgName("ref")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScaledText300Characters)->ArgName("ref")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
