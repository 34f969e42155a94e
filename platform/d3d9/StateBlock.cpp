// State blocks: recording targets, Capture and Apply.
#include "StateBlock.h"

#include <cstring>

#include "Device.h"
#include "PixelShader.h"
#include "Resource.h"
#include "IndexBuffer.h"
#include "Texture.h"
#include "VertexBuffer.h"
#include "VertexDeclaration.h"
#include "VertexShader.h"

namespace d3d9 {

// Keeps a copy of chosen device states in values, while mask tells which of them the block covers.
// The Set methods record one binding each and mark it; MarkType marks a whole category and ends in
// Capture. Capture copies the marked states from the device into values, and Apply plays them back
// through the device's public setters; both refuse to run while the device is recording. Objects
// held in values are changed through Rebind, so the destructor rebinds each of them to null before
// it tells the device that the block is gone.
StateBlock::~StateBlock() {
    for (BaseTexture*& t : values.textures) Rebind(t, nullptr);
    Rebind<PixelShader>(values.pixelShader, nullptr);
    for (StreamBinding& s : values.streams) Rebind<VertexBuffer>(s.buffer, nullptr);
    Rebind<IndexBuffer>(values.indices, nullptr);
    Rebind<VertexDeclaration>(values.declaration, nullptr);
    Rebind<VertexShader>(values.vertexShader, nullptr);
    OwnerDevice()->StateBlockDestroyed(this);
}

STDMETHODIMP StateBlock::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDirect3DStateBlock9)) {
        AddRef();
        *object = static_cast<IDirect3DStateBlock9*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// The caller receives a reference of its own on the device and has to release it.
STDMETHODIMP StateBlock::GetDevice(IDirect3DDevice9** ppDevice) {
    if (!ppDevice) return D3DERR_INVALIDCALL;
    *ppDevice = InterfaceOf(OwnerDevice());
    (*ppDevice)->AddRef();
    return D3D_OK;
}

// slot is the block's own dense index, not a D3D sampler number; Apply converts it with
// SamplerNumber. A null texture is recorded like any other: the mask bit is still set, so Apply
// clears that slot on the device.
void StateBlock::SetTexture(UINT slot, BaseTexture* texture) {
    Rebind(values.textures[slot], texture);
    mask.textures.set(slot);
}

void StateBlock::SetPixelShader(PixelShader* shader) {
    Rebind(values.pixelShader, shader);
    mask.pixelShader = true;
}

// The buffer has to go through Rebind, while offset and stride are plain numbers, so the binding
// is copied member by member instead of as a whole. One mask bit covers all three.
void StateBlock::SetStream(UINT number, const StreamBinding& stream) {
    Rebind(values.streams[number].buffer, stream.buffer);
    values.streams[number].offset = stream.offset;
    values.streams[number].stride = stream.stride;
    mask.streams.set(number);
}

void StateBlock::SetIndices(IndexBuffer* indices) {
    Rebind(values.indices, indices);
    mask.indices = true;
}

void StateBlock::SetVertexShader(VertexShader* shader) {
    Rebind(values.vertexShader, shader);
    mask.vertexShader = true;
}

// The format code and the declaration share the one mask bit, so Capture and Apply treat them as a
// pair. Apply uses fvf only when the declaration is null.
void StateBlock::SetVertexFormat(DWORD fvf, VertexDeclaration* declaration) {
    values.draw.fvf = fvf;
    Rebind(values.declaration, declaration);
    mask.fvf = true;
}

// D3DSBT_ALL turns on both pixel and vertex, so it takes everything the two smaller types take,
// and then adds what neither has, such as textures, streams and the viewport.
void StateBlock::MarkType(D3DSTATEBLOCKTYPE type) {
    bool pixel = type == D3DSBT_ALL || type == D3DSBT_PIXELSTATE;
    bool vertex = type == D3DSBT_ALL || type == D3DSBT_VERTEXSTATE;
    for (DWORD s = 0; s < d3d9pipe::RENDER_STATE_COUNT; ++s) {
        // The array is indexed by state number and not every number is a state. Skipping the gaps
        // here keeps Apply from passing them to SetRenderState.
        if (!IsRenderState(s)) continue;
        // Under D3DSBT_ALL a render state is taken even if it is in neither the pixel nor the
        // vertex group.
        if (type == D3DSBT_ALL || (pixel && IsPixelRenderState(s)) || (vertex && IsVertexRenderState(s)))
            mask.renderStates.set(s);
    }
    // A pixel block takes every valid stage state; a vertex block takes just the two that steer
    // texture coordinates in the vertex stage.
    for (DWORD stage = 0; stage < d3d9pipe::TEXTURE_STAGE_COUNT; ++stage)
        for (DWORD t = 0; t < d3d9pipe::TEXTURE_STAGE_STATE_COUNT; ++t)
            if (IsTextureStageState(t) && (pixel || (vertex && (t == D3DTSS_TEXCOORDINDEX ||
                                                               t == D3DTSS_TEXTURETRANSFORMFLAGS))))
                mask.stageStates[stage].set(t);
    // Sampler states are pixel states, those of the vertex samplers too, but for the
    // displacement-map offset, a vertex state.
    for (UINT s = 0; s < SAMPLER_SLOTS; ++s)
        for (DWORD t = 0; t < d3d9pipe::SAMPLER_STATE_COUNT; ++t)
            if (IsSamplerState(t) && (t == D3DSAMP_DMAPOFFSET ? vertex : pixel)) mask.samplerStates[s].set(t);
    if (pixel) {
        mask.pixelShader = true;
        mask.psConstantsF.set();
        mask.psConstantsI.set();
        mask.psConstantsB.set();
    }
    if (vertex) {
        mask.fvf = true;
        mask.vertexShader = true;
        mask.vsConstantsF.set();
        mask.vsConstantsI.set();
        mask.vsConstantsB.set();
        // Lights are kept by index in a map, so the block covers the indices the device knows at
        // this moment. A light first set afterwards is not part of it, even for later captures.
        for (const auto& [index, slot] : OwnerDevice()->State().lights) {
            mask.lights.insert(index);
            mask.lightEnables.insert(index);
        }
    }
    if (type == D3DSBT_ALL) {
        mask.textures.set();
        mask.streams.set();
        mask.indices = true;
        mask.clipPlanes.set();
        mask.viewport = true;
        mask.scissorRect = true;
        mask.material = true;
        // Only transforms the device already holds are marked. The state number is cut to its low
        // 10 bits to index the mask: D3DTS_WORLD, 256, stays 256, while 1030 would land on 6.
        for (const auto& [state, matrix] : OwnerDevice()->State().transforms) mask.transforms.set(state & 1023);
    }
    // Outside recording this fills values straight away, so a new block can be applied without a
    // separate Capture.
    Capture();
}

// Reads the device's state structure directly and refreshes the marked entries. The mask is left
// alone, so a block covers the same states however often it is captured.
STDMETHODIMP StateBlock::Capture() {
    Device* device = OwnerDevice();
    // Leaves before anything is copied, so a refused call keeps the earlier values whole.
    if (device->IsRecording()) return D3DERR_INVALIDCALL;
    const DeviceState& now = device->State();
    for (DWORD s = 0; s < d3d9pipe::RENDER_STATE_COUNT; ++s)
        if (mask.renderStates[s]) values.draw.renderStates[s] = now.draw.renderStates[s];
    for (DWORD stage = 0; stage < d3d9pipe::TEXTURE_STAGE_COUNT; ++stage)
        for (DWORD t = 0; t < d3d9pipe::TEXTURE_STAGE_STATE_COUNT; ++t)
            if (mask.stageStates[stage][t])
                values.draw.textureStageStates[stage][t] = now.draw.textureStageStates[stage][t];
    for (UINT s = 0; s < SAMPLER_SLOTS; ++s) {
        for (DWORD t = 0; t < d3d9pipe::SAMPLER_STATE_COUNT; ++t)
            if (mask.samplerStates[s][t]) values.SamplerStates(s)[t] = now.SamplerStates(s)[t];
        if (mask.textures[s]) Rebind(values.textures[s], now.textures[s]);
    }
    // Most blocks hold none of the constants or transforms: whole sets are skipped at once.
    if (mask.psConstantsF.any())
        for (DWORD r = 0; r < d3d9pipe::PS_FLOAT_CONSTANTS; ++r)
            if (mask.psConstantsF[r])
                for (int c = 0; c < 4; ++c) values.draw.psConstantsF[r][c] = now.draw.psConstantsF[r][c];
    for (DWORD r = 0; r < d3d9pipe::PS_INT_CONSTANTS; ++r)
        if (mask.psConstantsI[r])
            for (int c = 0; c < 4; ++c) values.draw.psConstantsI[r][c] = now.draw.psConstantsI[r][c];
    for (DWORD r = 0; r < d3d9pipe::PS_BOOL_CONSTANTS; ++r)
        if (mask.psConstantsB[r]) values.draw.psConstantsB[r] = now.draw.psConstantsB[r];
    if (mask.pixelShader) Rebind(values.pixelShader, now.pixelShader);
    if (mask.vsConstantsF.any())
        for (DWORD r = 0; r < VS_FLOAT_CONSTANTS; ++r)
            if (mask.vsConstantsF[r]) std::memcpy(values.vsConstantsF[r], now.vsConstantsF[r], sizeof now.vsConstantsF[r]);
    for (DWORD r = 0; r < VS_INT_CONSTANTS; ++r)
        if (mask.vsConstantsI[r]) std::memcpy(values.vsConstantsI[r], now.vsConstantsI[r], sizeof now.vsConstantsI[r]);
    for (DWORD r = 0; r < VS_BOOL_CONSTANTS; ++r)
        if (mask.vsConstantsB[r]) values.vsConstantsB[r] = now.vsConstantsB[r];
    if (mask.fvf) {
        values.draw.fvf = now.draw.fvf;
        Rebind(values.declaration, now.declaration);
    }
    for (UINT i = 0; i < MAX_STREAMS; ++i) {
        if (!mask.streams[i]) continue;
        Rebind(values.streams[i].buffer, now.streams[i].buffer);
        values.streams[i].offset = now.streams[i].offset;
        values.streams[i].stride = now.streams[i].stride;
    }
    if (mask.indices) Rebind(values.indices, now.indices);
    if (mask.vertexShader) Rebind(values.vertexShader, now.vertexShader);
    for (UINT i = 0; i < MAX_USER_CLIP_PLANES; ++i)
        if (mask.clipPlanes[i]) std::memcpy(values.clipPlanes[i], now.clipPlanes[i], sizeof now.clipPlanes[i]);
    if (mask.viewport) values.draw.viewport = now.draw.viewport;
    if (mask.scissorRect) values.draw.scissorRect = now.draw.scissorRect;
    if (mask.material) values.material = now.material;
    if (mask.transforms.any()) {
        for (size_t t = 0; t < mask.transforms.size(); ++t) {
            if (!mask.transforms[t]) continue;
            // A marked transform that the device does not hold is erased from values. Apply walks
            // values.transforms, so it then makes no call for that transform instead of setting a
            // stale matrix.
            auto it = now.transforms.find(DWORD(t));
            if (it != now.transforms.end()) values.transforms[DWORD(t)] = it->second;
            else values.transforms.erase(DWORD(t));
        }
    }
    // A light's parameters and its on/off switch are marked separately, but both sit in the same
    // map slot. One loop serves both sets, and the pointer comparison below tells which half to
    // copy.
    for (const std::set<DWORD>* indices : {&mask.lights, &mask.lightEnables})
        for (DWORD index : *indices) {
            auto it = now.lights.find(index);
            if (it == now.lights.end()) continue;  // nothing to capture; the recorded value stays
            // The index operator creates the entry if the block has none yet, leaving the other
            // half at its default. That is harmless because Apply checks each half against its own
            // mask.
            if (indices == &mask.lights) values.lights[index].light = it->second.light;
            else values.lights[index].enabled = it->second.enabled;
        }
    return D3D_OK;
}

// Values go through the device's interface, as an application's calls would, rather than into its
// state directly. The results are not checked, so a setter that refuses does not stop the ones
// after it.
STDMETHODIMP StateBlock::Apply() {
    Device* device = OwnerDevice();
    if (device->IsRecording()) return D3DERR_INVALIDCALL;
    IDirect3DDevice9* d = device;
    for (DWORD s = 0; s < d3d9pipe::RENDER_STATE_COUNT; ++s)
        if (mask.renderStates[s]) d->SetRenderState(D3DRENDERSTATETYPE(s), values.draw.renderStates[s]);
    for (DWORD stage = 0; stage < d3d9pipe::TEXTURE_STAGE_COUNT; ++stage)
        for (DWORD t = 0; t < d3d9pipe::TEXTURE_STAGE_STATE_COUNT; ++t)
            if (mask.stageStates[stage][t])
                d->SetTextureStageState(stage, D3DTEXTURESTAGESTATETYPE(t), values.draw.textureStageStates[stage][t]);
    // The loop runs over dense slots; SamplerNumber gives the number the API expects, where the
    // vertex samplers sit apart from the pixel samplers.
    for (UINT s = 0; s < SAMPLER_SLOTS; ++s) {
        for (DWORD t = 0; t < d3d9pipe::SAMPLER_STATE_COUNT; ++t)
            if (mask.samplerStates[s][t])
                d->SetSamplerState(SamplerNumber(s), D3DSAMPLERSTATETYPE(t), values.SamplerStates(s)[t]);
        if (mask.textures[s])
            d->SetTexture(SamplerNumber(s), values.textures[s] ? values.textures[s]->BaseInterface() : nullptr);
    }
    // Most blocks hold none of the constants or transforms: whole sets are skipped at once.
    if (mask.psConstantsF.any())
        for (DWORD r = 0; r < d3d9pipe::PS_FLOAT_CONSTANTS; ++r)
            if (mask.psConstantsF[r]) d->SetPixelShaderConstantF(r, values.draw.psConstantsF[r], 1);
    for (DWORD r = 0; r < d3d9pipe::PS_INT_CONSTANTS; ++r)
        if (mask.psConstantsI[r]) d->SetPixelShaderConstantI(r, values.draw.psConstantsI[r], 1);
    for (DWORD r = 0; r < d3d9pipe::PS_BOOL_CONSTANTS; ++r)
        if (mask.psConstantsB[r]) d->SetPixelShaderConstantB(r, &values.draw.psConstantsB[r], 1);
    if (mask.pixelShader) d->SetPixelShader(values.pixelShader);
    if (mask.vsConstantsF.any())
        for (DWORD r = 0; r < VS_FLOAT_CONSTANTS; ++r)
            if (mask.vsConstantsF[r]) d->SetVertexShaderConstantF(r, values.vsConstantsF[r], 1);
    for (DWORD r = 0; r < VS_INT_CONSTANTS; ++r)
        if (mask.vsConstantsI[r]) d->SetVertexShaderConstantI(r, values.vsConstantsI[r], 1);
    for (DWORD r = 0; r < VS_BOOL_CONSTANTS; ++r)
        if (mask.vsConstantsB[r]) d->SetVertexShaderConstantB(r, &values.vsConstantsB[r], 1);
    // Declaration and format code set the same thing on the device, the vertex layout, and the
    // later call would replace the earlier. So just one is made, and a recorded declaration wins.
    if (mask.fvf) {
        if (values.declaration) d->SetVertexDeclaration(values.declaration);
        else d->SetFVF(values.draw.fvf);
    }
    for (UINT i = 0; i < MAX_STREAMS; ++i)
        if (mask.streams[i])
            d->SetStreamSource(i, values.streams[i].buffer, values.streams[i].offset, values.streams[i].stride);
    if (mask.indices) d->SetIndices(values.indices);
    if (mask.vertexShader) d->SetVertexShader(values.vertexShader);
    for (UINT i = 0; i < MAX_USER_CLIP_PLANES; ++i)
        if (mask.clipPlanes[i]) d->SetClipPlane(i, values.clipPlanes[i]);
    if (mask.viewport) d->SetViewport(&values.draw.viewport);
    if (mask.scissorRect) d->SetScissorRect(&values.draw.scissorRect);
    if (mask.material) d->SetMaterial(&values.material);
    // Walks the stored matrices rather than the mask, so the state number needs the same 10-bit
    // cut as in MarkType to find its bit.
    for (const auto& [state, matrix] : values.transforms)
        if (mask.transforms[state & 1023]) d->SetTransform(D3DTRANSFORMSTATETYPE(state), &matrix);
    // Lights are switched off before others are switched on, so the active-light limit holds
    // throughout.
    for (const auto& [index, slot] : values.lights)
        if (mask.lights.count(index)) d->SetLight(index, &slot.light);
    // The first pass makes the calls that switch off, the second those that switch on. If light 0
    // is to go on and light 5 off, LightEnable(5, FALSE) comes first; a single pass could light 0
    // while 5 was still on.
    for (bool on : {false, true})
        for (const auto& [index, slot] : values.lights)
            if (mask.lightEnables.count(index) && slot.enabled == on) d->LightEnable(index, on);
    return D3D_OK;
}

}  // namespace d3d9
