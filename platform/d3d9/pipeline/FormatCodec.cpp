// Texel encoding and decoding for every colour and depth/stencil format the pipeline stores.
#include "Pipeline.h"
#include "PixelMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace d3d9pipe {
namespace {

// One channel of a packed texel: its width in bits and the position of its lowest bit.
struct ChannelLayout {
    // Zero bits means the format lacks the channel; the decoders and encoders test this before
    // using the field.
    uint8_t bits = 0;
    uint8_t shift = 0;
};

// Channel kinds of a packed format: unsigned fractions 0..1, or signed two's-complement
// fractions -1..1 (the most negative step reads as -1, like the one above it).
enum ChannelKind : uint8_t { CHANNELS_UNSIGNED = 0, CHANNELS_SIGNED = 1 };

// Describes an integer format so that one generic path can read and write it. The initialisers in
// FindColorLayout follow the member order, and the trailing members they omit keep the defaults
// given here.
struct ColorLayout {
    uint8_t bytes = 0;
    ChannelLayout r, g, b, a;
    bool luminance = false;    // r, g and b all read from the r field
    uint8_t kind = CHANNELS_UNSIGNED;
    bool missingReadOne = false;  // colour channels the format lacks read 1 (two-channel formats), else 0
};

// Returns false and leaves the layout untouched for float, depth and unknown formats. Each channel
// is {bits, shift} within the little-endian texel: red of A8R8G8B8 is {8, 16}, which is byte 2 in
// memory.
bool FindColorLayout(D3DFORMAT format, ColorLayout* layout) {
    switch (format) {
    case D3DFMT_A8R8G8B8: *layout = {4, {8, 16}, {8, 8}, {8, 0}, {8, 24}, false}; return true;
    case D3DFMT_X8R8G8B8: *layout = {4, {8, 16}, {8, 8}, {8, 0}, {0, 0}, false}; return true;
    case D3DFMT_A8B8G8R8: *layout = {4, {8, 0}, {8, 8}, {8, 16}, {8, 24}, false}; return true;
    case D3DFMT_X8B8G8R8: *layout = {4, {8, 0}, {8, 8}, {8, 16}, {0, 0}, false}; return true;
    case D3DFMT_A2R10G10B10: *layout = {4, {10, 20}, {10, 10}, {10, 0}, {2, 30}, false}; return true;
    case D3DFMT_R8G8B8: *layout = {3, {8, 16}, {8, 8}, {8, 0}, {0, 0}, false}; return true;
    case D3DFMT_A4R4G4B4: *layout = {2, {4, 8}, {4, 4}, {4, 0}, {4, 12}, false}; return true;
    case D3DFMT_X4R4G4B4: *layout = {2, {4, 8}, {4, 4}, {4, 0}, {0, 0}, false}; return true;
    case D3DFMT_R5G6B5: *layout = {2, {5, 11}, {6, 5}, {5, 0}, {0, 0}, false}; return true;
    case D3DFMT_X1R5G5B5: *layout = {2, {5, 10}, {5, 5}, {5, 0}, {0, 0}, false}; return true;
    case D3DFMT_A1R5G5B5: *layout = {2, {5, 10}, {5, 5}, {5, 0}, {1, 15}, false}; return true;
    // With no colour fields and missingReadOne false, r, g and b decode to 0 here; only alpha
    // carries data.
    case D3DFMT_A8: *layout = {1, {0, 0}, {0, 0}, {0, 0}, {8, 0}, false}; return true;
    case D3DFMT_L8: *layout = {1, {8, 0}, {0, 0}, {0, 0}, {0, 0}, true}; return true;
    case D3DFMT_A8L8: *layout = {2, {8, 0}, {0, 0}, {0, 0}, {8, 8}, true}; return true;
    case D3DFMT_A2B10G10R10: *layout = {4, {10, 0}, {10, 10}, {10, 20}, {2, 30}, false}; return true;
    case D3DFMT_G16R16: *layout = {4, {16, 0}, {16, 16}, {0, 0}, {0, 0}, false, CHANNELS_UNSIGNED, true}; return true;
    case D3DFMT_A16B16G16R16: *layout = {8, {16, 0}, {16, 16}, {16, 32}, {16, 48}, false}; return true;
    case D3DFMT_L16: *layout = {2, {16, 0}, {0, 0}, {0, 0}, {0, 0}, true}; return true;
    case D3DFMT_V8U8: *layout = {2, {8, 0}, {8, 8}, {0, 0}, {0, 0}, false, CHANNELS_SIGNED, true}; return true;
    case D3DFMT_Q8W8V8U8: *layout = {4, {8, 0}, {8, 8}, {8, 16}, {8, 24}, false, CHANNELS_SIGNED}; return true;
    default: return false;
    }
}

// Assembles the texel byte by byte, lowest first, so neither host byte order nor alignment
// matters, and a 3-byte R8G8B8 texel is read without touching a fourth byte.
uint64_t ReadRaw(const uint8_t* texel, uint32_t bytes) {
    uint64_t value = 0;
    for (uint32_t i = 0; i < bytes; ++i) value |= uint64_t(texel[i]) << (8 * i);
    return value;
}

void WriteRaw(uint8_t* texel, uint32_t bytes, uint64_t value) {
    for (uint32_t i = 0; i < bytes; ++i) texel[i] = uint8_t(value >> (8 * i));
}

// The test at 32 is needed because shifting a 32-bit value by 32 is undefined. Zero bits give 0,
// so an absent channel masks to nothing.
uint32_t MaxOf(uint32_t bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1; }

uint32_t Field(uint64_t raw, ChannelLayout c) { return uint32_t(raw >> c.shift) & MaxOf(c.bits); }

// The largest magnitude of a channel: 2^bits - 1 unsigned, 2^(bits-1) - 1 signed.
uint32_t ScaleOf(const ColorLayout& l, ChannelLayout c) {
    // One bit goes to the sign: an 8-bit channel scales by 127 when signed and by 255 when
    // unsigned.
    return l.kind == CHANNELS_SIGNED ? MaxOf(c.bits - 1) : MaxOf(c.bits);
}

// A channel's value in its integer scale: signed fields sign-extended, the most negative step
// raised to the one above it so that the range is symmetric.
float FieldValue(const ColorLayout& l, uint64_t raw, ChannelLayout c) {
    uint32_t f = Field(raw, c);
    if (l.kind != CHANNELS_SIGNED) return float(f);
    // For 8 bits half is 128: field 0xFF is 255 - 256 = -1, and 0x80 is -128, which the last line
    // raises to -127.
    int32_t half = int32_t(1u << (c.bits - 1));
    int32_t v = int32_t(f) >= half ? int32_t(f) - 2 * half : int32_t(f);
    return float(v < 1 - half ? 1 - half : v);
}

// Rounds a -1..1 value to the nearest step of an n-bit signed channel, as its raw field.
uint32_t QuantizeSigned(float value, uint32_t bits) {
    float scale = float(MaxOf(bits - 1));
    // Only NaN differs from itself. It must go before the clamp, whose comparisons it would pass,
    // and before the cast to int, which is undefined for NaN.
    if (!(value == value)) value = 0.0f;
    value = value < -1.0f ? -1.0f : (value > 1.0f ? 1.0f : value);
    // The cast truncates towards zero, so the half step takes the sign of the value. With 8 bits,
    // -0.5 gives -63.5 - 0.5 = -64, stored as 0xC0 once the mask cuts the sign extension.
    int32_t steps = int32_t(value * scale + (value < 0.0f ? -0.5f : 0.5f));
    return uint32_t(steps) & MaxOf(bits);
}

// Widens an n-bit channel to 8 bits by repeating its bit pattern (0xF -> 0xFF, 0x1 -> 0x11).
uint32_t ReplicateTo8(uint32_t value, uint32_t bits) {
    // Wider channels keep their top 8 bits: the 10-bit 0x3FF becomes 0xFF.
    if (bits >= 8) return value >> (bits - 8);
    uint32_t result = 0;
    int filled = 0;
    // Appends whole copies until at least 8 bits are filled, then drops the excess low bits. The
    // 5-bit 10110 becomes 1011010110 after two rounds, and shifting out 2 bits leaves 10110101.
    // The width must not be 0, or the loop would never end; DecodeToD3DColor checks that first.
    while (filled < 8) {
        result = (result << bits) | value;
        filled += int(bits);
    }
    return result >> (filled - 8);
}

// Rounds a 0..1 value to the nearest step of an n-bit channel.
uint32_t Quantize(float value, uint32_t bits) {
    if (!(value > 0.0f)) return 0;  // also catches NaN
    // Clamps before the conversion, so the result cannot spill into the neighbouring field when it
    // is shifted into place.
    if (value >= 1.0f) return MaxOf(bits);
    return uint32_t(value * float(MaxOf(bits)) + 0.5f);
}

// Narrows an 8-bit channel to n bits, rounding to the nearest step.
uint32_t Narrow8(uint32_t value8, uint32_t bits) {
    if (bits == 8) return value8;
    // Widens by repeating the top bits below the value, so that 0xFF reaches the channel's
    // maximum: for 10 bits 0x80 becomes 0x200 | 0x2 = 0x202. This holds up to 16 bits, the widest
    // channel in the table.
    if (bits > 8) return (value8 << (bits - 8)) | (value8 >> (16 - bits));
    // Adding 127, just under half of 255, rounds to nearest: 128 to 5 bits is (3968 + 127) / 255 =
    // 16.
    return (value8 * MaxOf(bits) + 127) / 255;
}

// Unused X bits are written as ones, the way the runtime fills them.
uint64_t UnusedBits(const ColorLayout& l) {
    uint64_t used = 0;
    for (ChannelLayout ch : {l.r, l.g, l.b, l.a}) used |= uint64_t(MaxOf(ch.bits)) << ch.shift;
    // An 8-byte texel is handled apart because a 64-bit shift by 64 is undefined. X1R5G5B5 gives
    // 0xFFFF less the 15 used bits, so 0x8000.
    uint64_t all = l.bytes >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8u * l.bytes)) - 1;
    return all & ~used;
}

