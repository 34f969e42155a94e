// Device-level benchmarks on the headless host: Clear of the demo's back buffer, a textured
// 320x160 panel with point and with bilinear sampling, and a 16-tap pixel shader over
// 320x160, 10,000 indexed triangles lit by a vertex shader, each on the HAL (fast) and REF
// (reference) pipelines.
#include <benchmark/benchmark.h>
#include <d3d9.h>

#include <cstring>
#include <memory>
#include <vector>

#include "BenchWindow.h"
#include "user32/Testing.h"

namespace {

// One window, runtime and device for a benchmark run.
struct Bench {
    // Each step depends on the one before. If the runtime or the device can't be created, the
    // constructor stops with device still null, and the benchmarks test that before they use it.
    explicit Bench(D3DDEVTYPE type) {
        window = bench::OpenHeadlessWindow("D3D9Bench", 1040, 240);
        runtime = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS p = bench::WindowedPresentation(1020, 180, window);
        p.EnableAutoDepthStencil = TRUE;
        p.AutoDepthStencilFormat = D3DFMT_D16;
        if (runtime) runtime->CreateDevice(0, type, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device);
        if (!device) return;
        texture = bench::CreateRampTexture(device);
        device->SetTexture(0, texture);
        // Stage 0 passes its first argument through, by default the texture colour, so a panel
        // drawn without a pixel shader shows the texels with no diffuse modulation.
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    }
    // The device holds references to whatever is bound, so the texture and shader are unbound
    // before their own references go. The device is released before the runtime that made it, and
    // the user32 state is reset after both. The null tests let this run after a constructor that
    // stopped early.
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
    // Filled only by BM_Shader16Tap and kept here so that the destructor releases it on whichever
    // path the benchmark leaves.
    IDirect3DPixelShader9* shader = nullptr;
};

// Argument 0 selects HAL and 1 REF, matching the "ref" argument name at registration.
// PipelineBench.cpp counts the other way round: there 1 is the fast path.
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
    // Screen-space vertices skip transform and lighting. The panel runs from (10, 10) to (330,
    // 170), so the 64x32 texture is magnified five times each way. At z 0 it passes the default
    // less-or-equal depth test whatever the depth buffer holds, which matters because this loop
    // never clears it.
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
    // Each pass reads one coordinate set twice, at ti and at ti plus c0, and adds both taps to r0.
    // Or-ing i into a token selects register ti. Eight passes give 16 texture and 24 arithmetic
    // instructions, within the ps_2_0 limits of 32 and 64.
    for (DWORD i = 0; i < 8; ++i) {
        code.insert(code.end(), {0x03000042, 0x800F0001, 0xB0E40000 | i, 0xA0E40800});          // texld r1, ti, s0
        code.insert(code.end(), {0x03000002, 0x80030002, 0xB0E40000 | i, 0xA0E40000});          // add r2.xy, ti, c0
        code.insert(code.end(), {0x03000042, 0x800F0002, 0x80E40002, 0xA0E40800});              // texld r2, r2, s0
        // The first tap starts the sum with mul, since r0 has no value yet; the later taps
        // accumulate with mad.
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
    // d2u is two texels of the 64-wide texture, 0.03125. Sixteen weights of 1/16 add up to 1, so a
    // flat area keeps its colour. The two go to c0 and c2, the registers the token stream reads.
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
            // Sets 0 to 3 start 1.5 texels to the left and sets 4 to 7 half a texel; the shader's
            // second tap lies two texels further right. Set 5 thus reads columns -0.5 and +1.5 in
            // row -0.5, and the eight sets together cover a 4x4 block of texels once.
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
    // Both blocks record the same 30 states: one texture, 16 render states, ten stage states and
    // three sampler states. Between BeginStateBlock and EndStateBlock the Set calls go into the
    // block instead of changing the device.
    for (IDirect3DStateBlock9*& block : blocks) {
        b.device->BeginStateBlock();
        b.device->SetTexture(0, b.texture);
        for (D3DRENDERSTATETYPE s :
             {D3DRS_ZENABLE, D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_ALPHATESTENABLE,
              D3DRS_ALPHAREF, D3DRS_ALPHAFUNC, D3DRS_FILLMODE, D3DRS_CULLMODE, D3DRS_STENCILENABLE, D3DRS_CLIPPING,
              D3DRS_CLIPPLANEENABLE, D3DRS_VERTEXBLEND, D3DRS_INDEXEDVERTEXBLENDENABLE, D3DRS_FOGENABLE,
              D3DRS_COLORWRITEENABLE}) {
            DWORD value = 0;
            // Records each render state with the device's current value, so applying a block
            // leaves these states as they were.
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
        // Capture refreshes block 0 from the device, then block 1 and block 0 are applied in turn,
        // so one iteration reads 30 states and writes 60.
        blocks[0]->Capture();
        blocks[1]->Apply();
        blocks[0]->Apply();
    }
    for (IDirect3DStateBlock9* block : blocks) block->Release();
}

}  // namespace

// vs_2_0: dcl_position v0; dcl_normal v1; m4x4 oPos, v0, c0; dp3 r0, v1, c4; max r0, r0, c5;
// mad oD0, r0, c6, c7 (one directional light: diffuse colour by N·L plus ambient).
const DWORD LIT_VERTEX_SHADER[] = {
    0xFFFE0200, 0x0200001F, 0x80000000, 0x900F0000, 0x0200001F, 0x80000003, 0x900F0001,
    0x03000014, 0xC00F0000, 0x90E40000, 0xA0E40000, 0x03000008, 0x800F0000, 0x90E40001, 0xA0E40004,
    0x0300000B, 0x800F0000, 0x80E40000, 0xA0E40005, 0x04000004, 0xD00F0000, 0x80E40000, 0xA0E40006,
    0xA0E40007, 0x0000FFFF,
};

// 10,000 indexed triangles (a 100×50 grid of quads over the target, 16-bit indices) lit by a
// vertex shader: vertex fetch, shading, clipping and rasterization of the whole mesh.
void BM_IndexedLitTriangles(benchmark::State& state) {
    Bench b(TypeOf(state));
    if (!b.device) return state.SkipWithError("no device");
    constexpr int COLUMNS = 100, ROWS = 50;
    struct Vertex {
        float position[3], normal[3];
    };
    // 101 x 51 = 5,151 vertices are shared between the quads, few enough for 16-bit indices.
    // Positions run from -1 to 1 and so fill the target, all at depth 0.5.
    std::vector<Vertex> vertices;
    for (int y = 0; y <= ROWS; ++y)
        for (int x = 0; x <= COLUMNS; ++x) {
            const float u = float(x) / COLUMNS, v = float(y) / ROWS;
            vertices.push_back({{2 * u - 1, 2 * v - 1, 0.5f}, {u - 0.5f, v - 0.5f, 0.7f}});
        }
    std::vector<uint16_t> indices;
    for (int y = 0; y < ROWS; ++y)
        for (int x = 0; x < COLUMNS; ++x) {
            const uint16_t i = uint16_t(y * (COLUMNS + 1) + x), right = uint16_t(i + 1), up = uint16_t(i + COLUMNS + 1);
            // Two triangles per quad, sharing the edge from right to up. The first quad has i = 0,
            // right = 1 and up = 101, which gives 0, 1, 101 and 1, 102, 101.
            indices.insert(indices.end(), {i, right, up, right, uint16_t(up + 1), up});
        }
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    IDirect3DVertexShader9* vs = nullptr;
    void* p = nullptr;
    b.device->CreateVertexBuffer(UINT(vertices.size() * sizeof(Vertex)), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb,
                                 nullptr);
    b.device->CreateIndexBuffer(UINT(indices.size() * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib,
                                nullptr);
    b.device->CreateVertexShader(LIT_VERTEX_SHADER, &vs);
    if (!vb || !ib || !vs) return state.SkipWithError("no buffers or shader");
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, vertices.data(), vertices.size() * sizeof(Vertex));
    vb->Unlock();
    ib->Lock(0, 0, &p, 0);
    std::memcpy(p, indices.data(), indices.size() * 2);
    ib->Unlock();
    // c0 to c3 are the identity, so positions reach clip space unchanged; c4 is the light
    // direction, c5 the floor of zero, c6 the diffuse and c7 the ambient colour. At the middle
    // vertex the normal is (0, 0, 0.7), so N·L is 0.56 and red becomes 0.56 * 0.8 + 0.1 = 0.548.
    const float constants[8][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {0.3f, 0.5f, 0.8f, 0},
                                   {0, 0, 0, 0}, {0.8f, 0.6f, 0.4f, 1}, {0.1f, 0.1f, 0.1f, 0}};
    b.device->SetVertexShaderConstantF(0, &constants[0][0], 8);
    // Replaces the texture setup made by Bench: stage 0 now passes on the diffuse colour from oD0
    // and samples nothing.
    b.device->SetTexture(0, nullptr);
    b.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    b.device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    // With y pointing up, the index order winds counterclockwise on screen, and the default
    // D3DCULL_CCW would discard the whole mesh.
    b.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    b.device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    b.device->SetStreamSource(0, vb, 0, sizeof(Vertex));
    b.device->SetIndices(ib);
    b.device->SetVertexShader(vs);
    for (auto _ : state) {
        b.device->BeginScene();
        b.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UINT(vertices.size()), 0, UINT(indices.size() / 3));
        b.device->EndScene();
    }
    // Items are triangles here, 10,000 per draw, not pixels as in the panel benchmarks.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(indices.size() / 3));
    // Unbound first, so the device no longer refers to the shader and buffers when they are
    // released.
    b.device->SetVertexShader(nullptr);
    b.device->SetIndices(nullptr);
    b.device->SetStreamSource(0, nullptr, 0, 0);
    vs->Release();
    ib->Release();
    vb->Release();
}

BENCHMARK(BM_FontStateBlocks)->ArgName("ref")->Arg(0);
BENCHMARK(BM_Clear)->ArgName("ref")->Arg(0)->Arg(1);
BENCHMARK(BM_PanelPoint)->ArgName("ref")->Arg(0)->Arg(1);
BENCHMARK(BM_PanelBilinear)->ArgName("ref")->Arg(0)->Arg(1);
BENCHMARK(BM_Shader16Tap)->ArgName("ref")->Arg(0)->Arg(1);
BENCHMARK(BM_IndexedLitTriangles)->ArgName("ref")->Arg(0)->Arg(1);
