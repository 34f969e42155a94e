// StretchRect's pixel rules: which texels each destination pixel takes, their mix, the format
// conversion.
#include "StretchSurface.h"

#include <cstring>
#include <vector>

namespace d3d9pipe {
namespace {

// Maps each destination pixel back to source texels and writes it either as a raw copy or as a
// decoded, mixed and re-encoded colour. StretchSurface computes the column taps once, since every
// row reuses them, and a row tap as it reaches each row. Taps are offsets within a rectangle, so
// its corner is added before reading. A weight of exactly 0 means one texel along that axis, so a
// pixel reads one, two or four texels.
int64_t FloorDiv(int64_t n, int64_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }

const uint8_t* TexelAt(const SurfaceView& s, int32_t x, int32_t y, uint32_t bpp) {
    return s.bits + ptrdiff_t(y) * s.pitch + ptrdiff_t(x) * bpp;
}

Color4 Mix(const Color4& a, const Color4& b, float w) {
    if (w == 0.0f) return a;  // exact, even for infinities in float formats
    float v = 1.0f - w;
    return {a.r * v + b.r * w, a.g * v + b.g * w, a.b * v + b.b * w, a.a * v + b.a * w};
}

}  // namespace

StretchTap StretchTapPoint(int32_t i, int32_t from, int32_t to) {
    StretchTap t;
    // Integer arithmetic keeps the centre exact: shrinking 4 texels to 2 takes texels 4 / 4 = 1
    // and 12 / 4 = 3.
    t.first = t.second = int32_t(FloorDiv((2 * int64_t(i) + 1) * from, 2 * int64_t(to)));
    return t;
}

StretchTap StretchTapLinear(int32_t i, int32_t from, int32_t to) {
    // The centre less half a texel, (2i + 1) * from / (2 * to) - 1/2, as a fraction n / d.
    const int64_t n = (2 * int64_t(i) + 1) * from - to, d = 2 * int64_t(to);
    // n can be negative near the start, so the division must round down, not towards zero, to keep
    // the weight from going negative. Stretching 2 to 4, pixel 0 has n = -2 and d = 8, so whole =
    // -1 and weight = 0.75; pixel 1 has n = 2, so whole = 0 and weight = 0.25.
    const int64_t whole = FloorDiv(n, d);
    StretchTap t;
    t.weight = float(double(n - whole * d) / double(d));
    auto clamp = [from](int64_t x) { return int32_t(x < 0 ? 0 : x >= from ? from - 1 : x); };
    t.first = clamp(whole);
    t.second = clamp(whole + 1);
    // At an edge both taps clamp to the same texel; a zero weight then lets the pixel qualify for
    // the raw copy.
    if (t.first == t.second) t.weight = 0.0f;
    return t;
}

void StretchSurface(const SurfaceView& source, const PixelRect& from, const SurfaceView& dest, const PixelRect& to,
                    DWORD filter) {
    const int32_t sw = from.right - from.left, sh = from.bottom - from.top;
    const int32_t dw = to.right - to.left, dh = to.bottom - to.top;
    const uint32_t sbpp = BytesPerPixel(source.format), dbpp = BytesPerPixel(dest.format);
    const bool same = source.format == dest.format;
    const bool linear = filter == D3DTEXF_LINEAR;
    std::vector<StretchTap> columns(size_t(dw > 0 ? dw : 0));
    for (int32_t x = 0; x < dw; ++x) columns[size_t(x)] = linear ? StretchTapLinear(x, sw, dw) : StretchTapPoint(x, sw, dw);
    for (int32_t y = 0; y < dh; ++y) {
        const StretchTap row = linear ? StretchTapLinear(y, sh, dh) : StretchTapPoint(y, sh, dh);
        const int32_t y0 = from.top + row.first, y1 = from.top + row.second;
        uint8_t* out = dest.bits + ptrdiff_t(to.top + y) * dest.pitch + ptrdiff_t(to.left) * dbpp;
        for (int32_t x = 0; x < dw; ++x, out += dbpp) {
            const StretchTap& col = columns[size_t(x)];
            const int32_t x0 = from.left + col.first, x1 = from.left + col.second;
            // Equal sizes give zero weights even with linear filtering, so an unscaled same-format
            // copy, depth-stencil included, stays here and skips the colour conversion.
            if (same && col.weight == 0.0f && row.weight == 0.0f) {
                std::memcpy(out, TexelAt(source, x0, y0, sbpp), dbpp);
                continue;
            }
            Color4 c = DecodeColor(source.format, TexelAt(source, x0, y0, sbpp));
            if (col.weight != 0.0f) c = Mix(c, DecodeColor(source.format, TexelAt(source, x1, y0, sbpp)), col.weight);
            if (row.weight != 0.0f) {
                Color4 below = DecodeColor(source.format, TexelAt(source, x0, y1, sbpp));
                if (col.weight != 0.0f)
                    below = Mix(below, DecodeColor(source.format, TexelAt(source, x1, y1, sbpp)), col.weight);
                c = Mix(c, below, row.weight);
            }
            EncodeColor(dest.format, c, out);
        }
    }
}

}  // namespace d3d9pipe
