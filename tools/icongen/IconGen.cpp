// icongen: draws the application icon (three panels magnifying a 2x2 checker with point,
// bilinear and cubic filtering) at 48, 32 and 16 pixels in 16 colours, 256 colours and
// 32 bits, and writes the nine images as one .ico file.
//   icongen OUTPUT.ico
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

// Renders one picture at several sizes and depths and packs the results into a single icon file
// built in memory. For each combination main calls Draw, which asks Pixel for every colour; Pixel
// averages sub-samples and takes panel colours from Sample. Draw stores those colours directly or
// maps them through Palette and Nearest, leaving a complete bitmap in the image's bytes. The
// images must all be finished before main writes the directory, because each entry states a length
// and an offset.
struct Rgba {
    float r, g, b, a;
};

float Smooth(float t) { return t * t * (3 - 2 * t); }

// The checker the panels magnify: orange and white texels at 2x2.
Rgba Texel(int x, int y) {
    return ((x + y) & 1) ? Rgba{1.0f, 0.55f, 0.1f, 1} : Rgba{1.0f, 1.0f, 1.0f, 1};
}

Rgba Lerp(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// The checker sampled at (u, v) in [0, 1) with one of the three filters.
Rgba Sample(int filter, float u, float v) {
    // Texel centres lie at half-integers, so after subtracting 0.5 the integer part picks the left
    // texel and the fraction is the blend weight: u = 0.5 gives x = 0.5, an even mix of texels 0
    // and 1.
    float x = u * 2 - 0.5f, y = v * 2 - 0.5f;
    if (filter == 0) return Texel(static_cast<int>(std::floor(u * 2)), static_cast<int>(std::floor(v * 2)));
    float fx = x - std::floor(x), fy = y - std::floor(y);
    // Smooth leaves 0, 0.5 and 1 in place but flattens the ends, so 0.25 becomes about 0.16 and
    // the blend looks steeper than the bilinear one.
    if (filter == 2) fx = Smooth(fx), fy = Smooth(fy);
    int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    // Near the border a neighbour falls outside the checker (u = 0.1 gives ix = -1); clamping
    // repeats the edge texel instead of wrapping to the other colour.
    auto t = [](int i) { return std::max(0, std::min(1, i)); };
    Rgba top = Lerp(Texel(t(ix), t(iy)), Texel(t(ix + 1), t(iy)), fx);
    Rgba bottom = Lerp(Texel(t(ix), t(iy + 1)), Texel(t(ix + 1), t(iy + 1)), fx);
    return Lerp(top, bottom, fy);
}

// One pixel of the icon at size s, sampled 4x4 for smooth edges.
Rgba Pixel(int s, int px, int py) {
    Rgba sum{0, 0, 0, 0};
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            // Sub-samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel; dividing by s makes
            // the shape the same at every size.
            float x = (px + (sx + 0.5f) / 4) / s, y = (py + (sy + 0.5f) / 4) / s;
            // Rounded square background.
            float r = 0.18f, cx = std::max(r, std::min(1 - r, x)), cy = std::max(r, std::min(1 - r, y));
            // (cx, cy) is the nearest point of the square inset by r, so only corner samples can
            // be farther than r: at (0.01, 0.01) the squared distance 0.0578 exceeds 0.0324. A
            // skipped sample adds neither colour nor coverage.
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r) continue;
            Rgba c{0.10f, 0.20f, 0.45f, 1};
            // Three panels across the middle.
            float top = 0.28f, bottom = 0.72f;
            for (int p = 0; p < 3; ++p) {
                // Panels start at 0.08, 0.37 and 0.66, leaving gaps of 0.03 and equal outer
                // margins.
                float left = 0.08f + p * 0.29f, right = left + 0.26f;
                if (x >= left && x < right && y >= top && y < bottom)
                    c = Sample(p, (x - left) / (right - left), (y - top) / (bottom - top));
            }
            sum.r += c.r, sum.g += c.g, sum.b += c.b, sum.a += 1;
        }
    if (sum.a == 0) return {0, 0, 0, 0};
    // Colour is averaged over covered samples only, so edges fade through alpha without darkening;
    // 4 covered samples of 16 give alpha 0.25.
    return {sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a / 16};
}

struct Image {
    int size;
    int bits;
    std::vector<uint8_t> bytes;  // BITMAPINFOHEADER, palette, XOR rows, AND rows
};

// Low byte first, as the icon format requires, whatever the host's byte order.
void Put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

// Gives exactly 16 or 256 entries (216 cube colours plus 40 greys). Index 0 must stay black
// because Draw uses it for transparent pixels.
std::vector<uint32_t> Palette(int bits) {
    std::vector<uint32_t> p;  // 0x00RRGGBB
    if (bits == 4) {
        p = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
             0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    } else {
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b) p.push_back((r * 51u) << 16 | (g * 51u) << 8 | (b * 51u));
        for (int i = 0; i < 40; ++i) {
            uint32_t v = static_cast<uint32_t>(i * 255 / 39);
            p.push_back(v << 16 | v << 8 | v);
        }
    }
    return p;
}

