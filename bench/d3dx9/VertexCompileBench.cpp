// Compile time of vertex shader effects: a skinned, lit vertex shader with its lights in a
// loop run by rep (the body is lowered a few times to find what it changes), against the
// same loop unrolled to a literal count, and one rep loop inside another.
#include <benchmark/benchmark.h>

#include <string>

#include "hlslc/Hlslc.h"

namespace {

const char* const SKINNED = R"(
float4x3 bones[24];
float4x4 viewProjection;
float3 lightDirections[8];
float4 lightColors[8];
int lightCount = 4;
struct In { float4 p : POSITION; float3 n : NORMAL; float4 w : BLENDWEIGHT; float4 i : BLENDINDICES; float2 t : TEXCOORD0; };
struct Out { float4 p : POSITION; float4 c : COLOR0; float2 t : TEXCOORD0; };
Out VS(In v) {
  float3 p = 0, n = 0;
  for (int b = 0; b < 4; b++) {
    p += mul(v.p, bones[v.i[b]]) * v.w[b];
    n += mul(v.n, (float3x3)bones[v.i[b]]) * v.w[b];
  }
  n = normalize(n);
  float4 c = 0;
  for (int l = 0; l < LIGHTS; l++) c += max(0, dot(n, -lightDirections[l])) * lightColors[l];
  Out o; o.p = mul(float4(p, 1), viewProjection); o.c = c; o.t = v.t; return o;
}
float4 PS(float4 c : COLOR0) : COLOR { return c; }
technique T { pass P { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)";

const char* const NESTED = R"(
float4 grid[16];
int rows = 4;
int columns = 4;
float4 VS(float4 p : POSITION) : POSITION {
  float4 s = 0;
  for (int r = 0; r < rows; r++) for (int c = 0; c < columns; c++) { s += grid[c] * (r + 1); s = s.yzwx; }
  return p + s;
}
technique T { pass P { VertexShader = compile vs_2_0 VS(); } }
)";

void Compile(benchmark::State& state, const std::string& source, const char* lights) {
    hlslc::CompileOptions options;
    options.defines.push_back({"LIGHTS", lights});
    for (auto _ : state) {
        hlslc::Result r = hlslc::CompileEffect(source, options);
        if (!r.ok) state.SkipWithError(r.messages.c_str());
        benchmark::DoNotOptimize(r.effect.shaders.data());
    }
}

void BM_CompileSkinnedLightLoop(benchmark::State& state) { Compile(state, SKINNED, "lightCount"); }
void BM_CompileSkinnedUnrolledLights(benchmark::State& state) { Compile(state, SKINNED, "4"); }
void BM_CompileNestedRepLoops(benchmark::State& state) { Compile(state, NESTED, "0"); }
BENCHMARK(BM_CompileSkinnedLightLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompileSkinnedUnrolledLights)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompileNestedRepLoops)->Unit(benchmark::kMicrosecond);

}  // namespace
