// Texture sampling: address modes, point and bilinear filters, mip levels and level of detail.
#include "SampleTexture.h"
#include "PixelMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace d3d9pipe {
namespace {

// Samples 2D, cube and volume textures in software. SampleTextureLod checks the texture, decodes
// the sampler states and hands over to SampleTextureAt, which picks the kind; SampleMips then
// chooses levels and filters and calls back a point or linear reader for each level. Every reader
// passes its texel indices through AddressTexel, which folds them into the texture or reports the
// border. QuadLod, TextureQuadLod and TextureGradientLod work out the level of detail beforehand.
// Apart from SampleTextureLod, the functions that read a texture do not check it, so it must have
// passed IsSampleable.
Color4 ColorFromD3D(D3DCOLOR c) { return {Unorm8(c >> 16), Unorm8(c >> 8), Unorm8(c), Unorm8(c >> 24)}; }

// Fetches one texel as a 0..1 colour. The indices may lie outside the level: each axis is folded
// by its own address mode, and one axis reporting the border is enough to return the border
// colour.
Color4 Texel(const SurfaceView& level, const SamplerSettings& s, int64_t i, int64_t j) {
    int64_t x, y;
    if (!AddressTexel(s.addressU, i, level.width, &x) || !AddressTexel(s.addressV, j, level.height, &y))
        return s.border;
    if (level.format == D3DFMT_A8R8G8B8 || level.format == D3DFMT_X8R8G8B8) {  // DecodeColor, inlined
        const uint8_t* p = level.bits + ptrdiff_t(y) * level.pitch + size_t(x) * 4;
        // The bytes lie in memory as blue, green, red, alpha. X8 has no alpha, so its fourth byte
        // is ignored and 1 returned.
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
        // Positions of red, green, blue and alpha in a D3DCOLOR, in the channel order of out.
        const uint32_t shifts[4] = {16, 8, 0, 24};
        // For a channel whose maximum is 31, a border byte of 255 becomes 31 and 128 becomes about
        // 15.56, so border and texel taps can be mixed directly.
        for (int ch = 0; ch < 4; ++ch) out[ch] = float((s.borderColor >> shifts[ch]) & 0xFF) * max[ch] / 255.0f;
        return;
    }
    DecodeFields(level.format, level.bits + ptrdiff_t(y) * level.pitch + size_t(x) * BytesPerPixel(level.format), out);
}

// Uses only the whole texel index of the snapped coordinate; the fraction matters to linear
// filtering alone.
Color4 SamplePoint(const SurfaceView& level, const SamplerSettings& s, float u, float v) {
    TexelCoord x = SnapTexel(u, level.width), y = SnapTexel(v, level.height);
    return Texel(level, s, x.index, y.index);
}

Color4 SampleLinear(const SurfaceView& level, const SamplerSettings& s, float u, float v) {
    // After the half-texel shift, index is the lower of the two neighbouring taps and frac the
    // weight of the upper one.
    TexelCoord x = HalfTexelDown(SnapTexel(u, level.width));
    TexelCoord y = HalfTexelDown(SnapTexel(v, level.height));
    float max[4];
    ChannelMaxima(level.format, max);
    float c00[4], c10[4], c01[4], c11[4];
    TexelFields(level, s, max, x.index, y.index, c00);
    // Widened before the addition so that it cannot overflow a narrower index type. Each tap is
    // addressed on its own: at index 3 of a 4-texel row, WRAP blends texels 3 and 0 while CLAMP
    // reads texel 3 twice.
    TexelFields(level, s, max, int64_t(x.index) + 1, y.index, c10);
    TexelFields(level, s, max, x.index, int64_t(y.index) + 1, c01);
    TexelFields(level, s, max, int64_t(x.index) + 1, int64_t(y.index) + 1, c11);
    // Turns the fraction, counted in subtexel steps, into a weight.
    const float unit = 1.0f / float(SAMPLE_SUBTEXEL);
    float fx = float(x.frac) * unit, fy = float(y.frac) * unit;
    float out[4];
    for (int ch = 0; ch < 4; ++ch) out[ch] = MixBilinear(c00[ch], c10[ch], c01[ch], c11[ch], fx, fy, max[ch]);
    return {out[0], out[1], out[2], out[3]};
}

// Any other filter value, anisotropic included, is sampled as linear.
bool IsPoint(DWORD filter) { return filter == D3DTEXF_POINT || filter == D3DTEXF_NONE; }

Color4 SampleLevel(const TextureView& t, const SamplerSettings& s, uint32_t level, DWORD filter, float u,
                   float v) {
    // The level must be below levelCount, which SampleMips guarantees.
    const SurfaceView& view = t.levels[level];
    return IsPoint(filter) ? SamplePoint(view, s, u, v) : SampleLinear(view, s, u, v);
}

// Mip selection by level of detail, the same for every kind of texture: sample(level, filter)
// reads one level.
template <class LevelSample>
Color4 SampleMips(const TextureView& t, const SamplerSettings& s, float lod, LevelSample sample) {
    // Needs at least one level: a count of 0 would wrap around. IsSampleable refuses such
    // textures.
    uint32_t last = t.levelCount - 1;
    uint32_t base = std::min(s.maxMipLevel, last);
    float lambda = lod + s.lodBias;
    // Written as a negation so that NaN also lands here, as magnification on the base level.
    if (!(lambda > 0.0f)) return sample(base, s.magFilter);
    // Keeps the conversions to uint32_t below in range, also for an infinite level of detail; the
    // result is clamped to the last level anyway.
    lambda = std::min(lambda, 64.0f);
    // The level of detail counts from level 0; MAXMIPLEVEL is the most detailed level allowed.
    switch (s.mipFilter) {
    case D3DTEXF_POINT: {
        // Rounds halves up: 1.4 picks level 1 and 1.5 picks level 2. The clamp then applies, so
        // with base 2 both read level 2.
        float nearest = std::floor(lambda + 0.5f);
        uint32_t level = std::clamp<uint32_t>(uint32_t(nearest), base, last);
        return sample(level, s.minFilter);
    }
    case D3DTEXF_LINEAR: {
        float whole = std::floor(lambda);
        float frac = lambda - whole;
        // Between levels finer than the base there is nothing to blend. With base 2, lambda 1.7
        // reads level 2 alone, while 2.25 mixes levels 2 and 3 with weight 0.25 on level 3.
        if (uint32_t(whole) < base) return sample(base, s.minFilter);
        uint32_t l0 = std::min<uint32_t>(uint32_t(whole), last), l1 = std::min(l0 + 1, last);
        Color4 a = sample(l0, s.minFilter);
        // Saves the second read when it could not change the result: past the last level or
        // exactly on one.
        if (l1 == l0 || frac == 0.0f) return a;
        Color4 b = sample(l1, s.minFilter);
        return {a.r + (b.r - a.r) * frac, a.g + (b.g - a.g) * frac, a.b + (b.b - a.b) * frac,
                a.a + (b.a - a.a) * frac};
    }
    // Without a mip filter the level stays at the base, but minification still selects minFilter.
    default: return sample(base, s.minFilter);
    }
}

// ---- Volumes ----

// The texel (i, j, k) by the address modes; false = border colour.
bool VolumeTexelAt(const SurfaceView& l, const SamplerSettings& s, int64_t i, int64_t j, int64_t k, const uint8_t** p) {
    // On false, *p is left unset, so callers must supply the border colour themselves.
    int64_t x, y, z;
    if (!AddressTexel(s.addressU, i, l.width, &x) || !AddressTexel(s.addressV, j, l.height, &y) ||
        !AddressTexel(s.addressW, k, l.depth, &z))
        return false;
    *p = l.bits + ptrdiff_t(z) * l.slicePitch + ptrdiff_t(y) * l.pitch + size_t(x) * BytesPerPixel(l.format);
    return true;
}

Color4 SampleVolumePoint(const SurfaceView& l, const SamplerSettings& s, const float c[3]) {
    const uint8_t* p = nullptr;
    if (!VolumeTexelAt(l, s, SnapTexel(c[0], l.width).index, SnapTexel(c[1], l.height).index,
                       SnapTexel(c[2], l.depth).index, &p))
        return s.border;
    return DecodeColor(l.format, p);
}

// Linear in all three directions: eight taps mixed in each channel's integer scale.
Color4 SampleVolumeLinear(const SurfaceView& l, const SamplerSettings& s, const float c[3]) {
    // Same tap placement as SampleLinear, with the slice as a third axis.
    TexelCoord x = HalfTexelDown(SnapTexel(c[0], l.width));
    TexelCoord y = HalfTexelDown(SnapTexel(c[1], l.height));
    TexelCoord z = HalfTexelDown(SnapTexel(c[2], l.depth));
    float max[4];
    ChannelMaxima(l.format, max);
    float taps[8][4];
    // Bit 0 of n steps x, bit 1 steps y and bit 2 steps z, so n = 5 is the tap at x + 1, y, z + 1.
    // Taps 0 to 3 form the front slice and 4 to 7 the back one, each in the order MixBilinear
    // takes.
    for (int n = 0; n < 8; ++n) {
        const uint8_t* p = nullptr;
        if (VolumeTexelAt(l, s, int64_t(x.index) + (n & 1), int64_t(y.index) + ((n >> 1) & 1),
                          int64_t(z.index) + (n >> 2), &p)) {
            DecodeFields(l.format, p, taps[n]);
        } else {
            // Border taps get the same scaling as in TexelFields, so they mix with decoded ones.
            const uint32_t shifts[4] = {16, 8, 0, 24};
            for (int ch = 0; ch < 4; ++ch) taps[n][ch] = float((s.borderColor >> shifts[ch]) & 0xFF) * max[ch] / 255.0f;
        }
    }
    const float unit = 1.0f / float(SAMPLE_SUBTEXEL);
    float fx = float(x.frac) * unit, fy = float(y.frac) * unit, fz = float(z.frac) * unit;
    float out[4];
    for (int ch = 0; ch < 4; ++ch) {
        // The scale argument is 1 because the division by the channel maximum waits until both
        // slices are mixed.
        float front = MixBilinear(taps[0][ch], taps[1][ch], taps[2][ch], taps[3][ch], fx, fy, 1.0f);
        float back = MixBilinear(taps[4][ch], taps[5][ch], taps[6][ch], taps[7][ch], fx, fy, 1.0f);
        // With front 10, back 20, fz 0.25 and maximum 31, this is 12.5 / 31, about 0.403.
        out[ch] = (front * (1.0f - fz) + back * fz) / max[ch];
    }
    return {out[0], out[1], out[2], out[3]};
}

// ---- Cube faces ----

// Coordinates of a direction on a given face, 0..1 (the centre when the direction has no
// component along the face's axis).
void CubeFaceCoords(uint32_t face, const float d[3], float* u, float* v) {
    // ma is the component along the face's axis; sc and tc run across the face. On the positive X
    // face the direction (1, 0, -0.5) gives ma = 1, sc = 0.5, tc = 0, hence u = 0.75 and v = 0.5.
    float ma = 0.0f, sc = 0.0f, tc = 0.0f;
    switch (face) {
    case D3DCUBEMAP_FACE_POSITIVE_X: ma = d[0], sc = -d[2], tc = -d[1]; break;
    case D3DCUBEMAP_FACE_NEGATIVE_X: ma = -d[0], sc = d[2], tc = -d[1]; break;
    case D3DCUBEMAP_FACE_POSITIVE_Y: ma = d[1], sc = d[0], tc = d[2]; break;
    case D3DCUBEMAP_FACE_NEGATIVE_Y: ma = -d[1], sc = d[0], tc = -d[2]; break;
    case D3DCUBEMAP_FACE_POSITIVE_Z: ma = d[2], sc = d[0], tc = -d[1]; break;
    default: ma = -d[2], sc = -d[0], tc = -d[1]; break;
    }
    // Also catches a negative or NaN ma. Negative values do occur: TextureQuadLod projects all
    // lanes onto the first lane's face, and a lane may point away from it.
    if (!(ma > 0.0f) || !std::isfinite(ma)) {
        *u = *v = 0.5f;
        return;
    }
    *u = (sc / ma + 1.0f) * 0.5f;
    *v = (tc / ma + 1.0f) * 0.5f;
}

}  // namespace

