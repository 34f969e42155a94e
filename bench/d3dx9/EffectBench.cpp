// Compile and translation time of the demo's kind of effect, and the per-pixel cost of its
// compiled cubic filter: through the pipeline, through each shader executor alone (the
// reference interpreter, the block kernels of each level, native code), and written in C++.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "PixelBlock.h"
#include "Pipeline.h"
#include "ShaderProgram.h"
#include "ShaderWide.h"
#include "d3dx9/compiler/CubicEffect.h"
#include "hlslc/Hlslc.h"

namespace {

// Texture and panel sizes; at 320x160 from 64x32, one texel covers 5x5 pixels.
constexpr uint32_t TW = 64, TH = 32, PW = 320, PH = 160;

void BM_CompileCubicEffect(benchmark::State& state) {
    hlslc::CompileOptions options;
    options.fileName = "hlsl.fx";
    for (auto _ : state) {
        hlslc::Result r = hlslc::CompileEffect(CUBIC_EFFECT, options);
        if (!r.ok) state.SkipWithError(r.messages.c_str());
        benchmark::DoNotOptimize(r.effect.shaders.data());
    }
}
BENCHMARK(BM_CompileCubicEffect)->Unit(benchmark::kMicrosecond);

// The compiled cubic pixel shader's tokens; empty (and the benchmark skipped) if it fails.
std::vector<uint32_t> CubicShaderTokens(benchmark::State& state) {
    hlslc::Result r = hlslc::CompileEffect(CUBIC_EFFECT, hlslc::CompileOptions());
    if (!r.ok) {
        state.SkipWithError("compile failed");
        return {};
    }
    // The tokens are copied out, since r and its effect end with this function.
    return r.effect.shaders[0].tokens;
}

// Validation and translation of the compiled cubic shader, including its wide form and, where
// the CPU has AVX2, its native code.
void BM_TranslateCubicShader(benchmark::State& state) {
    const std::vector<uint32_t> tokens = CubicShaderTokens(state);
    if (tokens.empty()) return;
    for (auto _ : state) {
        d3d9pipe::ShaderProgramPtr program;
        d3d9pipe::TranslatePixelShader(reinterpret_cast<const DWORD*>(tokens.data()), d3d9pipe::ShaderLimits(), &program, nullptr, nullptr);
        benchmark::DoNotOptimize(program.get());
    }
}
BENCHMARK(BM_TranslateCubicShader)->Unit(benchmark::kMicrosecond);

// Translation and then the native body or bodies its first draws compile: 0 the tabled one the
// demo's screen-aligned panel runs, 1 both.
void BM_TranslateCubicShaderWithNativeCode(benchmark::State& state) {
    const std::vector<uint32_t> tokens = CubicShaderTokens(state);
    if (tokens.empty()) return;
    for (auto _ : state) {
        d3d9pipe::ShaderProgramPtr program;
        d3d9pipe::TranslatePixelShader(reinterpret_cast<const DWORD*>(tokens.data()), d3d9pipe::ShaderLimits(), &program, nullptr, nullptr);
        // Each iteration translates a new program, so no native body is left over from the one
        // before. True asks for the tabled body, false for the other.
        benchmark::DoNotOptimize(d3d9pipe::NativeBody(*program->wide, true));
        if (state.range(0)) benchmark::DoNotOptimize(d3d9pipe::NativeBody(*program->wide, false));
    }
}
BENCHMARK(BM_TranslateCubicShaderWithNativeCode)->ArgName("both")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Opaque A8R8G8B8 texels: red rises with x, green with y, and blue follows x XOR y, which jumps
// between neighbours. Texel (5, 3) is 0xFF141818, from 5 * 4 = 20, 3 * 8 = 24 and (5 XOR 3) * 4 =
// 24.
std::vector<uint32_t> Texels() {
    std::vector<uint32_t> t(TW * TH);
    for (uint32_t y = 0; y < TH; ++y)
        for (uint32_t x = 0; x < TW; ++x) t[y * TW + x] = 0xFF000000u | ((x * 4) << 16) | ((y * 8) << 8) | ((x ^ y) * 4);
    return t;
}

struct Vertex8 {
    float x, y, z, rhw;
    float uv[16];
};

void BM_CubicPanelThroughPipeline(benchmark::State& state) {
    hlslc::Result r = hlslc::CompileEffect(CUBIC_EFFECT, hlslc::CompileOptions());
    if (!r.ok) {
        state.SkipWithError("compile failed");
        return;
    }
    const std::vector<uint32_t>& tokens = r.effect.shaders[0].tokens;
    d3d9pipe::ShaderProgramPtr program;
    size_t count = 0;
    std::string error;
    if (FAILED(d3d9pipe::TranslatePixelShader(reinterpret_cast<const DWORD*>(tokens.data()), d3d9pipe::ShaderLimits(),
                                              &program, &count, &error))) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<uint32_t> texels = Texels(), target(PW * PH);
    d3d9pipe::TextureView texture;
    texture.levelCount = 1;
    texture.levels[0] = {reinterpret_cast<uint8_t*>(texels.data()), int32_t(TW * 4), TW, TH, D3DFMT_A8R8G8B8};
    auto ds = std::make_unique<d3d9pipe::DrawState>();
    d3d9pipe::SetDefaultStates(*ds, false);
    ds->renderTarget = {reinterpret_cast<uint8_t*>(target.data()), int32_t(PW * 4), PW, PH, D3DFMT_X8R8G8B8};
    ds->viewport = {0, 0, PW, PH, 0.0f, 1.0f};
    ds->textures[0] = &texture;
    ds->samplerStates[0][D3DSAMP_ADDRESSU] = D3DTADDRESS_CLAMP;
    ds->samplerStates[0][D3DSAMP_ADDRESSV] = D3DTADDRESS_CLAMP;
    ds->samplerStates[0][D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    ds->samplerStates[0][D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
    // The state only borrows the program, the texture and the pixels, all declared before it and
    // alive until the function ends.
    ds->pixelShader = program.get();
    ds->fvf = D3DFVF_XYZRHW | D3DFVF_TEX8;
    // The texture size goes to c0 and the two-texel step to c1, unlike the hand-assembled shaders
    // of the other benchmarks, which take that step from c0.
    const float vSize[4] = {float(TW), float(TH), 0, 0}, d2u[4] = {2.0f / TW, 0, 0, 0};
    std::memcpy(ds->psConstantsF[0], vSize, sizeof vSize);
    std::memcpy(ds->psConstantsF[1], d2u, sizeof d2u);
    Vertex8 quad[4];
    const float base[4][4] = {{0, 0, 0, 0}, {float(PW), 0, 1, 0}, {float(PW), float(PH), 1, 1}, {0, float(PH), 0, 1}};
    for (int i = 0; i < 4; ++i) {
        quad[i] = {base[i][0], base[i][1], 0, 1, {}};
        for (int set = 0; set < 8; ++set) {
            // At pixel x = 100, u is 0.3125, or 20 texels. Sets 0 to 3 give 18.5 and sets 4 to 7
            // give 19.5, hence texels 18 and 19 under point sampling; adding d2u reaches 20 and
            // 21. The row offsets from -1.5 to +1.5 do the same for v.
            quad[i].uv[2 * set] = base[i][2] - (set < 4 ? 1.5f : 0.5f) / TW;
            quad[i].uv[2 * set + 1] = base[i][3] + (float(set % 4) - 1.5f) / TH;
        }
    }
    for (auto _ : state) {
        d3d9pipe::Draw(*ds, d3d9pipe::PipelineKind::Fast, D3DPT_TRIANGLEFAN, 2, reinterpret_cast<const uint8_t*>(quad),
                       sizeof(Vertex8));
        benchmark::DoNotOptimize(target.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * PW * PH);
}
// Wall time: the fast path may spread a large triangle over several threads.
BENCHMARK(BM_CubicPanelThroughPipeline)->Unit(benchmark::kMillisecond)->UseRealTime();

// The demo's compiled cubic shader alone on one thread, over the panel's 320x160 pixels in
// blocks of 16 lanes (argument: dispatch level, 3 native code) or, with -1, in quads through
// the interpreter.
void BM_CubicShaderOnly(benchmark::State& state) {
    hlslc::Result r = hlslc::CompileEffect(CUBIC_EFFECT, hlslc::CompileOptions());
    d3d9pipe::ShaderProgramPtr program;
    // The order of the tests matters: shaders[0] is read only after a successful compile.
    if (!r.ok || FAILED(d3d9pipe::TranslatePixelShader(reinterpret_cast<const DWORD*>(r.effect.shaders[0].tokens.data()),
                                                       d3d9pipe::ShaderLimits(), &program, nullptr, nullptr))) {
        state.SkipWithError("compile failed");
        return;
    }
    int level = int(state.range(0));
    // A forced level stays in effect after the call, so the one in use is saved here and put back
    // after the loop for the benchmarks that follow.
    d3d9pipe::ShaderDispatch saved = d3d9pipe::ShaderDispatchInUse();
    // With -1 nothing is forced, as the loop calls the quad interpreter directly.
    if (level >= 0 && !d3d9pipe::ForceShaderDispatch(d3d9pipe::ShaderDispatch(level))) {
        state.SkipWithError("dispatch level not supported here");
        return;
    }
    std::vector<uint32_t> texels = Texels();
    d3d9pipe::TextureView texture;
    texture.levelCount = 1;
    texture.levels[0] = {reinterpret_cast<uint8_t*>(texels.data()), int32_t(TW * 4), TW, TH, D3DFMT_A8R8G8B8};
    auto ds = std::make_unique<d3d9pipe::DrawState>();
    d3d9pipe::SetDefaultStates(*ds, false);
    ds->textures[0] = &texture;
    ds->samplerStates[0][D3DSAMP_ADDRESSU] = D3DTADDRESS_CLAMP;
    ds->samplerStates[0][D3DSAMP_ADDRESSV] = D3DTADDRESS_CLAMP;
    ds->psConstantsF[0][0] = float(TW);
    ds->psConstantsF[0][1] = float(TH);
    ds->psConstantsF[1][0] = 2.0f / TW;
    d3d9pipe::ShaderContext context;
    // Done once, after the texture, samplers and constants are in place, since both the block and
    // the quad executor run from this context.
    d3d9pipe::PrepareShaderContext(*ds, *program, &context);
    // One row of blocks across the panel, with its texture coordinates; rows differ only in v.
    constexpr uint32_t BLOCKS = PW / 8;
    std::vector<d3d9pipe::BlockAttributes> blocks(BLOCKS);
    for (uint32_t b = 0; b < BLOCKS; ++b) {
        d3d9pipe::BlockAttributes& in = blocks[b];
        in.liveMask = 0xFFFF;
        for (uint32_t l = 0; l < d3d9pipe::BLOCK_LANES; ++l) {
            // Lanes come as four 2x2 quads side by side: l / 4 is the quad, bit 0 of l the column
            // and bit 1 the row within it. Block 3, lane 6 is quad 1, left column, lower row: x =
            // 24 + 2 + 0 = 26 and y = 1.
            uint32_t x = 8 * b + 2 * (l / 4) + (l & 1), y = (l >> 1) & 1;
            in.posX[l] = float(x);
            in.posY[l] = float(y);
            in.depth[l] = 0.0f;
            for (int set = 0; set < 8; ++set) {
                in.tex[set][0][l] = float(x) / PW - (set < 4 ? 1.5f : 0.5f) / TW;
                in.tex[set][1][l] = float(y) / PH + (float(set % 4) - 1.5f) / TH;
                in.tex[set][2][l] = in.tex[set][3][l] = 0.0f;
            }
        }
    }
    d3d9pipe::BlockOutput out;
    float sink = 0.0f;
    for (auto _ : state) {
        // 80 passes over 40 blocks of 16 lanes make up the panel's 51,200 pixels. Each pass reuses
        // the attributes of the top two rows. No pixels are stored; one value per block or quad is
        // added to sink so that the work can't be optimized away.
        for (uint32_t row = 0; row < PH / 2; ++row) {
            for (d3d9pipe::BlockAttributes& in : blocks) {
                if (level >= 0) {
                    d3d9pipe::RunShaderBlock(context, in, &out);
                    sink += out.color[0][0];
                    continue;
                }
                for (uint32_t q = 0; q < d3d9pipe::BLOCK_QUADS; ++q) {
                    d3d9pipe::QuadAttributes qa;
                    // Regroups the coordinates from one array per component over all lanes into
                    // four components per pixel; pixel k of quad q is lane 4q + k.
                    for (uint32_t k = 0; k < 4; ++k)
                        for (int set = 0; set < 8; ++set)
                            for (int c = 0; c < 4; ++c) qa.tex[set][k][c] = in.tex[set][c][4 * q + k];
                    d3d9pipe::QuadOutput qo;
                    d3d9pipe::RunShaderQuad(context, qa, &qo);
                    sink += qo.color[0][0];
                }
            }
        }
        benchmark::DoNotOptimize(sink);
    }
    d3d9pipe::ForceShaderDispatch(saved);
    state.SetItemsProcessed(int64_t(state.iterations()) * PW * PH);
}
BENCHMARK(BM_CubicShaderOnly)->ArgName("level")->Arg(-1)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// The same filter by hand: 16 clamped taps weighted with Catmull-Rom weights.
void BM_CubicPanelHandWritten(benchmark::State& state) {
    std::vector<uint32_t> texels = Texels(), target(PW * PH);
    // Weights of four neighbouring texels for a fraction f from 0 up to 1; they add up to 1. At f
    // = 0.5 they are -0.0625, 0.5625, 0.5625 and -0.0625.
    auto weights = [](float f, float w[4]) {
        w[0] = f * (-0.5f + f * (1.0f - 0.5f * f));
        w[1] = 1.0f + f * f * (-2.5f + 1.5f * f);
        w[2] = f * (0.5f + f * (2.0f - 1.5f * f));
        w[3] = f * f * (-0.5f + 0.5f * f);
    };
    for (auto _ : state) {
        for (uint32_t y = 0; y < PH; ++y)
            for (uint32_t x = 0; x < PW; ++x) {
                // Texel centres lie at half coordinates, hence the -0.5. Pixel x = 100 gives pu =
                // 19.5, so iu = 19, f = 0.5 and the taps are columns 18 to 21.
                float pu = float(x) / PW * TW - 0.5f, pv = float(y) / PH * TH - 0.5f;
                // floor is needed because pu is negative at the left edge: pixel 0 gives -0.5, so
                // iu = -1 and f = 0.5, and its columns -2 to 1 clamp to 0, 0, 0, 1. A plain cast
                // would give 0 and a negative f.
                int iu = int(std::floor(pu)), iv = int(std::floor(pv));
                float wx[4], wy[4];
                weights(pu - iu, wx);
                weights(pv - iv, wy);
                float sum[4] = {0, 0, 0, 0};
                for (int j = 0; j < 4; ++j) {
                    int cy = std::clamp(iv - 1 + j, 0, int(TH) - 1);
                    for (int i = 0; i < 4; ++i) {
                        int cx = std::clamp(iu - 1 + i, 0, int(TW) - 1);
                        uint32_t c = texels[size_t(cy) * TW + cx];
                        float w = wx[i] * wy[j];
                        // Each byte of the texel is filtered on its own and later put back in the
                        // same position, so the channel order doesn't matter here.
                        for (int ch = 0; ch < 4; ++ch) sum[ch] += w * float((c >> (8 * ch)) & 0xFF);
                    }
                }
                uint32_t out = 0;
                // Adding 0.5 rounds to nearest. The clamp is needed because the outer weights can
                // be negative: near a sharp edge a sum may fall below 0 or exceed 255, and would
                // then spill into the neighbouring channels.
                for (int ch = 0; ch < 4; ++ch) out |= uint32_t(std::clamp(sum[ch] + 0.5f, 0.0f, 255.0f)) << (8 * ch);
                target[size_t(y) * PW + x] = out;
            }
        benchmark::DoNotOptimize(target.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * PW * PH);
}
BENCHMARK(BM_CubicPanelHandWritten)->Unit(benchmark::kMillisecond);

}  // namespace
