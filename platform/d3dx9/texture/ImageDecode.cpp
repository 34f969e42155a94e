// Image decoding through SDL2_image, after the header checks of ImageProbe.
#include "texture/ImageDecode.h"

#include <SDL.h>
#include <SDL_image.h>

#include <climits>
#include <cstring>
#include <memory>
#include <new>

namespace d3dx {
namespace {

// Turns an image file in memory into ARGB pixels. DecodeImage lets ProbeImage vet the header, has
// SDL2_image decode the container the probe named, converts the surface to one 32-bit layout and
// copies it out row by row. The stored format from the probe then decides whether channels are
// widened again and whether alpha is forced opaque.
const char* SdlTypeName(D3DXIMAGE_FILEFORMAT format) {
    switch (format) {
    case D3DXIFF_BMP: return "BMP";
    case D3DXIFF_PNG: return "PNG";
    case D3DXIFF_JPG: return "JPG";
    case D3DXIFF_TGA: return "TGA";
    case D3DXIFF_PPM: return "PNM";
    default: return nullptr;
    }
}

// SDL widens 5- and 6-bit channels by truncation (25 -> 205); recover each field and widen
// it by bit replication instead (25 -> 206), the nearest 8-bit value.
uint32_t Rewiden(uint32_t channel, uint32_t bits) {
    // For channel 205 and 5 bits, (205 * 31 + 127) / 255 gives field 25, and 200 | 6 gives 206.
    // The second shift needs bits to be at least 4.
    uint32_t max = (1u << bits) - 1;
    uint32_t field = (channel * max + 127) / 255;
    return ((field << (8 - bits)) | (field >> (2 * bits - 8))) & 0xFF;
}

void RewidenPixels(std::vector<uint32_t>& pixels, D3DFORMAT stored) {
    uint32_t greenBits;
    if (stored == D3DFMT_R5G6B5) greenBits = 6;
    else if (stored == D3DFMT_X1R5G5B5 || stored == D3DFMT_A1R5G5B5) greenBits = 5;
    else return;
    for (uint32_t& p : pixels)
        p = (p & 0xFF000000u) | Rewiden((p >> 16) & 0xFF, 5) << 16 | Rewiden((p >> 8) & 0xFF, greenBits) << 8 |
            Rewiden(p & 0xFF, 5);
}

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

}  // namespace

HRESULT DecodeImage(const uint8_t* data, size_t size, DecodedImage& image) {
    ImageProbe probe;
    // The stream constructor takes an int length, hence the INT_MAX bound before the cast below.
    if (size > size_t(INT_MAX) || !ProbeImage(data, size, probe)) return D3DXERR_INVALIDDATA;
    const char* type = SdlTypeName(probe.fileFormat);
    if (!type) return D3DXERR_INVALIDDATA;

    SDL_RWops* stream = SDL_RWFromConstMem(data, int(size));
    if (!stream) return E_OUTOFMEMORY;
    // The argument 1 makes SDL close the stream, on failure too. The explicit type matters for
    // TGA, which has no signature to detect.
    std::unique_ptr<SDL_Surface, SurfaceDeleter> decoded(IMG_LoadTyped_RW(stream, 1, type));
    if (!decoded) return D3DXERR_INVALIDDATA;
    // The copy below is sized by the probe, so a surface of another size could be read past its
    // end.
    if (uint32_t(decoded->w) != probe.width || uint32_t(decoded->h) != probe.height) return D3DXERR_INVALIDDATA;
    std::unique_ptr<SDL_Surface, SurfaceDeleter> argb(
        SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    if (!argb) return E_OUTOFMEMORY;

    std::vector<uint32_t> pixels;
    try {
        pixels.resize(size_t(probe.width) * probe.height);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (SDL_LockSurface(argb.get()) != 0) return E_OUTOFMEMORY;
    const uint8_t* row = static_cast<const uint8_t*>(argb->pixels);
    // The pitch may exceed width * 4, so rows can't be copied as one block.
    for (uint32_t y = 0; y < probe.height; ++y, row += argb->pitch)
        std::memcpy(&pixels[size_t(y) * probe.width], row, size_t(probe.width) * 4);
    SDL_UnlockSurface(argb.get());
    RewidenPixels(pixels, probe.pixelFormat);
    if (!probe.hasAlpha)
        for (uint32_t& pixel : pixels) pixel |= 0xFF000000u;

    // The output is written only here, so a failed decode leaves the caller's image as it was.
    image.info = probe;
    image.pixels = std::move(pixels);
    return S_OK;
}

}  // namespace d3dx
