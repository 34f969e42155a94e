// The API-side state of a device that state blocks record, capture and apply: the pipeline's
// state values plus the objects bound to the device.
#pragma once

#include <bitset>
#include <map>
#include <set>

#include "VertexShaderProgram.h"
#include "pipeline/Pipeline.h"

namespace d3d9 {

class BaseTexture;
class PixelShader;
class VertexBuffer;
class IndexBuffer;
class VertexDeclaration;
class VertexShader;

constexpr UINT MAX_STREAMS = 16;
constexpr UINT MAX_USER_CLIP_PLANES = 6;
// Samplers by slot: 0-15 are the pixel samplers, 16-19 the vertex samplers
// D3DVERTEXTEXTURESAMPLER0..3.
constexpr UINT SAMPLER_SLOTS = d3d9pipe::SAMPLER_COUNT + VS_SAMPLERS;
constexpr UINT VERTEX_SAMPLER_SLOT = d3d9pipe::SAMPLER_COUNT;

// The slot of a sampler (or texture stage) number, or -1 for one that names no sampler, the
// displacement-map sampler among them; and the number of a slot.
int SamplerSlot(DWORD sampler);
DWORD SamplerNumber(UINT slot);

struct StreamBinding {
    VertexBuffer* buffer = nullptr;
    UINT offset = 0;
    UINT stride = 0;
};

// A light set with SetLight (or the default light LightEnable makes) and whether it is on.
struct LightSlot {
    D3DLIGHT9 light = {};
    bool enabled = false;
};

struct DeviceState {
    d3d9pipe::DrawState draw;  // state values; its texture, shader and target pointers are filled per draw
    BaseTexture* textures[SAMPLER_SLOTS] = {};  // by sampler slot
    DWORD vertexSamplerStates[VS_SAMPLERS][d3d9pipe::SAMPLER_STATE_COUNT] = {};
    PixelShader* pixelShader = nullptr;
    StreamBinding streams[MAX_STREAMS];
    UINT streamFrequency[MAX_STREAMS] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};  // SetStreamSourceFreq
    IndexBuffer* indices = nullptr;
    float clipPlanes[MAX_USER_CLIP_PLANES][4] = {};  // SetClipPlane
    VertexDeclaration* declaration = nullptr;  // null while an FVF code describes the vertices
    VertexShader* vertexShader = nullptr;
    float vsConstantsF[VS_FLOAT_CONSTANTS][4] = {};
    int vsConstantsI[VS_INT_CONSTANTS][4] = {};
    BOOL vsConstantsB[VS_BOOL_CONSTANTS] = {};
    std::map<DWORD, D3DMATRIX> transforms;
    D3DMATERIAL9 material = {};
    std::map<DWORD, LightSlot> lights;

    // The sampler states of a slot: the pipeline's for pixel samplers, the vertex stage's for the rest.
    DWORD* SamplerStates(UINT slot) {
        return slot < d3d9pipe::SAMPLER_COUNT ? draw.samplerStates[slot] : vertexSamplerStates[slot - VERTEX_SAMPLER_SLOT];
    }
    const DWORD* SamplerStates(UINT slot) const { return const_cast<DeviceState*>(this)->SamplerStates(slot); }
};

// Which parts of a DeviceState a state block holds.
struct StateMask {
    std::bitset<d3d9pipe::RENDER_STATE_COUNT> renderStates;
    std::bitset<d3d9pipe::TEXTURE_STAGE_STATE_COUNT> stageStates[d3d9pipe::TEXTURE_STAGE_COUNT];
    std::bitset<d3d9pipe::SAMPLER_STATE_COUNT> samplerStates[SAMPLER_SLOTS];
    std::bitset<SAMPLER_SLOTS> textures;
    std::bitset<d3d9pipe::PS_FLOAT_CONSTANTS> psConstantsF;
    std::bitset<d3d9pipe::PS_INT_CONSTANTS> psConstantsI;
    std::bitset<d3d9pipe::PS_BOOL_CONSTANTS> psConstantsB;
    std::bitset<VS_FLOAT_CONSTANTS> vsConstantsF;
    std::bitset<VS_INT_CONSTANTS> vsConstantsI;
    std::bitset<VS_BOOL_CONSTANTS> vsConstantsB;
    std::bitset<1024> transforms;  // by D3DTRANSFORMSTATETYPE value
    bool pixelShader = false;
    bool fvf = false;  // the vertex format: the FVF code or the declaration
    std::bitset<MAX_STREAMS> streams;
    bool indices = false;
    std::bitset<MAX_USER_CLIP_PLANES> clipPlanes;
    bool vertexShader = false;
    bool viewport = false;
    bool scissorRect = false;
    bool material = false;
    std::set<DWORD> lights;        // indices whose light the block holds
    std::set<DWORD> lightEnables;  // indices whose on/off flag the block holds
};

// Render states that exist in Direct3D 9 (the D3DRENDERSTATETYPE values).
bool IsRenderState(DWORD state);
bool IsPixelRenderState(DWORD state);
bool IsVertexRenderState(DWORD state);
bool IsTextureStageState(DWORD type);
bool IsSamplerState(DWORD type);

}  // namespace d3d9
