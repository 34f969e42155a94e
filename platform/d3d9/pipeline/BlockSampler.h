// Texture sampling for blocks of 16 lanes (as a pixel shader's texld needs it), with the same
// rule as SampleAtLod: vectorised for 8888 and 4444 levels, lane by lane otherwise.
#pragma once

#include "DrawContext.h"

namespace d3d9pipe {

constexpr uint32_t BLOCK_SAMPLER_LANES = 16;

// A texture and its sampler states decoded once (per draw) for block sampling.
struct BlockSampler {
    const TextureView* texture = nullptr;
    SamplerSettings sampler;
    bool vectorised = false;  // the block routines take it; otherwise SampleAtLod lane by lane
    FastSetup setup;          // what the block routines read (level, format, address modes)
};

// Prepares sampling of a texture whose level of detail cannot change a sample (LodMatters is
// false); false for any other texture, which needs SampleAtLod with each quad's level of detail.
bool PrepareBlockSampler(const TextureView& texture, const SamplerSettings& sampler, BlockSampler* out);

// Samples 16 coordinates: out[channel][lane], channels r, g, b, a in 0..1.
void SampleBlock(const BlockSampler& sampler, const float* u, const float* v, float* const out[4]);

}  // namespace d3d9pipe
