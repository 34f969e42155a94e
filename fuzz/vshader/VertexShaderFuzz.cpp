// Fuzzes vertex shader bytecode validation; accepted programs are also run on one vertex.
#include <cstring>
#include <vector>

#include "VertexShaderProgram.h"

namespace {

// The validator reads at most 2^20 tokens from an unsized pointer; the input is copied into a
// buffer of that size (zero tokens are nops), so every read it may make is inside the buffer.
constexpr size_t FUZZ_TOKENS = 1u << 20;

// texldl reads: only the samplers the program declared may be asked for; the sample mixes the
// coordinate.
class FuzzTextures final : public d3d9::VsTextureReader {
public:
    explicit FuzzTextures(uint32_t declared) : declared_(declared) {}
    void Sample(uint32_t sampler, const float coord[4], float out[4]) const override {
        if (sampler >= d3d9::VS_SAMPLERS || !(declared_ & (1u << sampler))) __builtin_trap();
        for (int c = 0; c < 4; ++c) out[c] = coord[c] * 0.5f + coord[3 - c] + float(sampler);
    }

private:
    uint32_t declared_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<DWORD> tokens(FUZZ_TOKENS);
    static size_t dirty = FUZZ_TOKENS;  // tokens the last input may have left behind
    const size_t count = std::min(size / 4, FUZZ_TOKENS);
    std::memset(tokens.data(), 0, std::min(dirty + 1, FUZZ_TOKENS) * 4);
    std::memcpy(tokens.data(), data, count * 4);
    if (count < FUZZ_TOKENS) tokens[count] = 0x0000FFFF;  // most inputs end where the data ends
    dirty = count;
    d3d9::VertexShaderProgram program;
    size_t read = 0;
    std::string error;
    if (d3d9::ValidateVertexShader(tokens.data(), program, read, error) != D3D_OK) return 0;
    // Run what was accepted with inputs and constants of mixed signs and sizes.
    static float inputs[d3d9::VS_INPUTS][4];
    static float floats[d3d9::VS_FLOAT_CONSTANTS][4];
    static int ints[d3d9::VS_INT_CONSTANTS][4];
    static BOOL bools[d3d9::VS_BOOL_CONSTANTS];
    static bool ready = false;
    if (!ready) {
        for (int i = 0; i < int(d3d9::VS_INPUTS); ++i)
            for (int c = 0; c < 4; ++c) inputs[i][c] = float(i * 4 + c) * 0.37f - 9.0f;
        for (int i = 0; i < int(d3d9::VS_FLOAT_CONSTANTS); ++i)
            for (int c = 0; c < 4; ++c) floats[i][c] = float((i * 7 + c) % 23) - 11.5f;
        for (int i = 0; i < int(d3d9::VS_INT_CONSTANTS); ++i) ints[i][0] = i * 17, ints[i][1] = i - 8, ints[i][2] = 3 - i;
        for (int i = 0; i < int(d3d9::VS_BOOL_CONSTANTS); ++i) bools[i] = i & 1;
        ready = true;
    }
    d3d9::VsOutputs outputs;
    const FuzzTextures textures(program.samplerMask);
    d3d9::RunVertexShader(program, inputs, {floats, ints, bools, &textures}, outputs);
    return 0;
}
