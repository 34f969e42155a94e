// An effect rendering into a float render target through the device: a 320x160 quad whose
// pixel shader samples a texture and writes values outside 0..1, into A16B16G16R16F and
// A32B32G32R32F targets, on the HAL and REF pipelines. Each iteration draws once and waits
// for the pixels (EndScene carries out the recorded draw).
#include <benchmark/benchmark.h>
#include <d3dx9.h>

#include <cstring>
#include <string>

#include "BenchWindow.h"
#include "user32/Testing.h"

namespace {

constexpr UINT W = 320, H = 160;

// The pass sets no vertex shader, so uv comes straight from the quad's vertices. A white texel at
// uv (1, 0) gives hdr = (4 + 1, 2 + 0, 0.5 - 1) = (5, 2, -0.5) and alpha 1.5 + 1.18 - 0.055 =
// 2.625.
const char* const HDR_EFFECT = R"(
texture image;
sampler2D source = sampler_state { Texture = <image>; MinFilter = LINEAR; MagFilter = LINEAR; };
float4 exposure = {4, 2, 0.5, 1};
float4 Shade(float2 uv : TEXCOORD0) : COLOR {
    float4 c = tex2D(source, uv);
    float3 hdr = c.rgb * exposure.rgb + float3(uv, -uv.x);  // beyond 0..1 both ways
    return float4(hdr, dot(hdr, float3(0.3, 0.59, 0.11)));
}
technique T { pass P { PixelShader = compile ps_2_0 Shade(); } }
)";

// Construction stops at the first failure and leaves the later pointers null. The effect is
// created last, so a non-null effect also means that the device and the float target exist.
struct Bench {
    Bench(D3DDEVTYPE type, D3DFORMAT format) {
        window = bench::OpenHeadlessWindow("FloatTargetBench", 340, 200);
        runtime = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS p = bench::WindowedPresentation(W, H, window);
        if (!runtime || FAILED(runtime->CreateDevice(0, type, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device)))
            return;
        if (FAILED(device->CreateRenderTarget(W, H, format, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr))) return;
        // From here draws land in the float surface instead of the back buffer; nothing is
        // presented.
        device->SetRenderTarget(0, target);
        texture = bench::CreateRampTexture(device);
        ID3DXBuffer* errors = nullptr;
        if (FAILED(D3DXCreateEffect(device, HDR_EFFECT, UINT(std::strlen(HDR_EFFECT)), nullptr, nullptr, 0, nullptr, &effect,
                                    &errors)))
            effect = nullptr;
        // The compiler can return a buffer of warnings on success too, so it is released on both
        // paths.
        if (errors) errors->Release();
        if (effect) effect->SetTexture("image", texture);
    }
    // Each pointer is tested because the constructor may have returned early. Resources go before
    // the device that made them, and the device before its runtime.
    ~Bench() {
        if (effect) effect->Release();
        if (texture) texture->Release();
        if (target) target->Release();
        if (device) device->Release();
        if (runtime) runtime->Release();
        user32::testing::Reset();
    }
    HWND window = nullptr;
    IDirect3D9* runtime = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DSurface9* target = nullptr;
    IDirect3DTexture9* texture = nullptr;
    ID3DXEffect* effect = nullptr;
};

// range(0): 0 = HAL, 1 = REF; range(1): 16 or 32 bits per channel.
void BM_EffectIntoFloatTarget(benchmark::State& state) {
    const D3DDEVTYPE type = state.range(0) ? D3DDEVTYPE_REF : D3DDEVTYPE_HAL;
    const D3DFORMAT format = state.range(1) == 16 ? D3DFMT_A16B16G16R16F : D3DFMT_A32B32G32R32F;
    Bench b(type, format);
    if (!b.effect) return state.SkipWithError("no device, float target or effect");
    // Positions are already in pixels with rhw 1, in the member order the FVF below demands. The
    // fan draws corners 0-1-2 and 0-2-3, covering the target exactly.
    struct V {
        float x, y, z, rhw, u, v;
    } quad[4] = {{0, 0, 0, 1, 0, 0}, {W, 0, 0, 1, 1, 0}, {W, H, 0, 1, 1, 1}, {0, H, 0, 1, 0, 1}};
    b.device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    for (auto _ : state) {
        b.device->BeginScene();
        UINT passes = 0;
        // With flags 0, Begin saves the device state and End restores it, so the iterations start
        // alike.
        b.effect->Begin(&passes, 0);
        b.effect->Pass(0);
        b.device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]);
        b.effect->End();
        b.device->EndScene();
    }
    // An item is a pixel: 320 * 160 = 51,200 per iteration.
    state.SetItemsProcessed(state.iterations() * W * H);
    state.SetLabel(std::string(type == D3DDEVTYPE_REF ? "REF " : "HAL ") + (state.range(1) == 16 ? "A16B16G16R16F" : "A32B32G32R32F"));
}
// Four runs, one per pair of arguments. Wall time is used because CPU time would by default count
// the main thread alone.
BENCHMARK(BM_EffectIntoFloatTarget)
    ->ArgsProduct({{0, 1}, {16, 32}})
    ->ArgNames({"ref", "bits"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
