// Format, size and mip-level choice for loaded textures; the rules are in TextureChoice.h.
#include "texture/TextureChoice.h"

#include <d3dx9core.h>

#include "texture/TexelFormat.h"

#include <algorithm>

namespace d3dx {
namespace {

// Picks the format, size and level count of a texture before it is created, from the request, the
// image and the device's abilities, and keeps no state between calls. ChooseTextureFormat asks the
// supplied query about one format at a time. ChooseTextureSize works in a fixed order: defaults,
// powers of two, square, aspect ratio, maximum size, square again. Mip levels are counted last,
// because the length of the chain depends on the final size.
bool IsDefaultSize(uint32_t value) {
    return value == 0 || value == D3DX_DEFAULT || value == D3DX_DEFAULT_NONPOW2 || value == D3DX_FROM_FILE;
}

// Rounds up, so 300 gives 512, 256 stays 256 and 0 gives 1. The bound on p stops the shift at
// 2^31; one more would make p zero and the loop endless.
uint32_t NextPowerOfTwo(uint32_t value) {
    uint32_t p = 1;
    while (p < value && p < (1u << 31)) p <<= 1;
    return p;
}

// Rounds down, so a limit of 1500 gives 1024; 0 gives 1.
uint32_t PreviousPowerOfTwo(uint32_t value) {
    uint32_t p = 1;
    while (p * 2 <= value && p < (1u << 31)) p <<= 1;
    return p;
}

bool IsPowerOfTwo(uint32_t value) { return value && !(value & (value - 1)); }

}  // namespace

D3DFORMAT ChooseTextureFormat(D3DFORMAT requested, bool sourceHasAlpha, bool sourceIsGrey,
                              const FormatQuery& supported) {
    // Alpha outranks grey: a greyscale image with alpha asks for A8R8G8B8, because L8 would lose
    // the alpha.
    bool alpha = sourceHasAlpha, grey = sourceIsGrey && !sourceHasAlpha;
    if (requested == D3DFMT_UNKNOWN || requested == D3DFMT_FROM_FILE) {
        requested = alpha ? D3DFMT_A8R8G8B8 : grey ? D3DFMT_L8 : D3DFMT_X8R8G8B8;
    } else {
        alpha = FormatHasAlpha(requested);
        grey = FormatIsLuminance(requested) && !alpha;
    }
    if (IsWritableFormat(requested) && supported(requested)) return requested;

    static const D3DFORMAT ALPHA_LIST[] = {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5, D3DFMT_A8B8G8R8};
    static const D3DFORMAT GREY_LIST[] = {D3DFMT_L8, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5,
                                          D3DFMT_X1R5G5B5};
    static const D3DFORMAT OPAQUE_LIST[] = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
                                            D3DFMT_A1R5G5B5, D3DFMT_X8B8G8R8, D3DFMT_A8B8G8R8};
    auto pick = [&](const D3DFORMAT* begin, const D3DFORMAT* end) {
        for (const D3DFORMAT* f = begin; f != end; ++f)
            if (*f != requested && supported(*f)) return *f;
        return D3DFMT_UNKNOWN;
    };
    if (alpha) return pick(std::begin(ALPHA_LIST), std::end(ALPHA_LIST));
    if (grey) return pick(std::begin(GREY_LIST), std::end(GREY_LIST));
    return pick(std::begin(OPAQUE_LIST), std::end(OPAQUE_LIST));
}

// Halves the longer side until it is 1: 256x64 takes eight halvings and gives 9 levels.
uint32_t FullMipChainLength(uint32_t width, uint32_t height) {
    uint32_t size = std::max(width, height), levels = 1;
    while (size > 1) {
        size >>= 1;
        ++levels;
    }
    return levels;
}

TextureSize ChooseTextureSize(const D3DCAPS9& caps, uint32_t requestedWidth, uint32_t requestedHeight,
                              uint32_t requestedLevels, uint32_t imageWidth, uint32_t imageHeight) {
    uint32_t width = IsDefaultSize(requestedWidth) ? imageWidth : requestedWidth;
    uint32_t height = IsDefaultSize(requestedHeight) ? imageHeight : requestedHeight;
    width = std::max(width, 1u);
    height = std::max(height, 1u);

    bool mipmaps = (caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP) != 0;
    // Needed before any rounding, since NONPOW2CONDITIONAL spares only one-level textures: under
    // it a 300x200 image with the default level count becomes 512x256, but with one level keeps
    // its size.
    bool oneLevel = !mipmaps || requestedLevels == 1 || requestedLevels == D3DX_FROM_FILE;
    bool pow2 = (caps.TextureCaps & D3DPTEXTURECAPS_POW2) != 0 &&
                (!(caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) || !oneLevel);
    if (pow2) {
        width = NextPowerOfTwo(width);
        height = NextPowerOfTwo(height);
    }
    if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) width = height = std::max(width, height);
    if (caps.MaxTextureAspectRatio) {
        uint32_t ratio = caps.MaxTextureAspectRatio;
        // The shorter side grows and the longer one is not cut. With ratio 8, 1024x64 has 1024 / 8
        // = 128 > 64, so the height becomes 128.
        if (width / ratio > height) height = (width + ratio - 1) / ratio;
        if (height / ratio > width) width = (height + ratio - 1) / ratio;
        // A ratio that is not a power of two can produce a side that is not one either, so both
        // are rounded again.
        if (pow2) {
            width = NextPowerOfTwo(width);
            height = NextPowerOfTwo(height);
        }
    }
    if (caps.MaxTextureWidth && width > caps.MaxTextureWidth)
        width = pow2 && !IsPowerOfTwo(caps.MaxTextureWidth) ? PreviousPowerOfTwo(caps.MaxTextureWidth)
                                                             : caps.MaxTextureWidth;
    if (caps.MaxTextureHeight && height > caps.MaxTextureHeight)
        height = pow2 && !IsPowerOfTwo(caps.MaxTextureHeight) ? PreviousPowerOfTwo(caps.MaxTextureHeight)
                                                               : caps.MaxTextureHeight;
    // Different width and height limits can undo the square, so the smaller side wins; the larger
    // one could pass a limit again.
    if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) width = height = std::min(width, height);

    uint32_t full = FullMipChainLength(width, height);
    uint32_t levels;
    if (!mipmaps || requestedLevels == D3DX_FROM_FILE) levels = 1;
    else if (requestedLevels == 0 || requestedLevels == D3DX_DEFAULT) levels = full;
    else levels = std::min(requestedLevels, full);
    return {width, height, levels};
}

}  // namespace d3dx
