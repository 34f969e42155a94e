// Pipeline benchmarks: clear, the demo's textured 320x160 panel with point and bilinear
// sampling, and a 16-tap pixel shader over 320x160, on both paths.
#include "Pipeline.h"
#include "ShaderAssembler.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using namespace d3d9pipe;

// Drives the software pipeline directly, with no device or window in between. Target pairs a pixel
// buffer with the view that points into it, and Scene wires a render target, a texture and default
// states into one DrawState. Each benchmark adjusts that state, then calls Clear or Draw on it in
// the timed loop. The views and the texture pointer refer to memory inside the same objects, so a
// Scene must stay where it was built.
struct Target {
    std::vector<uint8_t> memory;
    SurfaceView view;
    // The buffer is declared before the view, so it is already allocated when its address is
    // taken. The row pitch has no padding: 1020 pixels at 4 bytes make 4080.
    Target(uint32_t w, uint32_t h, D3DFORMAT f) : memory(size_t(w) * h * BytesPerPixel(f)) {
        view = {memory.data(), int32_t(w * BytesPerPixel(f)), w, h, f};
    }
};

struct Scene {
    Target rt{1020, 180, D3DFMT_X8R8G8B8};
    Target texel{64, 32, D3DFMT_A8R8G8B8};
    TextureView texture;
    DrawState state;
    Scene() {
        // A fixed pattern that wraps at 256, so runs sample the same data: byte 0 is 11, and byte
        // 7 is 270 - 256 = 14.
        for (size_t i = 0; i < texel.memory.size(); ++i) texel.memory[i] = uint8_t(i * 37 + 11);
        texture.levelCount = 1;
        texture.levels[0] = texel.view;
        // The defaults go in first, since the lines below override some of them.
        SetDefaultStates(state, false);
        state.renderTarget = rt.view;
        state.viewport = {0, 0, 1020, 180, 0, 1};
        state.textures[0] = &texture;
        state.textureStageStates[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
        state.textureStageStates[1][D3DTSS_COLOROP] = D3DTOP_DISABLE;
        state.samplerStates[0][D3DSAMP_ADDRESSU] = D3DTADDRESS_CLAMP;
        state.samplerStates[0][D3DSAMP_ADDRESSV] = D3DTADDRESS_CLAMP;
    }
};

// Here 1 means the fast path and 0 the reference path, the reverse of the "ref" argument in the
// device benchmarks.
PipelineKind Kind(const benchmark::State& s) { return s.range(0) ? PipelineKind::Fast : PipelineKind::Reference; }

void BM_Clear(benchmark::State& s) {
    Scene scene;
    for (auto _ : s) {
        Clear(scene.state, 0, nullptr, D3DCLEAR_TARGET, 0xFF0080FF, 1.0f, 0);
        // Makes the compiler treat the pixels as read, so it cannot drop the writes.
        benchmark::ClobberMemory();
    }
    s.SetItemsProcessed(int64_t(s.iterations()) * 1020 * 180);
}
BENCHMARK(BM_Clear);

void TexturedPanel(benchmark::State& s, DWORD filter) {
    Scene scene;
    scene.state.fvf = D3DFVF_XYZRHW | D3DFVF_TEX1;
    scene.state.samplerStates[0][D3DSAMP_MINFILTER] = filter;
    scene.state.samplerStates[0][D3DSAMP_MAGFILTER] = filter;
    // Each row is x, y, z, rhw, u, v, the layout the FVF above describes, and sizeof v[0] gives
    // the 24-byte stride.
    const float v[4][6] = {{10, 10, 0, 1, 0, 0}, {330, 10, 0, 1, 1, 0}, {330, 170, 0, 1, 1, 1}, {10, 170, 0, 1, 0, 1}};
    for (auto _ : s) {
        Draw(scene.state, Kind(s), D3DPT_TRIANGLEFAN, 2, reinterpret_cast<const uint8_t*>(v), sizeof v[0]);
        benchmark::ClobberMemory();
    }
    s.SetItemsProcessed(int64_t(s.iterations()) * 320 * 160);
}
void BM_PanelPoint(benchmark::State& s) { TexturedPanel(s, D3DTEXF_POINT); }
void BM_PanelBilinear(benchmark::State& s) { TexturedPanel(s, D3DTEXF_LINEAR); }
// Wall time is used because work done on other threads would not show in the CPU time of the
// benchmark's own thread.
BENCHMARK(BM_PanelPoint)->ArgName("fast")->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_PanelBilinear)->ArgName("fast")->Arg(0)->Arg(1)->UseRealTime();

void BM_Shader16Tap(benchmark::State& s) {
    // The cubic panel's shape: eight coordinate sets, sixteen point-sampled taps, weighted sum.
    std::string text = "ps_2_0\ndef c1, 0.0625, 0.0625, 0.0625, 0.0625\ndef c2, 0, 0, 0, 0\n";
    // c0 has no def in the text, so its value comes from psConstantsF further down. r9 starts from
    // the zeros in c2, which lets all eight rounds use the same mad.
    for (int i = 0; i < 8; ++i) text += "dcl t" + std::to_string(i) + ".xy\n";
    text += "dcl_2d s0\nmov r9, c2\n";
    for (int i = 0; i < 8; ++i) {
        std::string t = "t" + std::to_string(i);
        text += "texld r0, " + t + ", s0\nmad r9, r0, c1, r9\nadd r1.xy, " + t + ", c0\ntexld r1, r1, s0\nmad r9, r1, c1, r9\n";
    }
    text += "mov oC0, r9\n";
    std::vector<DWORD> tokens = d3d9pipe::test::ShaderAssembler::Assemble(text);
    ShaderProgramPtr program;
    if (TranslatePixelShader(tokens.data(), ShaderLimits(), &program, nullptr, nullptr) != D3D_OK) {
        s.SkipWithError("shader refused");
        return;
    }
    Scene scene;
    scene.state.fvf = D3DFVF_XYZRHW | D3DFVF_TEX8;
    // The state takes a raw pointer, so program must outlive the draws.
    scene.state.pixelShader = program.get();
    scene.state.psConstantsF[0][0] = 2.0f / 64;
    float v[4][20];
    const float corner[4][4] = {{690, 10, 0, 0}, {1010, 10, 1, 0}, {1010, 170, 1, 1}, {690, 170, 0, 1}};
    for (int k = 0; k < 4; ++k) {
        v[k][0] = corner[k][0];
        v[k][1] = corner[k][1];
        v[k][2] = 0;
        v[k][3] = 1;
        // Sets 0..3 are the column at -1.5 texels and 4..7 the one at -0.5. c0 moves each by two
        // texels, to +0.5 and +1.5.
        for (int set = 0; set < 8; ++set) {
            v[k][4 + 2 * set] = corner[k][2] + (set < 4 ? -1.5f : -0.5f) / 64;
            v[k][5 + 2 * set] = corner[k][3] + (float(set % 4) - 1.5f) / 32;
        }
    }
    for (auto _ : s) {
        Draw(scene.state, Kind(s), D3DPT_TRIANGLEFAN, 2, reinterpret_cast<const uint8_t*>(v), sizeof v[0]);
        benchmark::ClobberMemory();
    }
    s.SetItemsProcessed(int64_t(s.iterations()) * 320 * 160);
}
BENCHMARK(BM_Shader16Tap)->ArgName("fast")->Arg(0)->Arg(1)->UseRealTime();

}  // namespace
