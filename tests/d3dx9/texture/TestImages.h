// Source pixels for the loader tests and the box-filter means their texels must equal.
#pragma once

#include <cstdint>
#include <vector>

namespace fixtures {

inline uint32_t Pattern(uint32_t x, uint32_t y) {
    return 0xFF000000u | ((x * 29 + y * 71) & 0xFF) << 16 | ((x * 113 + y * 7) & 0xFF) << 8 | ((x * y * 13 + 5) & 0xFF);
}

// w x h pixels of Pattern; with alphaStep, alpha varies by (index * alphaStep) mod 256.
inline std::vector<uint32_t> Pixels(uint32_t w, uint32_t h, uint32_t alphaStep = 0) {
    std::vector<uint32_t> p;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            p.push_back(alphaStep ? (Pattern(x, y) & 0xFFFFFF) | (((x + y * w) * alphaStep) & 0xFF) << 24 : Pattern(x, y));
    return p;
}

// The mean of a bw x bh block of the source, per channel, rounded to nearest.
inline uint32_t BlockMean(const std::vector<uint32_t>& src, uint32_t srcWidth, uint32_t x0, uint32_t y0, uint32_t bw,
                          uint32_t bh) {
    uint32_t out = 0;
    for (int shift : {24, 16, 8, 0}) {
        uint32_t sum = 0, n = bw * bh;
        for (uint32_t y = y0; y < y0 + bh; ++y)
            for (uint32_t x = x0; x < x0 + bw; ++x) sum += (src[y * srcWidth + x] >> shift) & 0xFF;
        out |= ((sum + n / 2) / n) << shift;
    }
    return out;
}

}  // namespace fixtures
