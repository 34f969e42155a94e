// Texture sampling: address modes, point and linear filtering, mip selection by level of detail.
#pragma once

#include "Pipeline.h"

namespace d3d9pipe {

// Sampler states decoded once per draw.
struct SamplerSettings {
    DWORD addressU = D3DTADDRESS_WRAP;
    DWORD addressV = D3DTADDRESS_WRAP;
    Color4 border;
    DWORD magFilter = D3DTEXF_POINT;
    DWORD minFilter = D3DTEXF_POINT;
    DWORD mipFilter = D3DTEXF_NONE;
    float lodBias = 0.0f;
    uint32_t maxMipLevel = 0;
};

SamplerSettings ReadSampler(const DWORD* samplerStates);

// True when the view can be sampled (at least one level of a readable colour format).
bool IsSampleable(const TextureView* texture);

// False when the level of detail cannot change a sample (equal min and mag filters and no mip
// level choice), so callers may skip computing it.
bool LodMatters(const TextureView& texture, const SamplerSettings& s);

// Level of detail of a 2x2 quad from the differences of its texture coordinates.
float QuadLod(const TextureView& texture, const float u[4], const float v[4]);

// Samples one coordinate at a given level of detail (log2 of texels per pixel).
Color4 SampleAtLod(const TextureView& texture, const SamplerSettings& s, float u, float v, float lod);

// Texture-space coordinate snapped to the sub-texel grid (1/65536 texel), as hardware does, so
// that exact texel boundaries reached by interpolation are not missed by one ulp.
double SnapTexel(double t);

// Maps an integer texel index into 0..size-1 by the address mode; false = border colour.
bool AddressTexel(DWORD mode, int64_t index, int64_t size, int64_t* out);

}  // namespace d3d9pipe