// Picks the face by the largest component, with ties going to z, then y, then x. A zero vector
// therefore reads the centre of the positive Z face, and a vector of NaNs the centre of the
// positive X face.
uint32_t CubeFace(const float d[3], float* u, float* v) {
    float ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
    uint32_t face;
    if (az >= ax && az >= ay) face = d[2] < 0.0f ? D3DCUBEMAP_FACE_NEGATIVE_Z : D3DCUBEMAP_FACE_POSITIVE_Z;
    else if (ay >= ax) face = d[1] < 0.0f ? D3DCUBEMAP_FACE_NEGATIVE_Y : D3DCUBEMAP_FACE_POSITIVE_Y;
    else face = d[0] < 0.0f ? D3DCUBEMAP_FACE_NEGATIVE_X : D3DCUBEMAP_FACE_POSITIVE_X;
    CubeFaceCoords(face, d, u, v);
    return face;
}

// Uses as many components of c as the kind needs: three for a volume, a direction for a cube, and
// the first two otherwise.
Color4 SampleTextureAt(const TextureView& t, const SamplerSettings& s, const float c[3], float lod) {
    switch (t.kind) {
    case TEXTURE_VOLUME:
        return SampleMips(t, s, lod, [&](uint32_t level, DWORD filter) {
            return IsPoint(filter) ? SampleVolumePoint(t.levels[level], s, c) : SampleVolumeLinear(t.levels[level], s, c);
        });
    case TEXTURE_CUBE: {
        float u, v;
        // Chosen once, outside the callback, so that both levels of a linear mip blend read the
        // same face and coordinates.
        uint32_t face = CubeFace(c, &u, &v);
        // Each face is sampled on its own, clamped at its edges.
        SamplerSettings clamped = s;
        // Only the copy used for the taps changes; mip selection still reads the caller's
        // settings, whose filters are the same.
        clamped.addressU = clamped.addressV = D3DTADDRESS_CLAMP;
        return SampleMips(t, s, lod, [&](uint32_t level, DWORD filter) {
            const SurfaceView& view = t.Face(face, level);
            return IsPoint(filter) ? SamplePoint(view, clamped, u, v) : SampleLinear(view, clamped, u, v);
        });
    }
    default: return SampleAtLod(t, s, c[0], c[1], lod);
    }
}

