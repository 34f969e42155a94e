// Writes the demo's image "src.bmp": a 64x32 24-bit picture whose four 16-pixel-wide
// quarters show how magnification filters differ: a checkerboard with hard colour edges,
// a one-pixel diagonal line, a smooth colour gradient, and two small 5x7 glyphs.
//
// Usage: srcbmp OUTPUT.bmp
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

const int IMAGE_WIDTH = 64;
const int IMAGE_HEIGHT = 32;

struct Rgb {
    uint8_t r, g, b;
};

// 5x7 glyphs, one row per byte, bit 4 the leftmost pixel.
const uint8_t GLYPH_A[7] = {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11};
const uint8_t GLYPH_Z[7] = {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F};

Rgb PixelAt(int x, int y) {
    if (x < 16) {
        // Checkerboard of 4x4 cells: white/black above, red/blue below.
        const bool odd = ((x / 4) + (y / 4)) % 2 != 0;
        if (y < 16) return odd ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
        return odd ? Rgb{255, 0, 0} : Rgb{0, 0, 255};
    }
    if (x < 32) {
        // One-pixel diagonal (slope 2) and a horizontal hairline, white on dark grey.
        const int lx = x - 16;
        if (y == 2 * lx || y == 2 * lx + 1 || y == 24) return Rgb{255, 255, 255};
        return Rgb{32, 32, 32};
    }
    if (x < 48) {
        // Smooth gradient: red rises along x, green along y, blue falls along x.
        const int lx = x - 32;
        return Rgb{static_cast<uint8_t>(lx * 17), static_cast<uint8_t>(y * 255 / 31),
                   static_cast<uint8_t>(255 - lx * 17)};
    }
    // Glyphs "A" (top) and "Z" (bottom), yellow on black.
    const int lx = x - 48 - 5;
    const uint8_t* glyph = nullptr;
    int row = 0;
    if (y >= 4 && y < 11) glyph = GLYPH_A, row = y - 4;
    if (y >= 19 && y < 26) glyph = GLYPH_Z, row = y - 19;
    if (glyph != nullptr && lx >= 0 && lx < 5 && (glyph[row] & (0x10 >> lx))) return Rgb{255, 255, 0};
    return Rgb{0, 0, 0};
}

void PutU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: srcbmp OUTPUT.bmp\n");
        return 2;
    }
    const uint32_t rowBytes = IMAGE_WIDTH * 3;  // 192, already a multiple of 4
    const uint32_t pixelBytes = rowBytes * IMAGE_HEIGHT;
    const uint32_t headerBytes = 14 + 40;

    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    PutU32(out, headerBytes + pixelBytes);
    PutU32(out, 0);
    PutU32(out, headerBytes);
    PutU32(out, 40);
    PutU32(out, IMAGE_WIDTH);
    PutU32(out, IMAGE_HEIGHT);  // positive: bottom row first
    PutU16(out, 1);
    PutU16(out, 24);
    PutU32(out, 0);  // BI_RGB
    PutU32(out, pixelBytes);
    PutU32(out, 2835);  // 72 dpi
    PutU32(out, 2835);
    PutU32(out, 0);
    PutU32(out, 0);
    for (int y = IMAGE_HEIGHT - 1; y >= 0; --y) {
        for (int x = 0; x < IMAGE_WIDTH; ++x) {
            const Rgb p = PixelAt(x, y);
            out.push_back(p.b);
            out.push_back(p.g);
            out.push_back(p.r);
        }
    }

    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    if (std::fclose(file) != 0 || !ok) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
