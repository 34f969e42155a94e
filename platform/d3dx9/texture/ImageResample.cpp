// Resampling of floating-point images: copy, point and area-weighted box filters.
#include "texture/ImageResample.h"

#include <d3dx9tex.h>

#include <algorithm>
#include <cmath>

namespace d3dx {
namespace {

// Scales float images by one of three routes, with ResampleImage choosing between them. Copy crops
// or pads, Point picks single texels, and Box averages in two passes over lists of these source
// and weight pairs. ToFloatImage prepares the input and applies the colour key before filtering,
// so that keyed pixels enter the averages as transparent black.
struct Tap {
    uint32_t source;
    float weight;
};

// For each destination index, the source indices its footprint covers with their weights.
std::vector<std::vector<Tap>> BoxTaps(uint32_t sourceSize, uint32_t destSize) {
    std::vector<std::vector<Tap>> taps(destSize);
    // Source texels per destination texel. From 3 to 2 it is 1.5: texel 0 covers 0 to 1.5 and
    // takes sources 0 and 1 with weights 2/3 and 1/3. The weights of a texel add up to 1 apart
    // from rounding, which keeps brightness level.
    double scale = double(sourceSize) / destSize;
    for (uint32_t d = 0; d < destSize; ++d) {
        double begin = d * scale, end = (d + 1) * scale;
        uint32_t first = uint32_t(std::floor(begin));
        // The clamp guards against end rounding to just above sourceSize, where ceil would give
        // one index too many.
        uint32_t last = std::min(sourceSize - 1, uint32_t(std::ceil(end)) - 1);
        for (uint32_t s = first; s <= last; ++s) {
            double overlap = std::min(end, double(s + 1)) - std::max(begin, double(s));
            if (overlap > 0) taps[d].push_back({s, float(overlap / scale)});
        }
    }
    return taps;
}

FloatImage Box(const FloatImage& src, uint32_t width, uint32_t height) {
    // Horizontal pass, then vertical.
    FloatImage mid{width, src.height, std::vector<float>(size_t(width) * src.height * 4, 0.0f)};
    // The box weights factor into an x and a y part, so filtering each axis in turn gives the same
    // mean with fewer taps per texel.
    auto horizontal = BoxTaps(src.width, width);
    for (uint32_t y = 0; y < src.height; ++y) {
        const float* in = &src.texels[size_t(y) * src.width * 4];
        float* out = &mid.texels[size_t(y) * width * 4];
        for (uint32_t x = 0; x < width; ++x)
            for (const Tap& tap : horizontal[x])
                for (int c = 0; c < 4; ++c) out[x * 4 + c] += in[tap.source * 4 + c] * tap.weight;
    }
    FloatImage dst{width, height, std::vector<float>(size_t(width) * height * 4, 0.0f)};
    auto vertical = BoxTaps(src.height, height);
    for (uint32_t y = 0; y < height; ++y) {
        float* out = &dst.texels[size_t(y) * width * 4];
        // Whole rows are accumulated at a time, since all texels in a row share the same vertical
        // weights.
        for (const Tap& tap : vertical[y]) {
            const float* in = &mid.texels[size_t(tap.source) * width * 4];
            for (size_t i = 0; i < size_t(width) * 4; ++i) out[i] += in[i] * tap.weight;
        }
    }
    return dst;
}

FloatImage Point(const FloatImage& src, uint32_t width, uint32_t height) {
    FloatImage dst{width, height, std::vector<float>(size_t(width) * height * 4)};
    for (uint32_t y = 0; y < height; ++y) {
        // The centre (y + 0.5) * src.height / height in integers, doubled to avoid the half. From
        // 4 rows to 2, y = 0 gives 4 / 4 = 1 and y = 1 gives 12 / 4 = 3.
        uint32_t sy = std::min(src.height - 1, uint32_t((uint64_t(y) * 2 + 1) * src.height / (uint64_t(height) * 2)));
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t sx = std::min(src.width - 1, uint32_t((uint64_t(x) * 2 + 1) * src.width / (uint64_t(width) * 2)));
            std::copy_n(&src.texels[(size_t(sy) * src.width + sx) * 4], 4, &dst.texels[(size_t(y) * width + x) * 4]);
        }
    }
    return dst;
}

FloatImage Copy(const FloatImage& src, uint32_t width, uint32_t height) {
    FloatImage dst{width, height, std::vector<float>(size_t(width) * height * 4, 0.0f)};
    // Only the overlap is copied; the rest keeps the zeros it was created with.
    uint32_t w = std::min(width, src.width), h = std::min(height, src.height);
    for (uint32_t y = 0; y < h; ++y)
        std::copy_n(&src.texels[size_t(y) * src.width * 4], size_t(w) * 4, &dst.texels[size_t(y) * width * 4]);
    return dst;
}

}  // namespace

FloatImage ToFloatImage(const uint32_t* argb, uint32_t width, uint32_t height, uint32_t colorKey) {
    FloatImage image{width, height, std::vector<float>(size_t(width) * height * 4)};
    float* out = image.texels.data();
    for (size_t i = 0; i < size_t(width) * height; ++i, out += 4) {
        // The comparison includes the alpha byte, so a key for opaque pixels must have 0xFF on
        // top.
        uint32_t p = (colorKey != 0 && argb[i] == colorKey) ? 0u : argb[i];
        out[0] = float(p >> 24);
        out[1] = float((p >> 16) & 0xFF);
        out[2] = float((p >> 8) & 0xFF);
        out[3] = float(p & 0xFF);
    }
    return image;
}

FloatImage ResampleImage(const FloatImage& source, uint32_t width, uint32_t height, DWORD filter) {
    // Must come before the filters, which compute size - 1 and would wrap for an empty source.
    if (source.width == 0 || source.height == 0) return FloatImage{width, height, std::vector<float>(size_t(width) * height * 4, 0.0f)};
    // D3DX_DEFAULT is compared as a whole value, before the mask drops the modifier bits.
    DWORD kind = filter == D3DX_DEFAULT ? DWORD(D3DX_FILTER_BOX) : (filter & 0xFF);
    if (kind == D3DX_FILTER_NONE) return Copy(source, width, height);
    if (width == source.width && height == source.height) return source;
    if (kind == D3DX_FILTER_POINT) return Point(source, width, height);
    return Box(source, width, height);
}

}  // namespace d3dx
