// libFuzzer target for the effect runtime: any bytes as an effect, created on a headless
// device; every pass of every technique is applied (its render, sampler and texture-stage
// assignments, shaders and sampler bindings) and drawn with. After End the device must hold
// the states it had before Begin.
#include <d3d9.h>
#include <d3dx9.h>

#include <cstdint>
#include <memory>

#include "HeadlessDevice.h"

namespace {

struct Vertex {
    float x, y, z, rhw, u, v;
};

// Render, sampler and stage states a pass may set, read back to compare around Begin/End.
struct Snapshot {
    DWORD render[4], sampler[3], stage[2];
    IDirect3DPixelShader9* shader;
    bool operator==(const Snapshot& o) const {
        for (int i = 0; i < 4; ++i)
            if (render[i] != o.render[i]) return false;
        for (int i = 0; i < 3; ++i)
            if (sampler[i] != o.sampler[i]) return false;
        return stage[0] == o.stage[0] && stage[1] == o.stage[1] && shader == o.shader;
    }
};

Snapshot Take(IDirect3DDevice9* d) {
    Snapshot s{};
    const D3DRENDERSTATETYPE renders[4] = {D3DRS_ZENABLE, D3DRS_CULLMODE, D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND};
    for (int i = 0; i < 4; ++i) d->GetRenderState(renders[i], &s.render[i]);
    const D3DSAMPLERSTATETYPE samplers[3] = {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_ADDRESSU};
    for (int i = 0; i < 3; ++i) d->GetSamplerState(0, samplers[i], &s.sampler[i]);
    d->GetTextureStageState(0, D3DTSS_COLOROP, &s.stage[0]);
    d->GetTextureStageState(0, D3DTSS_COLORARG1, &s.stage[1]);
    d->GetPixelShader(&s.shader);
    if (s.shader) s.shader->Release();  // compared by identity only
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IDirect3DDevice9* device = fuzzsupport::HeadlessDevice();
    ID3DXEffect* fx = nullptr;
    if (FAILED(D3DXCreateEffect(device, data, static_cast<UINT>(size), nullptr, nullptr, 0, nullptr, &fx, nullptr)))
        return 0;
    const Vertex quad[4] = {{0, 0, 0.5f, 1, 0, 0}, {8, 0, 0.5f, 1, 1, 0}, {8, 8, 0.5f, 1, 1, 1}, {0, 8, 0.5f, 1, 0, 1}};
    D3DXEFFECT_DESC desc;
    if (FAILED(fx->GetDesc(&desc))) __builtin_trap();
    device->BeginScene();
    for (UINT t = 0; t < desc.Techniques; ++t) {
        if (FAILED(fx->SetTechnique(fx->GetTechnique(t)))) continue;
        const Snapshot before = Take(device);
        UINT passes = 0;
        if (FAILED(fx->Begin(&passes, 0))) continue;
        for (UINT p = 0; p < passes; ++p) {
            if (FAILED(fx->Pass(p))) continue;
            device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
            device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex));
        }
        fx->End();
        if (!(Take(device) == before)) __builtin_trap();  // End restores what Begin saved
    }
    device->EndScene();
    fx->Release();
    return 0;
}