// Lanes follow the quad order, top-left, top-right, bottom-left, bottom-right. The differences are
// taken from lane 0 to lanes 1 and 2, so lane 3 never affects the result.
float TextureQuadLod(const TextureView& t, const float c[4][3]) {
    float u[4], v[4];
    switch (t.kind) {
    case TEXTURE_VOLUME: {
        float dx[3], dy[3];
        for (int i = 0; i < 3; ++i) {
            dx[i] = c[1][i] - c[0][i];
            dy[i] = c[2][i] - c[0][i];
        }
        // Volumes go to the gradient routine and cubes come back from it to this one. Since each
        // kind is passed on in one direction only, the two cannot call each other endlessly.
        return TextureGradientLod(t, c[0], dx, dy);
    }
    case TEXTURE_CUBE: {
        // Every lane on the face of the first, so that the differences are along one face.
        uint32_t face = CubeFace(c[0], &u[0], &v[0]);
        for (int lane = 1; lane < 4; ++lane) CubeFaceCoords(face, c[lane], &u[lane], &v[lane]);
        return QuadLod(t, u, v);
    }
    default:
        for (int lane = 0; lane < 4; ++lane) u[lane] = c[lane][0], v[lane] = c[lane][1];
        return QuadLod(t, u, v);
    }
}

