// Vertex texture fetch: the textures and sampler states of the four vertex samplers
// (D3DVERTEXTEXTURESAMPLER0..3) as a vertex shader's texldl reads them during one draw.
#pragma once

#include "DeviceState.h"

namespace d3d9 {

class VertexTextures final : public VsTextureReader {
public:
    // A texture of another kind than the program declares for its sampler reads as none.
    VertexTextures(const DeviceState& state, const VertexShaderProgram& program);
    // (u, v), (u, v, w) in a volume or the direction (u, v, w) in a cube, at the level of detail
    // in coord[3], by the sampler's address modes and filters.
    void Sample(uint32_t sampler, const float coord[4], float out[4]) const override;

private:
    const d3d9pipe::TextureView* views_[VS_SAMPLERS] = {};
    const DWORD* states_[VS_SAMPLERS] = {};
};

}  // namespace d3d9
