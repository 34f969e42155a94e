// CPU references for the demo's panels: which texel a point-sampled pixel shows, the
// bilinear formula, and Catmull-Rom cubic filtering over the same 4x4 taps as hlsl.fx.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace demo_reference {

// An image as 0xAARRGGBB texels, rows top first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> texels;

    uint32_t At(int x, int y) const {  // clamped addressing
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return texels[static_cast<size_t>(y) * width + x];
    }
};

// Reads an uncompressed 24-bit BMP (as the media generator writes it); empty on failure.
inline Image LoadBmp24(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(bytes[at]) | (static_cast<uint32_t>(bytes[at + 1]) << 8) |
               (static_cast<uint32_t>(bytes[at + 2]) << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
    };
    Image image;
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' || bytes[28] != 24) return image;
    const uint32_t offset = u32(10);
    const int width = static_cast<int>(u32(18));
    const int height = static_cast<int>(u32(22));
    const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
    if (width <= 0 || height <= 0 || offset + rowBytes * height > bytes.size()) return image;
    image.width = width;
    image.height = height;
    image.texels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = &bytes[offset + rowBytes * (height - 1 - y)];
        for (int x = 0; x < width; ++x)
            image.texels[static_cast<size_t>(y) * width + x] =
                0xFF000000u | (row[3 * x + 2] << 16) | (row[3 * x + 1] << 8) | row[3 * x];
    }
    return image;
}

struct Rgb {
    double r = 0, g = 0, b = 0;
};

inline Rgb Channels(uint32_t argb) {
    return {static_cast<double>((argb >> 16) & 0xFF), static_cast<double>((argb >> 8) & 0xFF),
            static_cast<double>(argb & 0xFF)};
}

// Texture coordinate of a pixel centre (pixel centres at integer coordinates) inside a
// panel whose left (or top) edge is at `edge` and which spans `extent` pixels.
inline double PanelCoordinate(int pixel, int edge, int extent) {
    return static_cast<double>(pixel - edge) / extent;
}

// Point sampling: the texel whose square holds (u, v).
inline uint32_t PointSample(const Image& image, double u, double v) {
    return image.At(static_cast<int>(std::floor(u * image.width)), static_cast<int>(std::floor(v * image.height)));
}

// Bilinear sampling with clamped addressing.
inline Rgb BilinearSample(const Image& image, double u, double v) {
    const double x = u * image.width - 0.5, y = v * image.height - 0.5;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    Rgb out;
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            const double w = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
            const Rgb c = Channels(image.At(x0 + i, y0 + j));
            out.r += w * c.r;
            out.g += w * c.g;
            out.b += w * c.b;
        }
    }
    return out;
}

// Catmull-Rom weights of the taps at -1, 0, +1, +2 for the phase f.
inline void CatmullRomWeights(double f, double w[4]) {
    const double f2 = f * f, f3 = f2 * f;
    w[0] = 0.5 * (-f3 + 2 * f2 - f);
    w[1] = 0.5 * (3 * f3 - 5 * f2 + 2);
    w[2] = 0.5 * (-3 * f3 + 4 * f2 + f);
    w[3] = 0.5 * (f3 - f2);
}

// Cubic sampling over the 4x4 texels around (u, v), clamped addressing; the result is
// clamped to the displayable range as the render target does.
inline Rgb CubicSample(const Image& image, double u, double v) {
    const double x = u * image.width - 0.5, y = v * image.height - 0.5;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    double wu[4], wv[4];
    CatmullRomWeights(x - x0, wu);
    CatmullRomWeights(y - y0, wv);
    Rgb out;
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            const double w = wu[i] * wv[j];
            const Rgb c = Channels(image.At(x0 - 1 + i, y0 - 1 + j));
            out.r += w * c.r;
            out.g += w * c.g;
            out.b += w * c.b;
        }
    }
    out.r = std::clamp(out.r, 0.0, 255.0);
    out.g = std::clamp(out.g, 0.0, 255.0);
    out.b = std::clamp(out.b, 0.0, 255.0);
    return out;
}

// Largest per-channel difference between a pixel and an expected colour.
inline double ChannelError(uint32_t pixel, const Rgb& expected) {
    const Rgb p = Channels(pixel);
    return std::max({std::fabs(p.r - expected.r), std::fabs(p.g - expected.g), std::fabs(p.b - expected.b)});
}

}  // namespace demo_reference
