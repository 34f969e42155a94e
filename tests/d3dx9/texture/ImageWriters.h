// Tiny writers of BMP, TGA, PNM and PNG files for the loader tests, so that every fixture
// is made by the test that uses it and its expected pixels are known exactly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/ProcessTempDir.h"

namespace fixtures {

using Bytes = std::vector<uint8_t>;

struct BmpLayout {
    uint32_t width = 1;
    int32_t height = 1;            // negative: top-down rows
    uint16_t bitCount = 24;        // 1, 4, 8, 16, 24, 32
    uint32_t compression = 0;      // 0 RGB, 1 RLE8, 2 RLE4, 3 BITFIELDS
    uint32_t headerSize = 40;      // 40, or 108 to carry an alpha mask
    uint32_t masks[4] = {0, 0, 0, 0};  // r, g, b, a for BITFIELDS
    std::vector<uint32_t> palette;     // 0x00RRGGBB entries for 1/4/8-bit
};

// Pixels are palette indices for palettised depths, 0xAARRGGBB otherwise; rows top-down.
Bytes WriteBmp(const BmpLayout& layout, const std::vector<uint32_t>& pixels);

// Uncompressed (type 2) or run-length (type 10) true-colour TGA, 24 or 32 bits, bottom-up.
Bytes WriteTga(uint32_t width, uint32_t height, uint32_t bits, bool rle, const std::vector<uint32_t>& argb);

// Binary P6 (colour) or P5 (grey, from the red channel), or ASCII P3.
Bytes WritePnm(char kind, uint32_t width, uint32_t height, const std::vector<uint32_t>& argb);

// PNG through SDL_image: RGBA when alpha, grey (8-bit, from the red channel) when grey, else RGB.
Bytes WritePng(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb, bool alpha, bool grey = false);

// JPEG through SDL_image.
Bytes WriteJpeg(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb);

// Writes bytes to a new file in the test's temporary folder and returns its path.
// Writes bytes to a file in ProcessTempDir() and returns its path.
std::string SaveTemp(const std::string& name, const Bytes& bytes);

}  // namespace fixtures
