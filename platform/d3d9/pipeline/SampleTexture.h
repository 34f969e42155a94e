// Texture sampling: address modes, point and linear filtering, mip selection by level of detail,
// for 2-D, cube and volume textures (the pixel shader, the fixed-function stages and vertex
// texture fetch all sample through here).
#pragma once

#include "Pipeline.h"

#include <cmath>

namespace d3d9pipe {

// Sampler states decoded once per draw.
struct SamplerSettings {
    DWORD addressU = D3DTADDRESS_WRAP;
    DWORD addressV = D3DTADDRESS_WRAP;
    DWORD addressW = D3DTADDRESS_WRAP;  // volume textures
    Color4 border;
    D3DCOLOR borderColor = 0;  // the same colour as 8-bit channels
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

// ---- Any kind of texture ----

// Samples a 2-D texture at (u, v), a volume at (u, v, w), or a cube texture in the direction
// (u, v, w): the face is the one of the axis of largest magnitude (z, then y, then x on ties)
// and its coordinates are the other two divided by that magnitude, each face clamped at its
// edges, as the platform lays cube faces out.
Color4 SampleTextureAt(const TextureView& texture, const SamplerSettings& s, const float coord[3], float lod);

// Level of detail of a 2x2 quad for any kind of texture from its coordinates (coord[lane][0..2]).
float TextureQuadLod(const TextureView& texture, const float coord[4][3]);

// The same from a coordinate and its screen-space differences along x and y (texldd).
float TextureGradientLod(const TextureView& texture, const float coord[3], const float dx[3], const float dy[3]);

// A cube direction's face (D3DCUBEMAP_FACE_*) and its coordinates on the face, 0..1 each.
uint32_t CubeFace(const float direction[3], float* u, float* v);

constexpr int32_t SAMPLE_SUBTEXEL_BITS = 16;
constexpr int32_t SAMPLE_SUBTEXEL = 1 << SAMPLE_SUBTEXEL_BITS;
constexpr double SAMPLE_COORD_LIMIT = double(1 << 24);  // texels; keeps indices in range

// A texture-space coordinate on the sub-texel grid: a whole texel index and a fraction in
// 1/65536 texel.
struct TexelCoord {
    int32_t index = 0;
    int32_t frac = 0;  // 0..65535
};

// The coordinate u times the level's size, snapped to the sub-texel grid (rounding half up), as
// hardware does, so that exact texel boundaries reached by interpolation are not missed by one
// ulp. NaN reads as 0 and magnitudes beyond SAMPLE_COORD_LIMIT are clamped. Every step is exact
// in double (the product of a float and a size, the scaling, the floors), so a vectorised
// sampler gets the same index and fraction by any exact floor.
inline TexelCoord SnapTexel(float u, uint32_t size) {
    double t = double(u) * double(size);
    if (!(t == t)) t = 0.0;
    t = t < -SAMPLE_COORD_LIMIT ? -SAMPLE_COORD_LIMIT : (t > SAMPLE_COORD_LIMIT ? SAMPLE_COORD_LIMIT : t);
    double n = std::floor(t * double(SAMPLE_SUBTEXEL) + 0.5);
    double i = std::floor(n * (1.0 / double(SAMPLE_SUBTEXEL)));
    TexelCoord c;
    c.index = int32_t(i);
    c.frac = int32_t(n - i * double(SAMPLE_SUBTEXEL));
    return c;
}

// The same coordinate moved half a texel down, where bilinear filtering starts its 2x2 taps
// (texel centres lie at (i + 0.5) / size).
inline TexelCoord HalfTexelDown(TexelCoord c) {
    c.frac -= SAMPLE_SUBTEXEL / 2;
    if (c.frac < 0) {
        c.frac += SAMPLE_SUBTEXEL;
        c.index -= 1;
    }
    return c;
}

// Bilinear mix of four taps' channel values (in the format's integer scale, as floats) by the
// fractions, then divided by the channel's largest value: the exact arithmetic every sampler
// repeats.
inline float MixBilinear(float c00, float c10, float c01, float c11, float fx, float fy, float max) {
    float top = c00 * (1.0f - fx) + c10 * fx;
    float bottom = c01 * (1.0f - fx) + c11 * fx;
    return (top * (1.0f - fy) + bottom * fy) / max;
}

// Maps an integer texel index into 0..size-1 by the address mode; false = border colour.
bool AddressTexel(DWORD mode, int64_t index, int64_t size, int64_t* out);

}  // namespace d3d9pipe
