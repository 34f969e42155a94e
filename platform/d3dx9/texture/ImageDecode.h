// Decoding of an image file held in memory into 32-bit ARGB pixels, with SDL2_image.
#pragma once

#include "texture/ImageProbe.h"

#include <vector>

namespace d3dx {

struct DecodedImage {
    ImageProbe info;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows top-down, width * height entries
};

// S_OK, D3DXERR_INVALIDDATA for anything the probe or the decoder rejects, or
// E_OUTOFMEMORY. Images without alpha come back with every alpha byte 0xFF.
HRESULT DecodeImage(const uint8_t* data, size_t size, DecodedImage& image);

}  // namespace d3dx
