// Header inspection of image files: which container, declared size and stored pixel format,
// checked against sane limits and the data length before any decoder allocates memory.
#pragma once

#include <d3dx9tex.h>

#include <cstddef>
#include <cstdint>

namespace d3dx {

constexpr uint32_t IMAGE_MAX_DIMENSION = 16384;      // pixels along either axis
constexpr uint64_t IMAGE_MAX_PIXELS = 16ull << 20;   // 16 Mi pixels (4096 x 4096)

struct ImageProbe {
    D3DXIMAGE_FILEFORMAT fileFormat = D3DXIFF_BMP;
    uint32_t width = 0;
    uint32_t height = 0;
    D3DFORMAT pixelFormat = D3DFMT_UNKNOWN;  // the format the file stores, for D3DXIMAGE_INFO
    bool hasAlpha = false;                   // the file carries an alpha channel or transparency
    bool isGrey = false;                     // luminance only
};

// Recognises BMP, PNG, JPEG, PNM (P1-P6) and TGA. Returns false for anything else, for a
// header that contradicts itself, for a declared size over the limits and for pixel data
// that cannot fit in the bytes present.
bool ProbeImage(const uint8_t* data, size_t size, ImageProbe& probe);

}  // namespace d3dx