int Nearest(const std::vector<uint32_t>& palette, int r, int g, int b) {
    int best = 0;
    long bestDist = -1;
    for (size_t i = 0; i < palette.size(); ++i) {
        int pr = (palette[i] >> 16) & 0xFF, pg = (palette[i] >> 8) & 0xFF, pb = palette[i] & 0xFF;
        long d = (pr - r) * (pr - r) + (pg - g) * (pg - g) + (pb - b) * (pb - b);
        // The strict comparison keeps the lowest index on a tie, so black maps to cube entry 0 and
        // not to the equal grey at 216.
        if (bestDist < 0 || d < bestDist) best = static_cast<int>(i), bestDist = d;
    }
    return best;
}

Image Draw(int size, int bits) {
    Image img{size, bits, {}};
    std::vector<uint32_t> palette = bits <= 8 ? Palette(bits) : std::vector<uint32_t>();
    // Rows are padded to 4 bytes: 48 pixels at 4 bits take 24 bytes, and a 16-pixel mask row takes
    // 4.
    size_t xorStride = ((static_cast<size_t>(size) * bits + 31) / 32) * 4;
    size_t andStride = ((static_cast<size_t>(size) + 31) / 32) * 4;
    std::vector<uint8_t>& v = img.bytes;
    Put32(v, 40);
    Put32(v, static_cast<uint32_t>(size));
    // The header's height counts the colour rows and the mask rows together.
    Put32(v, static_cast<uint32_t>(size * 2));
    Put16(v, 1);
    Put16(v, static_cast<uint32_t>(bits));
    Put32(v, 0);
    Put32(v, static_cast<uint32_t>((xorStride + andStride) * size));
    // The third zero is the count of colours used, which stands for a full palette of 2^bits
    // entries.
    Put32(v, 0), Put32(v, 0), Put32(v, 0), Put32(v, 0);
    for (uint32_t c : palette) Put32(v, c);  // RGBQUAD: blue, green, red, 0
    std::vector<uint8_t> xorRows(xorStride * size, 0), andRows(andStride * size, 0);
    for (int y = 0; y < size; ++y) {
        int row = size - 1 - y;  // stored bottom up
        for (int x = 0; x < size; ++x) {
            Rgba p = Pixel(size, x, y);
            int r = static_cast<int>(p.r * 255 + 0.5f), g = static_cast<int>(p.g * 255 + 0.5f),
                b = static_cast<int>(p.b * 255 + 0.5f), a = static_cast<int>(p.a * 255 + 0.5f);
            // At least 8 of the 16 samples must be covered: 8 give alpha 128, 7 give 112.
            bool transparent = a < 128;
            // The highest bit is the leftmost pixel, and a set bit lets the background show.
            if (transparent) andRows[row * andStride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            uint8_t* dst = &xorRows[row * xorStride];
            if (bits == 32) {
                dst[x * 4 + 0] = static_cast<uint8_t>(b), dst[x * 4 + 1] = static_cast<uint8_t>(g);
                dst[x * 4 + 2] = static_cast<uint8_t>(r), dst[x * 4 + 3] = static_cast<uint8_t>(a);
            } else {
                int index = transparent ? 0 : Nearest(palette, r, g, b);
                // At 4 bits the even pixel takes the high nibble; OR works because the rows start
                // zeroed.
                if (bits == 8) dst[x] = static_cast<uint8_t>(index);
                else dst[x / 2] |= static_cast<uint8_t>(x % 2 ? index : index << 4);
            }
        }
    }
    v.insert(v.end(), xorRows.begin(), xorRows.end());
    v.insert(v.end(), andRows.begin(), andRows.end());
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: icongen OUTPUT.ico\n");
        return 2;
    }
    std::vector<Image> images;
    for (int size : {48, 32, 16})
        for (int bits : {4, 8, 32}) images.push_back(Draw(size, bits));
    std::vector<uint8_t> file;
    Put16(file, 0);
    Put16(file, 1);
    Put16(file, static_cast<uint32_t>(images.size()));
    // Image data begins after the 6-byte header and one 16-byte entry per image, at 150 for nine
    // images.
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (const Image& img : images) {
        file.push_back(static_cast<uint8_t>(img.size));
        file.push_back(static_cast<uint8_t>(img.size));
        // The field is one byte, so 256 colours and true colour are both written as 0.
        file.push_back(static_cast<uint8_t>(img.bits == 4 ? 16 : 0));
        file.push_back(0);
        Put16(file, 1);
        Put16(file, static_cast<uint32_t>(img.bits));
        Put32(file, static_cast<uint32_t>(img.bytes.size()));
        Put32(file, offset);
        offset += static_cast<uint32_t>(img.bytes.size());
    }
    for (const Image& img : images) file.insert(file.end(), img.bytes.begin(), img.bytes.end());
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    out.close();
    // Tested after close, so a failed open, write or final flush is caught here.
    if (!out) {
        std::fprintf(stderr, "icongen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
