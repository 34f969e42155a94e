// Fuzzes pixel shader bytecode validation; accepted programs are also run on one quad, with a
// 2-D, a cube and a volume texture (each with two levels) bound to samplers 0, 1 and 2 (and the
// same again above), so that whatever coordinates a program makes are sampled from every kind,
// through the interpreter and through the wide form, which must give the same values.
#include "Pipeline.h"
#include "PixelBlock.h"
#include "ShaderProgram.h"

#include <cstdlib>

#include <cstring>
#include <vector>

namespace {

// The validator reads at most 65536 tokens from an unsized pointer; the input is copied into a
// buffer of that size (zero tokens are nops), so every read it may make is inside the buffer.
constexpr size_t FUZZ_TOKENS = 65536;

// Two levels (2 and 1 texels along each side) of every kind, in A8R8G8B8.
struct FuzzTextures {
    uint8_t texels[7][2][8 * 4] = {};  // [face or the 2-D/volume memory][level][up to 8 texels]
    d3d9pipe::TextureView views[3];

    FuzzTextures() {
        for (auto& layer : texels)
            for (auto& level : layer)
                for (size_t i = 0; i < sizeof level; ++i) level[i] = uint8_t(i * 37 + 11);
        const uint8_t kinds[3] = {d3d9pipe::TEXTURE_PLANAR, d3d9pipe::TEXTURE_CUBE, d3d9pipe::TEXTURE_VOLUME};
        for (int k = 0; k < 3; ++k) {
            d3d9pipe::TextureView& v = views[k];
            v.kind = kinds[k];
            v.levelCount = 2;
            for (uint32_t face = 0; face < (k == 1 ? d3d9pipe::CUBE_FACES : 1); ++face) {
                for (uint32_t level = 0; level < 2; ++level) {
                    d3d9pipe::SurfaceView& l = face == 0 ? v.levels[level] : v.cubeFaces[face - 1][level];
                    uint32_t n = 2 >> level;
                    l.bits = texels[k == 1 ? face : (k == 0 ? 6 : 0)][level];
                    l.width = l.height = n;
                    l.pitch = int32_t(n * 4);
                    l.depth = k == 2 ? n : 1;
                    l.slicePitch = int64_t(n) * n * 4;
                    l.format = D3DFMT_A8R8G8B8;
                }
            }
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<DWORD> tokens(FUZZ_TOKENS);
    size_t count = std::min(size / 4, FUZZ_TOKENS);
    std::memset(tokens.data(), 0, FUZZ_TOKENS * 4);
    std::memcpy(tokens.data(), data, count * 4);
    if (count < FUZZ_TOKENS) tokens[count] = 0x0000FFFF;  // most inputs end where the data ends
    d3d9pipe::ShaderLimits limits;
    limits.maxVersion = D3DPS_VERSION(3, 0);
    d3d9pipe::ShaderProgramPtr program;
    std::string error;
    if (d3d9pipe::TranslatePixelShader(tokens.data(), limits, &program, nullptr, &error) != D3D_OK) return 0;
    // Run what was accepted, so translation and interpretation agree on every shape.
    static d3d9pipe::DrawState state;
    static bool ready = false;
    if (!ready) {
        d3d9pipe::SetDefaultStates(state, false);
        static FuzzTextures textures;
        for (uint32_t s = 0; s < d3d9pipe::SAMPLER_COUNT; ++s) {
            state.textures[s] = &textures.views[s % 3];
            // Linear filtering between two levels, and every address mode somewhere.
            state.samplerStates[s][D3DSAMP_MINFILTER] = state.samplerStates[s][D3DSAMP_MAGFILTER] = D3DTEXF_LINEAR;
            state.samplerStates[s][D3DSAMP_MIPFILTER] = D3DTEXF_LINEAR;
            DWORD mode = D3DTADDRESS_WRAP + s % 5;
            state.samplerStates[s][D3DSAMP_ADDRESSU] = state.samplerStates[s][D3DSAMP_ADDRESSV] = mode;
            state.samplerStates[s][D3DSAMP_ADDRESSW] = mode;
        }
        ready = true;
    }
    static d3d9pipe::ShaderContext context;
    d3d9pipe::PrepareShaderContext(state, *program, &context);
    d3d9pipe::QuadAttributes in;
    d3d9pipe::QuadOutput out;
    d3d9pipe::RunShaderQuad(context, in, &out);
    // The same quad as a block of one quad (all attributes zero, as above).
    static d3d9pipe::BlockAttributes block;
    static d3d9pipe::BlockOutput wide;
    block.liveMask = 0xF;
    d3d9pipe::RunShaderBlock(context, block, &wide);
    auto same = [](float a, float b) { return a == b || (a != a && b != b); };
    for (uint32_t lane = 0; lane < d3d9pipe::QUAD_LANES; ++lane) {
        if ((out.killMask ^ wide.killMask) & (1u << lane)) std::abort();
        if (out.killMask & (1u << lane)) continue;
        for (uint32_t ch = 0; ch < 4; ++ch) {
            if (!same(out.color[lane][ch], wide.color[ch][lane])) std::abort();
            for (uint32_t t = 0; t < d3d9pipe::MAX_RENDER_TARGETS - 1; ++t)
                if ((program->colorOutMask & (2u << t)) && !same(out.extraColor[t][lane][ch], wide.extraColor[t][ch][lane]))
                    std::abort();
        }
        if (program->writesDepth && !same(out.depth[lane], wide.depth[lane])) std::abort();
    }
    return 0;
}
