// Texture sampling: address modes, point and bilinear filters, mip levels and level of detail.
#include "SampleTexture.h"
#include "PixelMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace d3d9pipe {
namespace {

Color4 ColorFromD3D(D3DCOLOR c) { return {Unorm8(c >> 16), Unorm8(c >> 8), Unorm8(c), Unorm8(c >> 24)}; }

Color4 Texel(const SurfaceView& level, const SamplerSettings& s, int64_t i, int64_t j) {
    int64_t x, y;
    if (!AddressTexel(s.addressU, i, level.width, &x) || !AddressTexel(s.addressV, j, level.height, &y))
        return s.border;
    if (level.format == D3DFMT_A8R8G8B8 || level.format == D3DFMT_X8R8G8B8) {  // DecodeColor, inlined
        const uint8_t* p = level.bits + ptrdiff_t(y) * level.pitch + size_t(x) * 4;
        return {Unorm8(p[2]), Unorm8(p[1]), Unorm8(p[0]), level.format == D3DFMT_A8R8G8B8 ? Unorm8(p[3]) : 1.0f};
    }
    const uint8_t* p = level.bits + ptrdiff_t(y) * level.pitch + size_t(x) * BytesPerPixel(level.format);
    return DecodeColor(level.format, p);
}

// A tap's channels in the format's integer scale; the border colour is scaled to it.
void TexelFields(const SurfaceView& level, const SamplerSettings& s, const float max[4], int64_t i, int64_t j,
                 float out[4]) {
    int64_t x, y;
    if (!AddressTexel(s.addressU, i, level.width, &x) || !AddressTexel(s.addressV, j, level.height, &y)) {
        const uint32_t shifts[4] = {16, 8, 0, 24};
        for (int ch = 0; ch < 4; ++ch) out[ch] = float((s.borderColor >> shifts[ch]) & 0xFF) * max[ch] / 255.0f;
        return;
    }
    DecodeFields(level.format, level.bits + ptrdiff_t(y) * level.pitch + size_t(x) * BytesPerPixel(level.format), out);
}

Color4 SamplePoint(const SurfaceView& level, const SamplerSettings& s, float u, float v) {
    TexelCoord x = SnapTexel(u, level.width), y = SnapTexel(v, level.height);
    return Texel(level, s, x.index, y.index);
}

Color4 SampleLinear(const SurfaceView& level, const SamplerSettings& s, float u, float v) {
    TexelCoord x = HalfTexelDown(SnapTexel(u, level.width));
    TexelCoord y = HalfTexelDown(SnapTexel(v, level.height));
    float max[4];
    ChannelMaxima(level.format, max);
    float c00[4], c10[4], c01[4], c11[4];
    TexelFields(level, s, max, x.index, y.index, c00);
    TexelFields(level, s, max, int64_t(x.index) + 1, y.index, c10);
    TexelFields(level, s, max, x.index, int64_t(y.index) + 1, c01);
    TexelFields(level, s, max, int64_t(x.index) + 1, int64_t(y.index) + 1, c11);
    const float unit = 1.0f / float(SAMPLE_SUBTEXEL);
    float fx = float(x.frac) * unit, fy = float(y.frac) * unit;
    float out[4];
    for (int ch = 0; ch < 4; ++ch) out[ch] = MixBilinear(c00[ch], c10[ch], c01[ch], c11[ch], fx, fy, max[ch]);
    return {out[0], out[1], out[2], out[3]};
}

Color4 SampleLevel(const TextureView& t, const SamplerSettings& s, uint32_t level, DWORD filter, float u,
                   float v) {
    const SurfaceView& view = t.levels[level];
    return filter == D3DTEXF_POINT || filter == D3DTEXF_NONE ? SamplePoint(view, s, u, v)
                                                            : SampleLinear(view, s, u, v);
}

}  // namespace

SamplerSettings ReadSampler(const DWORD* ss) {
    SamplerSettings s;
    s.addressU = ss[D3DSAMP_ADDRESSU];
    s.addressV = ss[D3DSAMP_ADDRESSV];
    s.border = ColorFromD3D(ss[D3DSAMP_BORDERCOLOR]);
    s.borderColor = ss[D3DSAMP_BORDERCOLOR];
    s.magFilter = ss[D3DSAMP_MAGFILTER];
    s.minFilter = ss[D3DSAMP_MINFILTER];
    s.mipFilter = ss[D3DSAMP_MIPFILTER];
    std::memcpy(&s.lodBias, &ss[D3DSAMP_MIPMAPLODBIAS], sizeof s.lodBias);
    if (!std::isfinite(s.lodBias)) s.lodBias = 0.0f;
    // With mipmapping off only level 0 is sampled: MAXMIPLEVEL clamps a mip choice there is none of.
    s.maxMipLevel = s.mipFilter == D3DTEXF_NONE ? 0 : ss[D3DSAMP_MAXMIPLEVEL];
    return s;
}

