// Block sampling: picks the vectorised routine for a texture once, SampleAtLod otherwise.
#include "BlockSampler.h"

#include "CpuDispatch.h"

#include <algorithm>

namespace d3d9pipe {

// Decodes a texture and its sampler states into a BlockSampler once, then samples coordinates 16
// at a time. Preparation settles the route: the active instruction set's sample routine, fed by
// the FastSetup, or SampleAtLod for each lane. The result points at the texture and one of its
// levels, so both must outlive it. When preparation returns false, the output is left untouched.
bool PrepareBlockSampler(const TextureView& texture, const SamplerSettings& s, BlockSampler* out) {
    if (!IsSampleable(&texture) || LodMatters(texture, s)) return false;
    BlockSampler b;
    b.texture = &texture;
    b.sampler = s;
    const SurfaceView& level = texture.levels[std::min(s.maxMipLevel, texture.levelCount - 1)];
    FastKey& k = b.setup.key;
    bool known = true;
    switch (level.format) {
    case D3DFMT_A8R8G8B8: k.texFormat = FAST_TEXEL_A8R8G8B8; break;
    case D3DFMT_X8R8G8B8: k.texFormat = FAST_TEXEL_X8R8G8B8; break;
    case D3DFMT_A4R4G4B4: k.texFormat = FAST_TEXEL_A4R4G4B4; break;
    default: known = false; break;
    }
    // Only POINT and NONE read a single texel; other magnification filters, anisotropic included,
    // count as linear.
    k.linear = !(s.magFilter == D3DTEXF_POINT || s.magFilter == D3DTEXF_NONE);
    k.addressU = FastAddressFor(s.addressU, level.width);
    k.addressV = FastAddressFor(s.addressV, level.height);
    bool border = k.addressU == FAST_ADDRESS_BORDER || k.addressV == FAST_ADDRESS_BORDER;
    // Border texels of a 4-bit texture are not in its channel scale: lane by lane.
    b.vectorised = known && !(border && k.texFormat == FAST_TEXEL_A4R4G4B4) && level.width <= (1u << 20) &&
                   level.height <= (1u << 20);
    b.setup.level = &texture.levels[std::min(s.maxMipLevel, texture.levelCount - 1)];
    b.setup.sampler = s;
    float max[4];
    ChannelMaxima(level.format, max);
    const uint32_t shifts[4] = {16, 8, 0, 24};
    // Takes r, g, b, a from the ARGB colour and rescales each byte to the channel maximum: with a
    // maximum of 15, a byte of 255 becomes 15.
    for (int ch = 0; ch < 4; ++ch) b.setup.border[ch] = float((s.borderColor >> shifts[ch]) & 0xFF) * max[ch] / 255.0f;
    *out = b;
    return true;
}

void SampleBlock(const BlockSampler& b, const float* u, const float* v, float* const out[4]) {
    if (b.vectorised) {
        ActiveBlockRoutines().sample(b.setup, u, v, out);
        return;
    }
    for (uint32_t l = 0; l < BLOCK_SAMPLER_LANES; ++l) {
        Color4 c = SampleAtLod(*b.texture, b.sampler, u[l], v[l], 0.0f);
        out[0][l] = c.r;
        out[1][l] = c.g;
        out[2][l] = c.b;
        out[3][l] = c.a;
    }
}

}  // namespace d3d9pipe
