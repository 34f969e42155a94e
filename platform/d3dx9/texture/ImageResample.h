// Floating-point image planes and their resampling: the filters for scaling an image to a
// texture's size and for building mip levels.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace d3dx {

struct FloatImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<float> texels;  // 4 floats per texel: a, r, g, b in 0..255; rows top-down
};

// The image as floats; pixels equal to colorKey (when it is not 0) become transparent black.
FloatImage ToFloatImage(const uint32_t* argb, uint32_t width, uint32_t height, uint32_t colorKey);

// Resamples to width x height with the D3DX filter in the low byte of filter:
//   D3DX_FILTER_NONE   copies the top-left corner; texels outside the source are transparent black
//   D3DX_FILTER_POINT  takes the source texel under each destination texel's centre
//   anything else (BOX, LINEAR, TRIANGLE, D3DX_DEFAULT): a box filter, each destination
//   texel being the area-weighted mean of the source texels its footprint covers, so that
//   halving is the exact mean of each 2x2 block.
// Mirror, dither and sRGB modifiers are accepted and have no effect.
FloatImage ResampleImage(const FloatImage& source, uint32_t width, uint32_t height, DWORD filter);

}  // namespace d3dx
