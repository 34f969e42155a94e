// Register types and parameter-token register bits of the Direct3D 9 shader token format,
// shared by the pixel and the vertex shader emission.
#pragma once

#include <cstdint>

namespace hlslc {

constexpr uint32_t REG_TEMP = 0, REG_INPUT = 1, REG_CONST = 2, REG_TEXTURE = 3, REG_ADDR = 3, REG_RASTOUT = 4,
                   REG_ATTROUT = 5, REG_OUTPUT = 6, REG_CONSTINT = 7, REG_COLOROUT = 8, REG_DEPTHOUT = 9, REG_SAMPLER = 10,
                   REG_LOOP = 15, REG_MISCTYPE = 17;

// The register type (split over two bit fields) and number of a parameter token.
inline uint32_t RegBits(uint32_t type, uint32_t num) { return ((type & 7) << 28) | ((type & 0x18) << 8) | (num & 0x7FF); }

}  // namespace hlslc
