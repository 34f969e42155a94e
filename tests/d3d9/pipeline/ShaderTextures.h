// The textures the shared shader programs sample, bound the way the executor comparisons use them.
#pragma once

#include "PipelineFixture.h"

namespace d3d9pipe::test {

// A two-level mipmapped texture for s0 and an odd-sized opaque one for s1, filled from the
// generator; s2 stays unbound.
struct ShaderTextures {
    OwnedTexture tex0{8, 4, D3DFMT_A8R8G8B8}, tex1{5, 3, D3DFMT_X8R8G8B8};
    OwnedSurface mip1{4, 2, D3DFMT_A8R8G8B8};
    TextureView mipped;

    template <class Random>
    explicit ShaderTextures(Random& rng) {
        tex0.level.FillRandom(rng);
        tex1.level.FillRandom(rng);
        mip1.FillRandom(rng);
        mipped.levelCount = 2;
        mipped.levels[0] = tex0.level.view;
        mipped.levels[1] = mip1.view;
    }
    ShaderTextures(const ShaderTextures&) = delete;
    ShaderTextures& operator=(const ShaderTextures&) = delete;

    // s0: linear below, point above one texel per pixel, point between mip levels; s1 clamped
    // in u and mirrored in v.
    void Bind(DrawState& s) const {
        s.textures[0] = &mipped;
        s.samplerStates[0][D3DSAMP_MINFILTER] = D3DTEXF_LINEAR;
        s.samplerStates[0][D3DSAMP_MIPFILTER] = D3DTEXF_POINT;
        s.textures[1] = &tex1.view;
        s.samplerStates[1][D3DSAMP_ADDRESSU] = D3DTADDRESS_CLAMP;
        s.samplerStates[1][D3DSAMP_ADDRESSV] = D3DTADDRESS_MIRROR;
    }
};

}  // namespace d3d9pipe::test
