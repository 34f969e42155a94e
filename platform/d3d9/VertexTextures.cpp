// Vertex texture fetch through the pipeline's sampler, so that the vertex and pixel stages
// address and filter a texture alike.
#include "VertexTextures.h"

#include "BaseTexture.h"

namespace d3d9 {

VertexTextures::VertexTextures(const DeviceState& state, const VertexShaderProgram& program) {
    const uint8_t kindOfType[5] = {0xFF, 0xFF, d3d9pipe::TEXTURE_PLANAR, d3d9pipe::TEXTURE_CUBE, d3d9pipe::TEXTURE_VOLUME};
    for (UINT i = 0; i < VS_SAMPLERS; ++i) {
        const BaseTexture* t = state.textures[VERTEX_SAMPLER_SLOT + i];
        const d3d9pipe::TextureView* view = t ? t->View() : nullptr;
        const uint8_t type = program.samplerType[i];
        views_[i] = view && type < 5 && view->kind == kindOfType[type] ? view : nullptr;
        states_[i] = state.SamplerStates(VERTEX_SAMPLER_SLOT + i);
    }
}

void VertexTextures::Sample(uint32_t sampler, const float coord[4], float out[4]) const {
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    if (sampler >= VS_SAMPLERS || !views_[sampler]) return;
    const d3d9pipe::Color4 c = d3d9pipe::SampleTextureLod(views_[sampler], states_[sampler], coord, coord[3]);
    out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
}

}  // namespace d3d9