// Level of detail from explicit per-pixel gradients. A cube direction has no fixed texel scale, so
// a quad is built from the gradients and measured on the face instead.
float TextureGradientLod(const TextureView& t, const float c[3], const float dx[3], const float dy[3]) {
    if (t.kind == TEXTURE_CUBE) {
        float quad[4][3];
        for (int i = 0; i < 3; ++i) {
            quad[0][i] = c[i];
            quad[1][i] = c[i] + dx[i];
            quad[2][i] = c[i] + dy[i];
            quad[3][i] = c[i] + dx[i] + dy[i];
        }
        return TextureQuadLod(t, quad);
    }
    const SurfaceView& l = t.levels[0];
    // For 2D textures a size of 0 removes the third component of finite gradients from the sums.
    double size[3] = {double(l.width), double(l.height), t.kind == TEXTURE_VOLUME ? double(l.depth) : 0.0};
    double x2 = 0.0, y2 = 0.0;
    for (int i = 0; i < 3; ++i) {
        double a = double(dx[i]) * size[i], b = double(dy[i]) * size[i];
        x2 += a * a;
        y2 += b * b;
    }
    // Comparing squared lengths needs just one square root for the longer of the two footprints.
    double rho = std::sqrt(std::max(x2, y2));
    // Zero or NaN has no usable logarithm. The large negative value makes SampleMips magnify under
    // any ordinary bias, and the large positive one below leads to its cap of 64.
    if (!(rho > 0.0)) return -1000.0f;
    if (!std::isfinite(rho)) return 1000.0f;
    return float(std::log2(rho));
}

