// libFuzzer target for the effect compiler: any bytes as effect source, with one include
// file available. Whatever compiles must pass the runtime's pixel or vertex shader validator
// and disassemble; whatever fails must say why.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Pipeline.h"
#include "VertexShaderProgram.h"
#include "hlslc/Hlslc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string source(reinterpret_cast<const char*>(data), size);
    hlslc::CompileOptions options;
    options.fileName = "fuzz.fx";
    options.defines.push_back({"FUZZ", "1"});
    options.include = [](const std::string&, const std::string& name, bool, std::string* text, std::string* resolved) {
        if (name != "inc.fxh") return false;
        *text = "#define TWICE(x) ((x) * 2)\nfloat4 IncludedColour() { return float4(0.5, 0.25, 1, 1); }\n";
        *resolved = name;
        return true;
    };
    hlslc::Result r = hlslc::CompileEffect(source, options);
    for (const hlslc::Shader& s : r.effect.shaders) {
        std::string listing = hlslc::Disassemble(s.tokens.data(), s.tokens.size());
        if (listing.empty() || s.tokens.back() != 0x0000FFFFu) __builtin_trap();
        size_t count = 0;
        std::string error;
        if ((s.version >> 16) == 0xFFFE) {
            // The runtime's vertex samplers take 2-D textures only: it may refuse a vertex shader
            // that declares a cube or volume sampler, and only that.
            bool cubeOrVolume = s.listing.find("dcl_cube") != std::string::npos || s.listing.find("dcl_volume") != std::string::npos;
            d3d9::VertexShaderProgram vertex;
            if (d3d9::ValidateVertexShader(reinterpret_cast<const DWORD*>(s.tokens.data()), vertex, count, error) != D3D_OK) {
                if (!cubeOrVolume) __builtin_trap();
            } else if (count != s.tokens.size()) {
                __builtin_trap();
            }
            continue;
        }
        d3d9pipe::ShaderProgramPtr program;
        d3d9pipe::ShaderLimits limits;
        limits.maxVersion = 0xFFFF0300;
        if (FAILED(d3d9pipe::TranslatePixelShader(reinterpret_cast<const DWORD*>(s.tokens.data()), limits, &program,
                                                  &count, &error)) ||
            count != s.tokens.size())
            __builtin_trap();
    }
    if (!r.ok && r.messages.empty()) __builtin_trap();  // every failure says why
    return 0;
}