// Floating-point formats: channels r, g, b, a in memory order, each a 16- or 32-bit float;
// channels a format lacks read as 1.
struct FloatLayout {
    uint8_t channels = 0;
    uint8_t channelBytes = 0;
};

// Shares no format with FindColorLayout, so callers may try the two tables in either order. The
// layout is untouched on false.
bool FindFloatLayout(D3DFORMAT format, FloatLayout* layout) {
    switch (format) {
    case D3DFMT_R16F: *layout = {1, 2}; return true;
    case D3DFMT_G16R16F: *layout = {2, 2}; return true;
    case D3DFMT_A16B16G16R16F: *layout = {4, 2}; return true;
    case D3DFMT_R32F: *layout = {1, 4}; return true;
    case D3DFMT_G32R32F: *layout = {2, 4}; return true;
    case D3DFMT_A32B32G32R32F: *layout = {4, 4}; return true;
    default: return false;
    }
}

float HalfToFloat(uint16_t h) {
    uint32_t sign = uint32_t(h & 0x8000) << 16, exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
    float magnitude;
    // Zero and the subnormals have no implicit leading bit and count in steps of 2^-24.
    if (exponent == 0) magnitude = std::ldexp(float(mantissa), -24);
    else if (exponent == 31) magnitude = mantissa ? NAN : INFINITY;
    else magnitude = std::ldexp(float(mantissa | 0x400), int(exponent) - 25);
    // The sign is merged as a bit rather than by negating, straight from the half's top bit, so
    // negative zero survives.
    uint32_t bits;
    std::memcpy(&bits, &magnitude, 4);
    bits |= sign;
    std::memcpy(&magnitude, &bits, 4);
    return magnitude;
}