// Decodes a state array indexed directly by the D3DSAMP_ constants, so it must reach past the
// highest one read here.
SamplerSettings ReadSampler(const DWORD* ss) {
    SamplerSettings s;
    s.addressU = ss[D3DSAMP_ADDRESSU];
    s.addressV = ss[D3DSAMP_ADDRESSV];
    s.addressW = ss[D3DSAMP_ADDRESSW];
    // The border is kept in two forms: floats for point sampling, and the raw value for linear
    // taps, which rescale it to the format.
    s.border = ColorFromD3D(ss[D3DSAMP_BORDERCOLOR]);
    s.borderColor = ss[D3DSAMP_BORDERCOLOR];
    s.magFilter = ss[D3DSAMP_MAGFILTER];
    s.minFilter = ss[D3DSAMP_MINFILTER];
    s.mipFilter = ss[D3DSAMP_MIPFILTER];
    // The state holds the bits of a float, so they are copied rather than converted as an integer.
    std::memcpy(&s.lodBias, &ss[D3DSAMP_MIPMAPLODBIAS], sizeof s.lodBias);
    // An infinite or NaN bias would override every computed level of detail.
    if (!std::isfinite(s.lodBias)) s.lodBias = 0.0f;
    // With mipmapping off only level 0 is sampled: MAXMIPLEVEL clamps a mip choice there is none of.
    s.maxMipLevel = s.mipFilter == D3DTEXF_NONE ? 0 : ss[D3DSAMP_MAXMIPLEVEL];
    return s;
}

// Establishes what the samplers rely on: at least one level, non-zero sizes, present bits and a
// colour format that can be decoded, on every level of every face.
bool IsSampleable(const TextureView* t) {
    // The null test must stay first, and the level count is bounded before it drives the loop
    // below.
    if (!t || t->levelCount == 0 || t->levelCount > MAX_MIP_LEVELS || t->kind > TEXTURE_VOLUME) return false;
    uint32_t faces = t->kind == TEXTURE_CUBE ? CUBE_FACES : 1;
    for (uint32_t face = 0; face < faces; ++face) {
        for (uint32_t i = 0; i < t->levelCount; ++i) {
            const SurfaceView& l = t->Face(face, i);
            if (!l.bits || l.width == 0 || l.height == 0 || !IsColorFormat(l.format)) return false;
            // A 64-texel row at 4 bytes each needs a pitch of at least 256. Negative pitches fail
            // here as well.
            if (l.pitch < int64_t(l.width) * BytesPerPixel(l.format)) return false;  // rows would overlap
            uint32_t depth = t->kind == TEXTURE_VOLUME ? l.depth : 1;
            // A single slice never uses slicePitch, so it is checked only for deeper levels.
            if (depth == 0 || (depth > 1 && l.slicePitch < int64_t(l.pitch) * l.height)) return false;  // slices too
        }
    }
    return true;
}

