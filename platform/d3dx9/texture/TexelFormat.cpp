// Encoders from floating-point ARGB to the texel formats the loader writes.
#include "texture/TexelFormat.h"

#include <cmath>
#include <cstring>

namespace d3dx {
namespace {

// Rounds a 0..255 channel to a field of the given number of bits.
uint32_t Quantize(float value, uint32_t bits) {
    // The channel is rescaled to the field's range and rounded to nearest: 128 in 5 bits is 128 *
    // 31 / 255 = 15.56, which gives 16.
    float max = float((1u << bits) - 1);
    float v = value * max / 255.0f;
    if (!(v > 0.0f)) return 0;  // also catches NaN
    // Clamps values above 255, which would otherwise spill into the neighbouring field when
    // shifted.
    if (v >= max) return uint32_t(max);
    return uint32_t(std::floor(v + 0.5f));
}

// Skips t[0], the alpha. The weights add up to 1, so white stays at 255 apart from rounding.
float Luminance(const float* t) { return 0.2125f * t[1] + 0.7154f * t[2] + 0.0721f * t[3]; }

// Writing byte by byte fixes little-endian order, whatever the host's own, and needs no alignment
// of dst.
void Store16(uint8_t* dst, uint32_t v) {
    dst[0] = uint8_t(v);
    dst[1] = uint8_t(v >> 8);
}
void Store32(uint8_t* dst, uint32_t v) {
    dst[0] = uint8_t(v);
    dst[1] = uint8_t(v >> 8);
    dst[2] = uint8_t(v >> 16);
    dst[3] = uint8_t(v >> 24);
}

}  // namespace

// Each size must equal the distance EncodeTexels advances for that format. A 0 marks a format it
// can't write, which IsWritableFormat relies on, so a new format needs an entry in both places.
uint32_t BytesPerTexel(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8: return 4;
    case D3DFMT_R8G8B8: return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8L8:
    case D3DFMT_L16: return 2;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8:
    case D3DFMT_L8:
    case D3DFMT_A4L4: return 1;
    default: return 0;
    }
}

bool IsWritableFormat(D3DFORMAT format) { return BytesPerTexel(format) != 0; }

// The X formats are left out: EncodeTexels fills their spare bits with ones and drops the alpha.
bool FormatHasAlpha(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8:
    case D3DFMT_A8L8:
    case D3DFMT_A4L4: return true;
    default: return false;
    }
}

bool FormatIsLuminance(D3DFORMAT format) {
    return format == D3DFMT_L8 || format == D3DFMT_A8L8 || format == D3DFMT_A4L4 || format == D3DFMT_L16;
}

// The caller provides count * BytesPerTexel(format) bytes at dst. Texels are packed without gaps,
// so row pitch is the caller's concern.
void EncodeTexels(D3DFORMAT format, const float* argb, uint32_t count, uint8_t* dst) {
    for (uint32_t i = 0; i < count; ++i, argb += 4) {
        // These 8-bit values serve the byte-wide fields. Narrower and wider fields are quantized
        // from the floats again, so that no value is rounded twice.
        uint32_t a = Quantize(argb[0], 8), r = Quantize(argb[1], 8), g = Quantize(argb[2], 8), b = Quantize(argb[3], 8);
        switch (format) {
        case D3DFMT_A8R8G8B8: Store32(dst, (a << 24) | (r << 16) | (g << 8) | b); dst += 4; break;
        case D3DFMT_X8R8G8B8: Store32(dst, 0xFF000000u | (r << 16) | (g << 8) | b); dst += 4; break;
        case D3DFMT_A8B8G8R8: Store32(dst, (a << 24) | (b << 16) | (g << 8) | r); dst += 4; break;
        case D3DFMT_X8B8G8R8: Store32(dst, 0xFF000000u | (b << 16) | (g << 8) | r); dst += 4; break;
        // Blue goes first, matching the byte order of the little-endian 32-bit formats.
        case D3DFMT_R8G8B8:
            dst[0] = uint8_t(b);
            dst[1] = uint8_t(g);
            dst[2] = uint8_t(r);
            dst += 3;
            break;
        case D3DFMT_R5G6B5:
            // For r 255, g 128, b 0 the fields are 31, 32 and 0, giving 0xF800 | 0x0400 = 0xFC00.
            Store16(dst, (Quantize(argb[1], 5) << 11) | (Quantize(argb[2], 6) << 5) | Quantize(argb[3], 5));
            dst += 2;
            break;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5: {
            // One alpha bit splits at the middle: 127 gives 0 and 128 gives 1.
            uint32_t top = format == D3DFMT_X1R5G5B5 ? 1 : Quantize(argb[0], 1);
            Store16(dst, (top << 15) | (Quantize(argb[1], 5) << 10) | (Quantize(argb[2], 5) << 5) | Quantize(argb[3], 5));
            dst += 2;
            break;
        }
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4: {
            uint32_t top = format == D3DFMT_X4R4G4B4 ? 0xF : Quantize(argb[0], 4);
            Store16(dst, (top << 12) | (Quantize(argb[1], 4) << 8) | (Quantize(argb[2], 4) << 4) | Quantize(argb[3], 4));
            dst += 2;
            break;
        }
        case D3DFMT_R3G3B2:
            *dst++ = uint8_t((Quantize(argb[1], 3) << 5) | (Quantize(argb[2], 3) << 2) | Quantize(argb[3], 2));
            break;
        case D3DFMT_A8: *dst++ = uint8_t(a); break;
        case D3DFMT_L8: *dst++ = uint8_t(Quantize(Luminance(argb), 8)); break;
        case D3DFMT_A4L4: *dst++ = uint8_t((Quantize(argb[0], 4) << 4) | Quantize(Luminance(argb), 4)); break;
        // Luminance is the low byte and alpha the high byte of the 16-bit texel.
        case D3DFMT_A8L8:
            dst[0] = uint8_t(Quantize(Luminance(argb), 8));
            dst[1] = uint8_t(a);
            dst += 2;
            break;
        // Quantizing straight to 16 bits keeps the fractions that filtering produced; a plain 128
        // becomes 128 * 257 = 32896.
        case D3DFMT_L16: Store16(dst, Quantize(Luminance(argb), 16)); dst += 2; break;
        // An unsupported format leaves at the first texel, with nothing written.
        default: return;
        }
    }
}

}  // namespace d3dx