// Rounds to the nearest half (ties to even); beyond the largest half gives infinity.
uint16_t FloatToHalf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    // Taken from the bits, not from a comparison with 0, so that negative zero keeps its sign.
    uint16_t sign = uint16_t((bits >> 16) & 0x8000);
    float a = std::fabs(f);
    if (a != a) return uint16_t(sign | 0x7E00);
    // 65520 lies midway between 65504, the largest half, and 65536; the tie goes to the even side,
    // which is infinity.
    if (a >= 65520.0f) return uint16_t(sign | 0x7C00);
    if (a < std::ldexp(1.0f, -14)) {  // subnormal half: steps of 2^-24
        // Rounding may reach 1024, which is 0x0400, the smallest normal half, so the carry into
        // the exponent needs no special case. Ties go to even under the default floating-point
        // rounding mode, which nearbyint follows.
        return uint16_t(sign | uint16_t(std::nearbyint(a * std::ldexp(1.0f, 24))));
    }
    int e;
    float m = std::frexp(a, &e);  // a = m * 2^e, m in [0.5, 1)
    uint32_t mant = uint32_t(std::nearbyint(m * 2048.0f));  // 11 significant bits
    // Rounding up to 2048 carries into the next power of two; without this the mask below would
    // clear the mantissa and leave the exponent one too low.
    if (mant == 2048) mant = 1024, ++e;
    // The mask drops the implicit leading bit. For 1.0 frexp gives 0.5 and e = 1, so mant is 1024
    // and the result is 15 << 10 = 0x3C00.
    return uint16_t(sign | uint16_t((e + 14) << 10) | uint16_t(mant & 0x3FF));
}

