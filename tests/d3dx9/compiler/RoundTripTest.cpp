// The bytecode contract: what the compiler emits for each language form is accepted, whole,
// by the runtime's shader validator (d3d9pipe::TranslatePixelShader), and its disassembly
// assembles back to it.
#include <gtest/gtest.h>

#include <string>

#include "AssemblesBack.h"
#include "CubicEffect.h"
#include "Pipeline.h"
#include "hlslc/Hlslc.h"

namespace {

// Each body becomes the inside of a Main that takes TEXCOORD0 as t, and is compiled once per
// target. The two ready-made cubic effects follow, and they go through the validator only, without
// the round trip through the assembler.
TEST(RoundTrip, EmittedShadersPassTheRuntimeValidator) {
    const std::string common = "float4 k;\nfloat4x4 m;\nsampler s0;\nfloat4 arr[3];\n";
    const char* bodies[] = {
        "return tex2D(s0, t.xy) * k;",
        "return mul(float4(t.xy, 0, 1), m) + arr[2];",
        "float s, c; sincos(t.x, s, c); return float4(s, c, tan(t.y), pow(t.x, k.y));",
        "clip(t.x - 0.5); if (t.y > 0.5) discard; return 1;",
        "float4 a = 0; for (int i = 0; i < 4; i++) { if (t.x > i * 0.2) a.x += 0.1; else break; } return a;",
        "return float4(normalize(t.xyz), length(t.xy)) + float4(cross(t.xyz, k.xyz), 0);",
        "return float4(step(0.5, t.x), smoothstep(0, 1, t.y), fmod(t.x, 0.3), sign(t.w));",
        "return tex2Dproj(s0, t) + tex2Dbias(s0, t);",
        "return float4(t.wzyx.xy, t.zx) * saturate(k.x) + lerp(t, k, 0.25);",
    };
    for (const char* target : {"ps_2_0", "ps_3_0"}) {
        for (const char* body : bodies) {
            // The globals in common stand in front of each body, used or not, so a body can name
            // k, m, s0 or arr without declaring it.
            std::string src = common + "float4 Main(float4 t : TEXCOORD0) : COLOR {\n" + body +
                              "\n}\ntechnique T { pass P { PixelShader = compile " + target + " Main(); } }\n";
            hlslc::Result r = hlslc::CompileEffect(src, hlslc::CompileOptions());
            // A failed compile ends the test here, because the lines below need a first shader to
            // read.
            ASSERT_TRUE(r.ok) << target << ": " << body << "\n" << r.messages;
            const hlslc::Shader& sh = r.effect.shaders.at(0);
            d3d9pipe::ShaderProgramPtr program;
            size_t count = 0;
            std::string error;
            d3d9pipe::ShaderLimits limits;
            // 0xFFFF0300 is the version token of ps_3_0, so one set of limits admits both targets
            // of the loop.
            limits.maxVersion = 0xFFFF0300;
            EXPECT_EQ(d3d9pipe::TranslatePixelShader(reinterpret_cast<const DWORD*>(sh.tokens.data()), limits, &program,
                                                     &count, &error),
                      D3D_OK)
                << target << ": " << body << "\n" << error << "\n" << sh.listing;
            // The validator reports how many tokens it read. Equality with the vector's size shows
            // that it reached the very end of the stream and that nothing trails the part it
            // accepted.
            EXPECT_EQ(count, sh.tokens.size());
            hlslctest::ExpectAssemblesBack(sh.tokens);
        }
    }
    // These effects are checked against default-constructed limits, where the loop above raises
    // maxVersion first.
    for (const char* fx : {CUBIC_EFFECT, CUBIC_EFFECT_SCALAR}) {
        hlslc::Result r = hlslc::CompileEffect(fx, hlslc::CompileOptions());
        ASSERT_TRUE(r.ok) << r.messages;
        d3d9pipe::ShaderProgramPtr program;
        size_t count = 0;
        std::string error;
        EXPECT_EQ(d3d9pipe::TranslatePixelShader(reinterpret_cast<const DWORD*>(r.effect.shaders[0].tokens.data()),
                                                 d3d9pipe::ShaderLimits(), &program, &count, &error),
                  D3D_OK)
            << error;
    }
}

}  // namespace
