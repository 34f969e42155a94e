// Fuzzes pixel shader bytecode validation; accepted programs are also run on one quad.
#include "Pipeline.h"
#include "ShaderProgram.h"

#include <cstring>
#include <vector>

namespace {

// The validator reads at most 65536 tokens from an unsized pointer; the input is copied into a
// buffer of that size (zero tokens are nops), so every read it may make is inside the buffer.
constexpr size_t FUZZ_TOKENS = 65536;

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
        ready = true;
    }
    static d3d9pipe::ShaderContext context;
    d3d9pipe::PrepareShaderContext(state, *program, &context);
    d3d9pipe::QuadAttributes in;
    d3d9pipe::QuadOutput out;
    d3d9pipe::RunShaderQuad(context, in, &out);
    return 0;
}