// Maps index i on an axis of n texels into 0..n-1; n must be positive. False means the border
// colour applies, and *out is then not written.
bool AddressTexel(DWORD mode, int64_t i, int64_t n, int64_t* out) {
    if (i >= 0 && i < n) {  // every mode keeps indices inside the texture
        *out = i;
        return true;
    }
    switch (mode) {
    case D3DTADDRESS_MIRROR: {
        // The pattern repeats every 2n texels, and the second addition is needed because % keeps
        // the sign of a negative i. With n = 4, i = -1 gives m = 7 and texel 0, while i = 5 gives
        // m = 5 and texel 2.
        int64_t m = ((i % (2 * n)) + 2 * n) % (2 * n);
        *out = m < n ? m : 2 * n - 1 - m;
        return true;
    }
    case D3DTADDRESS_CLAMP: *out = std::clamp<int64_t>(i, 0, n - 1); return true;
    case D3DTADDRESS_BORDER:
        if (i < 0 || i >= n) return false;
        *out = i;
        return true;
    // Mirrors about 0 once, then clamps. With n = 4, -1 gives 0, -2 gives 1, and -6 gives 5,
    // clamped to 3.
    case D3DTADDRESS_MIRRORONCE: *out = std::clamp<int64_t>(i < 0 ? -i - 1 : i, 0, n - 1); return true;
    case D3DTADDRESS_WRAP:
    // Unknown modes wrap too. With n = 4, i = -1 gives -1 + 4 = 3.
    default: *out = ((i % n) + n) % n; return true;
    }
}

// False means that no level of detail can change the sample. The filters are compared only as
// point or not point, the same distinction IsPoint makes.
bool LodMatters(const TextureView& t, const SamplerSettings& s) {
    bool sameFilter = (s.minFilter == D3DTEXF_POINT || s.minFilter == D3DTEXF_NONE) ==
                      (s.magFilter == D3DTEXF_POINT || s.magFilter == D3DTEXF_NONE);
    return !sameFilter || (s.mipFilter != D3DTEXF_NONE && t.levelCount > 1);
}

// Measures the step in level 0 texels from lane 0 to its right and lower neighbours and takes log2
// of the longer one. On a 256-texel width, a u step of 1/64 per pixel covers 4 texels and gives
// level 2.
float QuadLod(const TextureView& t, const float u[4], const float v[4]) {
    double w = t.levels[0].width, h = t.levels[0].height;
    // Widened to double before subtracting, so that close coordinates lose no precision in the
    // difference.
    double dudx = (double(u[1]) - u[0]) * w, dvdx = (double(v[1]) - v[0]) * h;
    double dudy = (double(u[2]) - u[0]) * w, dvdy = (double(v[2]) - v[0]) * h;
    double rho = std::max(std::sqrt(dudx * dudx + dvdx * dvdx), std::sqrt(dudy * dudy + dvdy * dvdy));
    if (!(rho > 0.0)) return -1000.0f;
    if (!std::isfinite(rho)) return 1000.0f;
    return float(std::log2(rho));
}

// Entry for plain 2D coordinates, sharing its mip selection with cubes and volumes.
Color4 SampleAtLod(const TextureView& t, const SamplerSettings& s, float u, float v, float lod) {
    return SampleMips(t, s, lod, [&](uint32_t level, DWORD filter) { return SampleLevel(t, s, level, filter, u, v); });
}

Color4 SampleTextureLod(const TextureView* t, const DWORD* samplerStates, const float coord[3], float lod) {
    // A missing or unusable texture reads as opaque black.
    if (!IsSampleable(t)) return {0, 0, 0, 1};
    return SampleTextureAt(*t, ReadSampler(samplerStates), coord, lod);  // NaN reads the most detailed level
}

}  // namespace d3d9pipe
