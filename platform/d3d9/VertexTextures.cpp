// Vertex texture fetch through the pipeline's sampler, so that the vertex and pixel stages
// address and filter a texture alike.
#include "VertexTextures.h"

#include "BaseTexture.h"

namespace d3d9 {

VertexTextures::VertexTextures(const DeviceState& state) {
    for (UINT i = 0; i < VS_SAMPLERS; ++i) {
        const BaseTexture* t = state.textures[VERTEX_SAMPLER_SLOT + i];
        views_[i] = t ? t->View() : nullptr;
        states_[i] = state.SamplerStates(VERTEX_SAMPLER_SLOT + i);
    }
}

void VertexTextures::Sample(uint32_t sampler, const float coord[4], float out[4]) const {
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    if (sampler >= VS_SAMPLERS || !views_[sampler]) return;
    const d3d9pipe::Color4 c = d3d9pipe::SampleTextureLod(views_[sampler], states_[sampler], coord[0], coord[1], coord[3]);
    out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
}

}  // namespace d3d9
