// Texel formats the loader can write: bytes per texel, channel traits, and row encoding
// from floating-point ARGB (0..255 per channel).
#pragma once

#include <d3d9.h>

#include <cstdint>

namespace d3dx {

bool IsWritableFormat(D3DFORMAT format);    // the loader can encode texels of this format
uint32_t BytesPerTexel(D3DFORMAT format);   // 0 for formats the loader cannot write
bool FormatHasAlpha(D3DFORMAT format);
bool FormatIsLuminance(D3DFORMAT format);

// Writes count texels to dst; argb holds 4 floats per texel in the order a, r, g, b.
// Channels are rounded to the nearest step of the format; luminance uses the Rec. 709 weights.
void EncodeTexels(D3DFORMAT format, const float* argb, uint32_t count, uint8_t* dst);

}  // namespace d3dx