// Halves are put together from bytes, low byte first; 32-bit channels are copied in host order
// with memcpy, so the texel needs no alignment.
void DecodeFloat(const FloatLayout& l, const uint8_t* texel, float value[4]) {
    for (int ch = 0; ch < 4; ++ch) {
        if (ch >= l.channels) {
            value[ch] = 1.0f;
        } else if (l.channelBytes == 2) {
            value[ch] = HalfToFloat(uint16_t(texel[2 * ch] | (texel[2 * ch + 1] << 8)));
        } else {
            std::memcpy(&value[ch], texel + 4 * ch, 4);
        }
    }
}

// Values are stored without clamping to 0..1, and the channels the format lacks are dropped.
void EncodeFloat(const FloatLayout& l, const float value[4], uint8_t* texel) {
    for (int ch = 0; ch < l.channels; ++ch) {
        if (l.channelBytes == 2) {
            uint16_t h = FloatToHalf(value[ch]);
            texel[2 * ch] = uint8_t(h);
            texel[2 * ch + 1] = uint8_t(h >> 8);
        } else {
            std::memcpy(texel + 4 * ch, &value[ch], 4);
        }
    }
}

}  // namespace

bool IsFloatFormat(D3DFORMAT format) {
    FloatLayout layout;
    return FindFloatLayout(format, &layout);
}

// Returns 0 for a format in none of the tables, so a caller must check before using it as a
// divisor or step.
uint32_t BytesPerPixel(D3DFORMAT format) {
    ColorLayout layout;
    if (FindColorLayout(format, &layout)) return layout.bytes;
    FloatLayout floats;
    if (FindFloatLayout(format, &floats)) return uint32_t(floats.channels) * floats.channelBytes;
    // The depth sizes are listed again here and must agree with the byte counts in
    // FindDepthLayout, by which ReadDepth and WriteDepth access the texel.
    switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D15S1: return 2;
    case D3DFMT_D24X8:
    case D3DFMT_D24S8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D32: return 4;
    default: return 0;
    }
}

bool IsColorFormat(D3DFORMAT format) {
    ColorLayout layout;
    return FindColorLayout(format, &layout) || IsFloatFormat(format);
}

bool IsDepthStencilFormat(D3DFORMAT format) { return DepthBits(format) != 0; }

// The widest channel decides: 6 for R5G6B5, 10 for A2R10G10B10. Depth and unknown formats give 0.
uint32_t MaxChannelBits(D3DFORMAT format) {
    ColorLayout l;
    FloatLayout floats;
    if (FindFloatLayout(format, &floats)) return 8u * floats.channelBytes;
    if (!FindColorLayout(format, &l)) return 0;
    return std::max({l.r.bits, l.g.bits, l.b.bits, l.a.bits});
}

bool IsSignedFormat(D3DFORMAT format) {
    ColorLayout l;
    return FindColorLayout(format, &l) && l.kind == CHANNELS_SIGNED;
}

