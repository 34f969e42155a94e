// Reading .ico files: the directory and each image's BITMAPINFOHEADER, palette, colour
// pixels and AND mask, decoded to 32-bit pixels top row first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rc {

struct IconImage {
    int width = 0;
    int height = 0;
    int bitCount = 0;
    std::vector<uint32_t> bgra;    // width * height, top row first, alpha from 32-bit images
    std::vector<uint8_t> andMask;  // 1 bit per pixel, top row first, rows padded to 4 bytes
};

// Decodes every image of an .ico file. False with a reason in error for a malformed file.
bool ReadIconFile(const uint8_t* data, size_t size, std::vector<IconImage>& images, std::string& error);

}  // namespace rc
