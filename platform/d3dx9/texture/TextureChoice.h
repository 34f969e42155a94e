// The texture the loader makes for an image on a device: its format, size and mip levels.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <functional>

namespace d3dx {

// Answers whether the device can make textures of a format (CheckDeviceFormat).
using FormatQuery = std::function<bool(D3DFORMAT)>;

// The format for an image, or D3DFMT_UNKNOWN when the device supports no usable format.
//
// Requested D3DFMT_UNKNOWN (or D3DFMT_FROM_FILE), by what the file holds:
//   alpha channel, transparency or a colour key          -> A8R8G8B8
//   greyscale without alpha (PNG, JPEG, PGM/PBM, TGA)    -> L8
//   everything else: 24-bit, 16-bit, 32-bit without
//   alpha, palettised without alpha, JPEG, PPM           -> X8R8G8B8
// A requested format is kept when the device supports it and the loader can write it.
// Otherwise the first supported format of a fallback list is taken:
//   with alpha:  A8R8G8B8, A4R4G4B4, A1R5G5B5, A8B8G8R8
//   greyscale:   L8, X8R8G8B8, A8R8G8B8, R5G6B5, X1R5G5B5
//   opaque:      X8R8G8B8, A8R8G8B8, R5G6B5, X1R5G5B5, A1R5G5B5, X8B8G8R8, A8B8G8R8
// (a requested format chooses the list by its own alpha and luminance).
D3DFORMAT ChooseTextureFormat(D3DFORMAT requested, bool sourceHasAlpha, bool sourceIsGrey,
                              const FormatQuery& supported);

struct TextureSize {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t levels = 0;
};

// Number of levels in a full mip chain down to 1x1.
uint32_t FullMipChainLength(uint32_t width, uint32_t height);

// Size and levels for the device's caps. Width or height 0, D3DX_DEFAULT,
// D3DX_DEFAULT_NONPOW2 or D3DX_FROM_FILE take the image's own size; it is rounded up to
// powers of two only when the caps demand it (D3DPTEXTURECAPS_POW2, unless
// NONPOW2CONDITIONAL allows it for a texture of one level), made square with SQUAREONLY,
// widened to MaxTextureAspectRatio and clamped to MaxTextureWidth/Height. Levels 0 or
// D3DX_DEFAULT give the full chain, D3DX_FROM_FILE one level, other counts are capped to
// the full chain; devices without D3DPTEXTURECAPS_MIPMAP get one level.
TextureSize ChooseTextureSize(const D3DCAPS9& caps, uint32_t requestedWidth, uint32_t requestedHeight,
                              uint32_t requestedLevels, uint32_t imageWidth, uint32_t imageHeight);

}  // namespace d3dx
