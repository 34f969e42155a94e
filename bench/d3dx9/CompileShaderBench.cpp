// D3DXCompileShader on a 200-line pixel shader: preprocessing, parsing, lowering, emission
// and the constant table, as an application pays for them per shader.
#include <benchmark/benchmark.h>
#include <d3dx9.h>

#include <algorithm>
#include <string>

namespace {

// 200 lines: uniforms, a helper function and a main of arithmetic on its inputs and uniforms.
std::string TwoHundredLines() {
    std::string s = "float4 k[8];\nfloat4x4 m;\nsampler2D tex;\n";
    s += "float4 Mix(float4 a, float4 b, float t)\n{\n    return lerp(a, b, saturate(t));\n}\n";
    s += "float4 main(float2 uv : TEXCOORD0, float4 colour : COLOR0) : COLOR\n{\n";
    s += "    float4 v = tex2D(tex, uv) * colour;\n";
    int line = 11;
    for (int i = 0; line < 198; ++i, ++line) {
        // Four kinds of statement take turns, with indices varied by i. Every eighth statement,
        // from i = 2 on, calls the helper; i = 6 gives a max with k[6] instead.
        switch (i % 4) {
        case 0:
            s += "    v = v * k[" + std::to_string(i % 8) + "] + k[" + std::to_string((i + 3) % 8) + "].wzyx;\n";
            break;
        case 1: s += "    v.xy += dot(v, k[" + std::to_string(i % 8) + "]) * 0.125;\n"; break;
        case 2:
            s += i % 8 == 2 ? "    v = Mix(v, colour, v.w * 0.5);\n"
                            : "    v = max(v, k[" + std::to_string(i % 8) + "]);\n";
            break;
        default: s += "    v = frac(v + float4(0.25, 0.5, 0.75, " + std::to_string(i % 5) + ".0));\n"; break;
        }
    }
    s += "    v = mul(v, m);\n    return v;\n}\n";
    return s;
}

void BM_CompileShader200Lines(benchmark::State& state) {
    const std::string src = TwoHundredLines();
    for (auto _ : state) {
        ID3DXBuffer* code = nullptr;
        ID3DXBuffer* errors = nullptr;
        ID3DXConstantTable* table = nullptr;
        HRESULT hr = D3DXCompileShader(src.data(), UINT(src.size()), nullptr, nullptr, "main", "ps_3_0", 0, &code,
                                       &errors, &table);
        if (FAILED(hr)) {
            // The message is handed over before the buffer that holds it is released.
            // SkipWithError doesn't leave the loop by itself, hence the break.
            state.SkipWithError(errors ? static_cast<const char*>(errors->GetBufferPointer()) : "compile failed");
            if (errors) errors->Release();
            break;
        }
        benchmark::DoNotOptimize(code->GetBufferPointer());
        code->Release();
        table->Release();
        // A successful compile can still return a buffer, holding warnings.
        if (errors) errors->Release();
    }
    state.counters["lines"] = double(std::count(src.begin(), src.end(), '\n'));
}
BENCHMARK(BM_CompileShader200Lines)->Unit(benchmark::kMicrosecond);

}  // namespace
