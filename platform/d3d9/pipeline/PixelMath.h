// Small exact helpers shared by every stage: 8-bit unit values without division, floor of
// range-limited doubles without a library call, and rounding to 8-bit steps.
#pragma once

#include <cstdint>

namespace d3d9pipe {

// UNORM8_VALUES[i] == float(i) / 255.0f exactly (the same bits the division gives).
struct Unorm8Table {
    float value[256];
    constexpr Unorm8Table() : value() {
        for (int i = 0; i < 256; ++i) value[i] = float(i) / 255.0f;
    }
};
inline constexpr Unorm8Table UNORM8_VALUES{};

inline float Unorm8(uint32_t i) { return UNORM8_VALUES.value[i & 0xFF]; }

// floor() for |x| below 2^62, as an integer.
inline int64_t FloorToInt(double x) {
    int64_t i = int64_t(x);
    return i - int64_t(double(i) > x);
}

// Rounds a colour to the nearest 8-bit step: clamped to 0..1, then i / 255.
inline float RoundToUnorm8(float c) {
    if (!(c > 0.0f)) return 0.0f;
    if (c >= 1.0f) return 1.0f;
    return Unorm8(uint32_t(c * 255.0f + 0.5f));
}

// The 8-bit step the blender receives for a channel value v in 8-bit scale (a texel mix of
// 8-bit texels): the same as rounding Saturate(v / 255) to 8 bits, without the division. For
// every float v the quotient rounds to whole steps at the same halves as v itself does (checked
// over all floats in 0..256); beyond that range both saturate.
inline uint32_t RoundScaledToUnorm8(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return uint32_t(v + 0.5f);
}

}  // namespace d3d9pipe
