// Device-level benchmarks on the headless host: Clear of the demo's back buffer, a textured
// 320x160 panel with point and with bilinear sampling, and a 16-tap pixel shader over
// 320x160, each on the HAL (fast) and REF (reference) pipelines.
#include <benchmark/benchmark.h>
#include <d3d9.h>

#include <vector>

#include "BenchWindow.h"
#include "user32/Testing.h"

namespace {

// One window, runtime and device for a benchmark run.
struct Bench {
    explicit Bench(D3DDEVTYPE type) {
        window = bench::OpenHeadlessWindow("D3D9Bench", 1040, 240);
        runtime = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS p = bench::WindowedPresentation(1020, 180, window);
        p.EnableAutoDepthStencil = TRUE;
        p.AutoDepthStencilFormat = D3DFMT_D16;
        if (runtime) runtime->CreateDevice(0, type, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device);
        if (!device) return;
        device->CreateTexture(64, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
        D3DLOCKED_RECT r;
        texture->LockRect(0, &r, nullptr, 0);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(r.pBits) + y * r.Pitch)[x] =
                    0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 8) << 8 | 0x55;
        texture->UnlockRect(0);
        device->SetTexture(0, texture);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    }
    ~Bench() {
        if (device) {
            device->SetTexture(0, nullptr);
            device->SetPixelShader(nullptr);
        }
        if (shader) shader->Release();
        if (texture) texture->Release();
        if (device) device->Release();
        if (runtime) runtime->Release();
        user32::testing::Reset();
    }
    HWND window = nullptr;
    IDirect3D9* runtime = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DTexture9* texture = nullptr;
    IDirect3DPixelShader9* shader = nullptr;
};

D3DDEVTYPE TypeOf(const benchmark::State& state) { return state.range(0) ? D3DDEVTYPE_REF : D3DDEVTYPE_HAL; }

void BM_Clear(benchmark::State& state) {
    Bench b(TypeOf(state));
    if (!b.device) return state.SkipWithError("no device");
    for (auto _ : state) {
        b.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0080FF, 1.0f, 0);
        b.device->BeginScene();
        b.device->EndScene();  // carries out the recorded clear
    }
    state.SetItemsProcessed(state.iterations() * 1020 * 180);
}

void TexturedPanel(benchmark::State& state, D3DTEXTUREFILTERTYPE filter) {
    Bench b(TypeOf(state));
    if (!b.device) return state.SkipWithError("no device");
    struct V {
        float x, y, z, rhw, u, v;
    } quad[4] = {{10, 10, 0, 1, 0, 0}, {330, 10, 0, 1, 1, 0}, {330, 170, 0, 1, 1, 1}, {10, 170, 0, 1, 0, 1}};
    b.device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
    b.device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
    b.device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    for (auto _ : state) {
        // EndScene carries out the recorded draw.
        b.device->BeginScene();
        b.device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(V));
        b.device->EndScene();
    }
    state.SetItemsProcessed(state.iterations() * 320 * 160);
}

void BM_PanelPoint(benchmark::State& state) { TexturedPanel(state, D3DTEXF_POINT); }
void BM_PanelBilinear(benchmark::State& state) { TexturedPanel(state, D3DTEXF_LINEAR); }

// ps_2_0 taking 16 point samples, two per texture coordinate set (the second "d2u" = c0 to
// the right), weighted by c2 and summed: the shape of the demo's cubic filter.
std::vector<DWORD> SixteenTapShader() {
    std::vector<DWORD> code = {0xFFFF0200};
    for (DWORD i = 0; i < 8; ++i) code.insert(code.end(), {0x0200001F, 0x80000000, 0xB0030000 | i});
    code.insert(code.end(), {0x0200001F, 0x90000000, 0xA00F0800});
    for (DWORD i = 0; i < 8; ++i) {
        code.insert(code.end(), {0x03000042, 0x800F0001, 0xB0E40000 | i, 0xA0E40800});          // texld r1, ti, s0
        code.insert(code.end(), {0x03000002, 0x80030002, 0xB0E40000 | i, 0xA0E40000});          // add r2.xy, ti, c0
        code.insert(code.end(), {0x03000042, 0x800F0002, 0x80E40002, 0xA0E40800});              // texld r2, r2, s0
        if (i == 0) code.insert(code.end(), {0x03000005, 0x800F0000, 0x80E40001, 0xA0E40002});  // mul r0, r1, c2
        else code.insert(code.end(), {0x04000004, 0x800F0000, 0x80E40001, 0xA0E40002, 0x80E40000});
        code.insert(code.end(), {0x04000004, 0x800F0000, 0x80E40002, 0xA0E40002, 0x80E40000});  // mad r0, r2, c2, r0
    }
    code.insert(code.end(), {0x02000001, 0x800F0800, 0x80E40000, 0x0000FFFF});
    return code;
}