// X formats count as having no alpha, in line with the decoders, which return 1 for it.
bool FormatHasAlpha(D3DFORMAT format) {
    ColorLayout layout;
    FloatLayout floats;
    if (FindFloatLayout(format, &floats)) return floats.channels == 4;
    return FindColorLayout(format, &layout) && layout.a.bits != 0;
}

Color4 DecodeColor(D3DFORMAT format, const uint8_t* texel) {
    // A shortcut past the table lookups for these two formats, whose bytes lie in memory as b, g,
    // r, a.
    if (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8) {
        return {Unorm8(texel[2]), Unorm8(texel[1]), Unorm8(texel[0]), format == D3DFMT_A8R8G8B8 ? Unorm8(texel[3]) : 1.0f};
    }
    ColorLayout l;
    Color4 c;
    FloatLayout floats;
    if (FindFloatLayout(format, &floats)) {
        float v[4];
        DecodeFloat(floats, texel, v);
        return {v[0], v[1], v[2], v[3]};
    }
    // An unknown format returns the default-constructed colour, without reading the texel.
    if (!FindColorLayout(format, &l)) return c;
    uint64_t raw = ReadRaw(texel, l.bytes);
    // Divides a field by its own scale, giving 0..1 or -1..1: the V8U8 byte 0x80 is read as -127 /
    // 127 = -1.
    auto unit = [&l, raw](ChannelLayout ch) { return FieldValue(l, raw, ch) / float(ScaleOf(l, ch)); };
    const float missing = l.missingReadOne ? 1.0f : 0.0f;
    if (l.luminance) {
        c.r = c.g = c.b = unit(l.r);
    } else {
        c.r = l.r.bits ? unit(l.r) : missing;
        c.g = l.g.bits ? unit(l.g) : missing;
        c.b = l.b.bits ? unit(l.b) : missing;
    }
    c.a = l.a.bits ? unit(l.a) : 1.0f;
    return c;
}

// Gives the divisors that turn the output of DecodeFields into the range of DecodeColor: 31, 63,
// 31 and 1 for R5G6B5. Absent channels and float formats get 1, so dividing leaves their values as
// they are.
void ChannelMaxima(D3DFORMAT format, float max[4]) {
    ColorLayout l;
    // Float and unknown formats fall back to an empty layout, whose zero widths make every maximum
    // 1.
    if (!FindColorLayout(format, &l)) l = {};
    ChannelLayout rgb[3] = {l.r, l.luminance ? l.r : l.g, l.luminance ? l.r : l.b};
    for (int ch = 0; ch < 3; ++ch) max[ch] = rgb[ch].bits ? float(ScaleOf(l, rgb[ch])) : 1.0f;
    max[3] = l.a.bits ? float(ScaleOf(l, l.a)) : 1.0f;
}

// Like DecodeColor but without the division: integer channels stay in their own steps, so full red
// in R5G6B5 is 31, not 1. An unknown format gives four zeros.
void DecodeFields(D3DFORMAT format, const uint8_t* texel, float value[4]) {
    ColorLayout l;
    FloatLayout floats;
    if (FindFloatLayout(format, &floats)) {
        DecodeFloat(floats, texel, value);
        return;
    }
    if (!FindColorLayout(format, &l)) {
        value[0] = value[1] = value[2] = value[3] = 0.0f;
        return;
    }
    uint64_t raw = ReadRaw(texel, l.bytes);
    ChannelLayout rgb[3] = {l.r, l.luminance ? l.r : l.g, l.luminance ? l.r : l.b};
    const float missing = l.missingReadOne ? 1.0f : 0.0f;
    for (int ch = 0; ch < 3; ++ch) value[ch] = rgb[ch].bits ? FieldValue(l, raw, rgb[ch]) : missing;
    value[3] = l.a.bits ? FieldValue(l, raw, l.a) : 1.0f;
}

