// Fuzzes the image loader from memory: header probe, SDL2_image decode, format and size
// choice, the filters and the texel encoders.
#include "texture/ImageDecode.h"
#include "texture/ImageResample.h"
#include "texture/TexelFormat.h"
#include "texture/TextureChoice.h"

#include <d3dx9tex.h>

#include <cstdlib>

// Drives one input through the whole loading path and on through a full mip chain, each level
// resampled from the one before. Input that the probe or decoder rejects ends the run normally; an
// abort means a stage broke its promise about pixel count or texture size. Options derive from the
// input's length and last byte, so a given input repeats the same path.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    d3dx::ImageProbe probe;
    if (!d3dx::ProbeImage(data, size, probe)) return 0;
    // Widening before the multiplication stops large header dimensions from wrapping under the
    // limit of 1048576 pixels.
    if (uint64_t(probe.width) * probe.height > (1u << 20)) return 0;  // keep each run fast
    d3dx::DecodedImage image;
    if (FAILED(d3dx::DecodeImage(data, size, image))) return 0;
    if (image.pixels.size() != size_t(image.info.width) * image.info.height) std::abort();

    D3DCAPS9 caps{};
    caps.TextureCaps = D3DPTEXTURECAPS_MIPMAP | ((size & 1) ? D3DPTEXTURECAPS_POW2 : 0);
    caps.MaxTextureWidth = caps.MaxTextureHeight = 256;
    d3dx::TextureSize texSize = d3dx::ChooseTextureSize(caps, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                                        image.info.width, image.info.height);
    if (texSize.width == 0 || texSize.width > 256 || texSize.height == 0 || texSize.height > 256) std::abort();
    D3DFORMAT format = d3dx::ChooseTextureFormat(D3DFMT_UNKNOWN, image.info.hasAlpha, image.info.isGrey,
                                                 [](D3DFORMAT f) { return f != D3DFMT_X8R8G8B8; });

    // Above 8 bytes, the last input byte becomes the low byte of an opaque colour: 0x40 gives
    // 0xFF000040.
    d3dx::FloatImage level = d3dx::ToFloatImage(image.pixels.data(), image.info.width, image.info.height,
                                                size > 8 ? 0xFF000000u | data[size - 1] : 0);
    DWORD filter = (size % 3 == 0) ? D3DX_FILTER_POINT : (size % 3 == 1) ? D3DX_FILTER_NONE : D3DX_DEFAULT;
    for (uint32_t i = 0; i < texSize.levels; ++i) {
        // Clamping keeps narrow sides at 1: 256x4 at level 3 is 32x1, not 32x0.
        uint32_t w = std::max(1u, texSize.width >> i), h = std::max(1u, texSize.height >> i);
        level = d3dx::ResampleImage(level, w, h, i == 0 ? filter : D3DX_DEFAULT);
        std::vector<uint8_t> row(size_t(w) * 4);
        for (uint32_t y = 0; y < h; ++y)
            d3dx::EncodeTexels(format, &level.texels[size_t(y) * w * 4], w, row.data());
    }
    return 0;
}