bool IsSampleable(const TextureView* t) {
    if (!t || t->levelCount == 0 || t->levelCount > MAX_MIP_LEVELS) return false;
    for (uint32_t i = 0; i < t->levelCount; ++i) {
        const SurfaceView& l = t->levels[i];
        if (!l.bits || l.width == 0 || l.height == 0 || !IsColorFormat(l.format)) return false;
        if (l.pitch < int64_t(l.width) * BytesPerPixel(l.format)) return false;  // rows would overlap
    }
    return true;
}

bool AddressTexel(DWORD mode, int64_t i, int64_t n, int64_t* out) {
    if (i >= 0 && i < n) {  // every mode keeps indices inside the texture
        *out = i;
        return true;
    }
    switch (mode) {
    case D3DTADDRESS_MIRROR: {
        int64_t m = ((i % (2 * n)) + 2 * n) % (2 * n);
        *out = m < n ? m : 2 * n - 1 - m;
        return true;
    }
    case D3DTADDRESS_CLAMP: *out = std::clamp<int64_t>(i, 0, n - 1); return true;
    case D3DTADDRESS_BORDER:
        if (i < 0 || i >= n) return false;
        *out = i;
        return true;
    case D3DTADDRESS_MIRRORONCE: *out = std::clamp<int64_t>(i < 0 ? -i - 1 : i, 0, n - 1); return true;
    case D3DTADDRESS_WRAP:
    default: *out = ((i % n) + n) % n; return true;
    }
}

bool LodMatters(const TextureView& t, const SamplerSettings& s) {
    bool sameFilter = (s.minFilter == D3DTEXF_POINT || s.minFilter == D3DTEXF_NONE) ==
                      (s.magFilter == D3DTEXF_POINT || s.magFilter == D3DTEXF_NONE);
    return !sameFilter || (s.mipFilter != D3DTEXF_NONE && t.levelCount > 1);
}

float QuadLod(const TextureView& t, const float u[4], const float v[4]) {
    double w = t.levels[0].width, h = t.levels[0].height;
    double dudx = (double(u[1]) - u[0]) * w, dvdx = (double(v[1]) - v[0]) * h;
    double dudy = (double(u[2]) - u[0]) * w, dvdy = (double(v[2]) - v[0]) * h;
    double rho = std::max(std::sqrt(dudx * dudx + dvdx * dvdx), std::sqrt(dudy * dudy + dvdy * dvdy));
    if (!(rho > 0.0)) return -1000.0f;
    if (!std::isfinite(rho)) return 1000.0f;
    return float(std::log2(rho));
}

Color4 SampleAtLod(const TextureView& t, const SamplerSettings& s, float u, float v, float lod) {
    uint32_t last = t.levelCount - 1;
    uint32_t base = std::min(s.maxMipLevel, last);
    float lambda = lod + s.lodBias;
    if (!(lambda > 0.0f)) return SampleLevel(t, s, base, s.magFilter, u, v);
    lambda = std::min(lambda, 64.0f);
    // The level of detail counts from level 0; MAXMIPLEVEL is the most detailed level allowed.
    switch (s.mipFilter) {
    case D3DTEXF_POINT: {
        float nearest = std::floor(lambda + 0.5f);
        uint32_t level = std::clamp<uint32_t>(uint32_t(nearest), base, last);
        return SampleLevel(t, s, level, s.minFilter, u, v);
    }
    case D3DTEXF_LINEAR: {
        float whole = std::floor(lambda);
        float frac = lambda - whole;
        if (uint32_t(whole) < base) return SampleLevel(t, s, base, s.minFilter, u, v);
        uint32_t l0 = std::min<uint32_t>(uint32_t(whole), last), l1 = std::min(l0 + 1, last);
        Color4 a = SampleLevel(t, s, l0, s.minFilter, u, v);
        if (l1 == l0 || frac == 0.0f) return a;
        Color4 b = SampleLevel(t, s, l1, s.minFilter, u, v);
        return {a.r + (b.r - a.r) * frac, a.g + (b.g - a.g) * frac, a.b + (b.b - a.b) * frac,
                a.a + (b.a - a.a) * frac};
    }
    default: return SampleLevel(t, s, base, s.minFilter, u, v);
    }
}

Color4 SampleTextureLod(const TextureView* t, const DWORD* samplerStates, float u, float v, float lod) {
    if (!IsSampleable(t)) return {0, 0, 0, 1};
    return SampleAtLod(*t, ReadSampler(samplerStates), u, v, lod);  // NaN reads the most detailed level
}

}  // namespace d3d9pipe