// Integer channels are clamped and rounded to the nearest step, float channels stored as given. An
// unknown format leaves the texel untouched.
void EncodeColor(D3DFORMAT format, const Color4& color, uint8_t* texel) {
    ColorLayout l;
    FloatLayout floats;
    if (FindFloatLayout(format, &floats)) {
        const float v[4] = {color.r, color.g, color.b, color.a};
        EncodeFloat(floats, v, texel);
        return;
    }
    if (!FindColorLayout(format, &l)) return;
    uint64_t raw = 0;
    auto put = [&raw, &l](ChannelLayout ch, float v) {
        if (!ch.bits) return;
        uint32_t field = l.kind == CHANNELS_SIGNED ? QuantizeSigned(v, ch.bits) : Quantize(v, ch.bits);
        raw |= uint64_t(field) << ch.shift;
    };
    put(l.r, color.r);  // luminance formats store red as L
    if (!l.luminance) {
        put(l.g, color.g);
        put(l.b, color.b);
    }
    put(l.a, color.a);
    // The whole texel is rebuilt from zero, so the X bits have to be filled in here; they overlap
    // no channel.
    raw |= UnusedBits(l);
    WriteRaw(texel, l.bytes, raw);
}

// Works on the 8-bit channels in integers where it can. Float and signed formats go through
// EncodeColor instead, since Narrow8 knows only unsigned steps.
void EncodeD3DColor(D3DFORMAT format, D3DCOLOR argb, uint8_t* texel) {
    ColorLayout l;
    bool found = FindColorLayout(format, &l);
    if (IsFloatFormat(format) || (found && l.kind == CHANNELS_SIGNED)) {
        EncodeColor(format, {Unorm8(argb >> 16), Unorm8(argb >> 8), Unorm8(argb), Unorm8(argb >> 24)}, texel);
        return;
    }
    if (!found) return;
    uint32_t a8 = argb >> 24, r8 = (argb >> 16) & 0xFF, g8 = (argb >> 8) & 0xFF, b8 = argb & 0xFF;
    uint64_t raw = 0;
    auto put = [&raw](ChannelLayout ch, uint32_t v8) {
        if (ch.bits) raw |= uint64_t(Narrow8(v8, ch.bits)) << ch.shift;
    };
    // Unlike EncodeColor, which stores red alone, all three channels count here: pure red 255
    // gives (76245 + 500) / 1000 = 76.
    if (l.luminance) {
        // Luminance from the colour with the usual Rec. 601 weights, rounded.
        put(l.r, (r8 * 299 + g8 * 587 + b8 * 114 + 500) / 1000);
    } else {
        put(l.r, r8);
        put(l.g, g8);
        put(l.b, b8);
    }
    put(l.a, a8);
    raw |= UnusedBits(l);
    WriteRaw(texel, l.bytes, raw);
}

D3DCOLOR DecodeToD3DColor(D3DFORMAT format, const uint8_t* texel) {
    ColorLayout l;
    bool found = FindColorLayout(format, &l);
    // Signed fields cannot be widened by repeating bits, and two-channel formats need their
    // missing blue to read as 255, so both take the float path.
    if (IsFloatFormat(format) || (found && (l.kind == CHANNELS_SIGNED || l.missingReadOne))) {
        Color4 c = DecodeColor(format, texel);
        // Negative values and NaN fail the first comparison and give 0; anything from 1 up gives
        // 255, which keeps the conversion to an integer in range.
        auto to8 = [](float v) { return uint32_t(v > 0.0f ? (v < 1.0f ? v * 255.0f + 0.5f : 255.0f) : 0.0f); };
        return D3DCOLOR_ARGB(to8(c.a), to8(c.r), to8(c.g), to8(c.b));
    }
    if (!found) return 0;
    uint64_t raw = ReadRaw(texel, l.bytes);
    // The width test also protects ReplicateTo8, whose loop would not end for a channel of 0 bits.
    auto wide = [raw](ChannelLayout ch) { return ch.bits ? ReplicateTo8(Field(raw, ch), ch.bits) : 0u; };
    uint32_t r = wide(l.r), g = wide(l.g), b = wide(l.b);
    if (l.luminance) g = b = r;
    uint32_t a = l.a.bits ? wide(l.a) : 0xFFu;
    return D3DCOLOR_ARGB(a, r, g, b);
}