void BM_Shader16Tap(benchmark::State& state) {
    Bench b(TypeOf(state));
    if (!b.device) return state.SkipWithError("no device");
    std::vector<DWORD> code = SixteenTapShader();
    if (FAILED(b.device->CreatePixelShader(code.data(), &b.shader))) return state.SkipWithError("shader refused");
    const float d2u[4] = {2.0f / 64, 0, 0, 0}, weight[4] = {1 / 16.0f, 1 / 16.0f, 1 / 16.0f, 1 / 16.0f};
    b.device->SetPixelShaderConstantF(0, d2u, 1);
    b.device->SetPixelShaderConstantF(2, weight, 1);
    b.device->SetPixelShader(b.shader);
    b.device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    b.device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    struct V8 {
        float x, y, z, rhw;
        float tc[16];
    } quad[4];
    const float corners[4][4] = {{690, 10, 0, 0}, {1010, 10, 1, 0}, {1010, 170, 1, 1}, {690, 170, 0, 1}};
    const float du = 1 / 64.0f, dv = 1 / 32.0f;
    for (int c = 0; c < 4; ++c) {
        quad[c] = {corners[c][0], corners[c][1], 0, 1, {}};
        for (int s = 0; s < 8; ++s) {
            quad[c].tc[2 * s] = corners[c][2] + (s < 4 ? -1.5f : -0.5f) * du;
            quad[c].tc[2 * s + 1] = corners[c][3] + (-1.5f + float(s % 4)) * dv;
        }
    }
    b.device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX8);
    for (auto _ : state) {
        b.device->BeginScene();
        b.device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(V8));
        b.device->EndScene();
    }
    state.SetItemsProcessed(state.iterations() * 320 * 160);
}

// The font's per-string state work: Capture a 30-state block and Apply two of them.
void BM_FontStateBlocks(benchmark::State& state) {
    Bench b(TypeOf(state));
    if (!b.device) return state.SkipWithError("no device");
    IDirect3DStateBlock9* blocks[2] = {};
    for (IDirect3DStateBlock9*& block : blocks) {
        b.device->BeginStateBlock();
        b.device->SetTexture(0, b.texture);
        for (D3DRENDERSTATETYPE s :
             {D3DRS_ZENABLE, D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_ALPHATESTENABLE,
              D3DRS_ALPHAREF, D3DRS_ALPHAFUNC, D3DRS_FILLMODE, D3DRS_CULLMODE, D3DRS_STENCILENABLE, D3DRS_CLIPPING,
              D3DRS_CLIPPLANEENABLE, D3DRS_VERTEXBLEND, D3DRS_INDEXEDVERTEXBLENDENABLE, D3DRS_FOGENABLE,
              D3DRS_COLORWRITEENABLE}) {
            DWORD value = 0;
            b.device->GetRenderState(s, &value);
            b.device->SetRenderState(s, value);
        }
        for (D3DTEXTURESTAGESTATETYPE t :
             {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2,
              D3DTSS_TEXCOORDINDEX, D3DTSS_TEXTURETRANSFORMFLAGS})
            b.device->SetTextureStageState(0, t, D3DTOP_MODULATE);
        b.device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        b.device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        b.device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        b.device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        b.device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        b.device->EndStateBlock(&block);
    }
    for (auto _ : state) {
        blocks[0]->Capture();
        blocks[1]->Apply();
        blocks[0]->Apply();
    }
    for (IDirect3DStateBlock9* block : blocks) block->Release();
}

}  // namespace

BENCHMARK(BM_FontStateBlocks)->ArgName("ref")->Arg(0);
BENCHMARK(BM_Clear)->ArgName("ref")->Arg(0)->Arg(1);
BENCHMARK(BM_PanelPoint)->ArgName("ref")->Arg(0)->Arg(1);
BENCHMARK(BM_PanelBilinear)->ArgName("ref")->Arg(0)->Arg(1);
BENCHMARK(BM_Shader16Tap)->ArgName("ref")->Arg(0)->Arg(1);
