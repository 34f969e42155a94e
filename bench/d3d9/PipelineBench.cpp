// Pipeline benchmarks: clear, the demo's textured 320x160 panel with point and bilinear
// sampling, a 16-tap pixel shader, a cube-map shader and a shader writing four targets, each
// over 320x160, on both paths.
#include "Pipeline.h"
#include "ShaderAssembler.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using namespace d3d9pipe;

// A block of pixels and the view the pipeline addresses it by. The view points into memory, so a
// Target has to stay where it was built; a copy's view would still refer to the original's pixels.
// Rows are packed without padding: 1020 X8R8G8B8 pixels give a pitch of 4,080 bytes.
struct Target {
    std::vector<uint8_t> memory;
    SurfaceView view;
    Target(uint32_t w, uint32_t h, D3DFORMAT f) : memory(size_t(w) * h * BytesPerPixel(f)) {
        view = {memory.data(), int32_t(w * BytesPerPixel(f)), w, h, f};
    }
};

// Keeps a draw's state together with the pixels it refers to. state holds the address of texture
// and a view into rt, so a Scene is handed on by reference, not copied, and must outlive the draws
// made with it.
struct Scene {
    Target rt{1020, 180, D3DFMT_X8R8G8B8};
    Target texel{64, 32, D3DFMT_A8R8G8B8};
    TextureView texture;
    DrawState state;
    Scene() {
        // A repeatable byte pattern: bytes 0, 1 and 7 become 11, 48 and 14 (270 modulo 256). It
        // starts again every 256 bytes, exactly one row of 64 texels, so all rows are equal.
        for (size_t i = 0; i < texel.memory.size(); ++i) texel.memory[i] = uint8_t(i * 37 + 11);
        texture.levelCount = 1;
        texture.levels[0] = texel.view;
        // The defaults come first because the lines below override some of them.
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

// Argument 1 is the fast path, matching the "fast" argument name at registration.
PipelineKind Kind(const benchmark::State& s) { return s.range(0) ? PipelineKind::Fast : PipelineKind::Reference; }

void BM_Clear(benchmark::State& s) {
    Scene scene;
    for (auto _ : s) {
        // Clear takes no pipeline kind, so this benchmark is registered without an argument. The
        // scene sets up no depth surface, and only the colour target is cleared.
        Clear(scene.state, 0, nullptr, D3DCLEAR_TARGET, 0xFF0080FF, 1.0f, 0);
        // Makes the compiler treat the pixels as read, so the writes can't be dropped.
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
    const float v[4][6] = {{10, 10, 0, 1, 0, 0}, {330, 10, 0, 1, 1, 0}, {330, 170, 0, 1, 1, 1}, {10, 170, 0, 1, 0, 1}};
    for (auto _ : s) {
        Draw(scene.state, Kind(s), D3DPT_TRIANGLEFAN, 2, reinterpret_cast<const uint8_t*>(v), sizeof v[0]);
        benchmark::ClobberMemory();
    }
    s.SetItemsProcessed(int64_t(s.iterations()) * 320 * 160);
}
void BM_PanelPoint(benchmark::State& s) { TexturedPanel(s, D3DTEXF_POINT); }
void BM_PanelBilinear(benchmark::State& s) { TexturedPanel(s, D3DTEXF_LINEAR); }
BENCHMARK(BM_PanelPoint)->ArgName("fast")->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_PanelBilinear)->ArgName("fast")->Arg(0)->Arg(1)->UseRealTime();

void BM_Shader16Tap(benchmark::State& s) {
    // The cubic panel's shape: eight coordinate sets, sixteen point-sampled taps, weighted sum.
    std::string text = "ps_2_0\ndef c1, 0.0625, 0.0625, 0.0625, 0.0625\ndef c2, 0, 0, 0, 0\n";
    for (int i = 0; i < 8; ++i) text += "dcl t" + std::to_string(i) + ".xy\n";
    text += "dcl_2d s0\nmov r9, c2\n";
    for (int i = 0; i < 8; ++i) {
        std::string t = "t" + std::to_string(i);
        // Each set gives one tap at its coordinates and one displaced by c0, both multiplied by
        // 1/16 and added to r9, which starts at zero from c2. c0 has no def, so its value comes
        // from psConstantsF below.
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
    // The state keeps only a raw pointer; program is declared before the scene and so outlives it.
    scene.state.pixelShader = program.get();
    scene.state.psConstantsF[0][0] = 2.0f / 64;
    float v[4][20];
    const float corner[4][4] = {{690, 10, 0, 0}, {1010, 10, 1, 0}, {1010, 170, 1, 1}, {690, 170, 0, 1}};
    for (int k = 0; k < 4; ++k) {
        v[k][0] = corner[k][0];
        v[k][1] = corner[k][1];
        v[k][2] = 0;
        v[k][3] = 1;
        for (int set = 0; set < 8; ++set) {
            // Set 6 gets u - 0.5/64 and, on the next line, v + 0.5/32; its second tap, 2/64
            // further right, lands at u + 1.5/64.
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

// A 320x160 panel through a shader with texture coordinates (x, y, z) = (u, v, 1) in set 0.
void ShaderPanel(benchmark::State& s, const char* text, Scene& scene) {
    std::vector<DWORD> tokens = d3d9pipe::test::ShaderAssembler::Assemble(text);
    ShaderProgramPtr program;
    if (TranslatePixelShader(tokens.data(), ShaderLimits(), &program, nullptr, nullptr) != D3D_OK) {
        s.SkipWithError("shader refused");
        return;
    }
    scene.state.fvf = D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0);
    scene.state.pixelShader = program.get();
    // x and y run from -1 to 1 while z stays 1, so z is the major axis and the panel spans the +Z
    // face, with (0, 0, 1) at its centre. In a 2-D tap the negative coordinates clamp to the edge
    // texels.
    const float v[4][7] = {{10, 10, 0, 1, -1, -1, 1}, {330, 10, 0, 1, 1, -1, 1}, {330, 170, 0, 1, 1, 1, 1},
                           {10, 170, 0, 1, -1, 1, 1}};
    for (auto _ : s) {
        Draw(scene.state, Kind(s), D3DPT_TRIANGLEFAN, 2, reinterpret_cast<const uint8_t*>(v), sizeof v[0]);
        benchmark::ClobberMemory();
    }
    s.SetItemsProcessed(int64_t(s.iterations()) * 320 * 160);
}

void BM_ShaderCube(benchmark::State& s) {
    // The +Z face of a bilinear cube map seen through the panel, with one 2-D tap beside it.
    Scene scene;
    TextureView cube;
    cube.kind = TEXTURE_CUBE;
    cube.levelCount = 1;
    // Face 0 goes into levels and the others into cubeFaces from index 0, so +Z, face 4 in
    // Direct3D's order, is cubeFaces[3]. Only width and height change to 32; the pitch stays that
    // of the 64-wide texture, whose pixels are shared.
    for (uint32_t face = 0; face < CUBE_FACES; ++face) {
        SurfaceView square = scene.texel.view;  // the left 32x32 of the texture, on every face
        square.width = square.height = 32;
        (face == 0 ? cube.levels[0] : cube.cubeFaces[face - 1][0]) = square;
    }
    scene.state.textures[1] = &cube;
    for (DWORD sampler : {0u, 1u})
        for (DWORD f : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER}) scene.state.samplerStates[sampler][f] = D3DTEXF_LINEAR;
    ShaderPanel(s, "ps_2_0\ndcl t0.xyz\ndcl_2d s0\ndcl_cube s1\ntexld r0, t0, s1\ntexld r1, t0, s0\n"
                   "lrp r0, c0.x, r0, r1\nmov oC0, r0\n", scene);
}
BENCHMARK(BM_ShaderCube)->ArgName("fast")->Arg(0)->Arg(1)->UseRealTime();

void BM_ShaderFourTargets(benchmark::State& s) {
    // One bilinear tap written to four targets, each scaled.
    Scene scene;
    Target extra[3] = {{1020, 180, D3DFMT_X8R8G8B8}, {1020, 180, D3DFMT_A8R8G8B8}, {1020, 180, D3DFMT_X8R8G8B8}};
    for (int i = 0; i < 3; ++i) scene.state.extraTargets[i] = extra[i].view;
    for (DWORD f : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER}) scene.state.samplerStates[0][f] = D3DTEXF_LINEAR;
    // A sampled red of 0.8 reaches the four targets as 0.8, 0.2, 0.4 and 0.6.
    ShaderPanel(s, "ps_2_0\ndef c1, 0.25, 0.5, 0.75, 1\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0\n"
                   "mul oC1, r0, c1.x\nmul oC2, r0, c1.y\nmul oC3, r0, c1.z\n", scene);
}
BENCHMARK(BM_ShaderFourTargets)->ArgName("fast")->Arg(0)->Arg(1)->UseRealTime();

}  // namespace