// ---- Depth and stencil ----

namespace {

// Where depth and stencil sit in a texel. A stencil of 0 bits means the format has none.
struct DepthLayout {
    uint8_t bytes = 0;
    ChannelLayout depth, stencil;
};

// Depth takes the high bits and stencil the low ones. In D24X4S4 bits 4 to 7 belong to neither,
// and the writers below preserve them.
bool FindDepthLayout(D3DFORMAT format, DepthLayout* layout) {
    switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: *layout = {2, {16, 0}, {0, 0}}; return true;
    case D3DFMT_D15S1: *layout = {2, {15, 1}, {1, 0}}; return true;
    case D3DFMT_D24X8: *layout = {4, {24, 8}, {0, 0}}; return true;
    case D3DFMT_D24S8: *layout = {4, {24, 8}, {8, 0}}; return true;
    case D3DFMT_D24X4S4: *layout = {4, {24, 8}, {4, 0}}; return true;
    case D3DFMT_D32: *layout = {4, {32, 0}, {0, 0}}; return true;
    default: return false;
    }
}

}  // namespace

uint32_t DepthBits(D3DFORMAT format) {
    DepthLayout l;
    return FindDepthLayout(format, &l) ? l.depth.bits : 0;
}

uint32_t StencilBits(D3DFORMAT format) {
    DepthLayout l;
    return FindDepthLayout(format, &l) ? l.stencil.bits : 0;
}

// Converts to the integer steps that ReadDepth returns, so the two compare directly. Zero,
// negative and NaN depths give 0; 0.5 in D16 gives 32767.5 + 0.5 = 32768.
uint32_t DepthFromFloat(D3DFORMAT format, float z) {
    uint32_t bits = DepthBits(format);
    if (bits == 0 || !(z > 0.0f)) return 0;
    // Settled before the arithmetic: a larger z would overflow the conversion to 32 bits.
    if (z >= 1.0f) return MaxOf(bits);
    // Double precision keeps 24- and 32-bit depth exact to the step.
    return uint32_t(double(z) * double(MaxOf(bits)) + 0.5);
}

uint32_t ReadDepth(D3DFORMAT format, const uint8_t* texel) {
    DepthLayout l;
    if (!FindDepthLayout(format, &l)) return 0;
    return Field(ReadRaw(texel, l.bytes), l.depth);
}

// Reads, changes and rewrites the whole texel to keep the stencil bits: depth 0x123456 over a
// D24S8 texel of 0x000000AB gives 0x123456AB. Writes to the depth and stencil of one texel must
// therefore not run at the same time.
void WriteDepth(D3DFORMAT format, uint32_t depth, uint8_t* texel) {
    DepthLayout l;
    if (!FindDepthLayout(format, &l)) return;
    uint32_t mask = MaxOf(l.depth.bits) << l.depth.shift;
    uint32_t raw = uint32_t(ReadRaw(texel, l.bytes));
    raw = (raw & ~mask) | ((depth << l.depth.shift) & mask);
    WriteRaw(texel, l.bytes, raw);
}

// Returns 0 both for a format without stencil and for a stored 0; StencilBits tells them apart.
uint32_t ReadStencil(D3DFORMAT format, const uint8_t* texel) {
    DepthLayout l;
    if (!FindDepthLayout(format, &l) || l.stencil.bits == 0) return 0;
    return Field(ReadRaw(texel, l.bytes), l.stencil);
}

void WriteStencil(D3DFORMAT format, uint32_t stencil, uint8_t* texel) {
    DepthLayout l;
    if (!FindDepthLayout(format, &l) || l.stencil.bits == 0) return;
    // Bits above the field's width are cut off, so they cannot reach the depth: 0x1F in D24X4S4
    // stores 0xF.
    uint32_t mask = MaxOf(l.stencil.bits) << l.stencil.shift;
    uint32_t raw = uint32_t(ReadRaw(texel, l.bytes));
    raw = (raw & ~mask) | ((stencil << l.stencil.shift) & mask);
    WriteRaw(texel, l.bytes, raw);
}

}  // namespace d3d9pipe
