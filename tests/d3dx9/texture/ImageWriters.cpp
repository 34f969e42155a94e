// Fixture writers for the loader tests; see ImageWriters.h.
#include "d3dx9/texture/ImageWriters.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace fixtures {
namespace {

// Builds image files in memory, byte by byte for BMP, TGA and PNM and through libraries for PNG
// and JPEG, so that a loader can be tested against pixels known in advance. Each writer takes
// pixels with the top row first and returns the encoded bytes, which can then be saved under the
// process's temporary folder. Multi-byte fields go through small little-endian helpers. Fields
// that depend on later content are written as zero and patched once the size is known.
void Put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
// The low half goes first, so 0x73524742 is stored as 42 47 52 73.
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// Overwrites four bytes that must already exist; used for fields whose value is known only after
// later data is appended.
void Set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// Packs one 16- or 32-bit pixel through channel masks.
uint32_t PackMasked(uint32_t argb, const uint32_t masks[4]) {
    // Masks are ordered red, green, blue, alpha. Each must be one contiguous stretch of at most 8
    // bits, since channels are only narrowed here and never widened.
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        uint32_t mask = masks[c];
        // A channel without a mask is left out; the search below for its lowest set bit would find
        // none.
        if (!mask) continue;
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        uint32_t bits = 0;
        while (shift + bits < 32 && ((mask >> (shift + bits)) & 1)) ++bits;  // a mask may reach bit 31
        uint32_t value = (argb >> (c == 0 ? 16 : c == 1 ? 8 : c == 2 ? 0 : 24)) & 0xFF;
        // Keeps the channel's top bits and moves them under the mask. Green 0x80 with mask 0x03E0
        // has shift 5 and 5 bits: 0x80 >> 3 = 16, and 16 << 5 = 0x200.
        out |= ((value >> (8 - bits)) << shift) & mask;
    }
    return out;
}

void RleRow8(Bytes& out, const uint32_t* row, uint32_t width) {
    // Runs of equal indices; a stretch of three distinct ones goes in absolute mode.
    uint32_t x = 0;
    while (x < width) {
        // Only neighbours are compared, so 5 7 5 also qualifies.
        if (x + 3 <= width && row[x] != row[x + 1] && row[x + 1] != row[x + 2]) {
            // Zero is the escape, 3 the number of literal indices, and the last zero pads the odd
            // count to an even number of bytes.
            out.insert(out.end(), {0, 3, uint8_t(row[x]), uint8_t(row[x + 1]), uint8_t(row[x + 2]), 0});
            x += 3;
            continue;
        }
        // The count is a single byte, hence the limit of 255. A row of 7 7 7 2 becomes the pairs 3
        // 7 and 1 2.
        uint32_t run = 1;
        while (x + run < width && run < 255 && row[x + run] == row[x]) ++run;
        out.push_back(uint8_t(run));
        out.push_back(uint8_t(row[x]));
        x += run;
    }
    // The pair 0 0 marks the end of the row.
    out.insert(out.end(), {0, 0});
}

void RleRow4(Bytes& out, const uint32_t* row, uint32_t width) {
    // Encoded runs of alternating pairs: each run covers two pixels (or the last one).
    for (uint32_t x = 0; x < width; x += 2) {
        // An odd width leaves one pixel at the end, which gets a count of 1 and an unused low
        // half. Indices 1 2 3 become 02 12 01 30.
        uint32_t count = x + 1 < width ? 2 : 1;
        uint8_t pair = uint8_t((row[x] << 4) | (count == 2 ? row[x + 1] : 0));
        out.push_back(uint8_t(count));
        out.push_back(pair);
    }
    out.insert(out.end(), {0, 0});
}

// Takes ownership of the surface and frees it even when saving fails, so callers must not touch it
// afterwards.
Bytes SurfaceToBytes(SDL_Surface* surface, bool jpeg) {
    // Through a file of this process's folder: parallel test processes share TempDir().
    const std::string path = ProcessTempDir() + "fixture_tmp";
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "wb");
    // The argument 1 makes the save call close the stream, so the file is complete before it is
    // read back below.
    int rc = jpeg ? IMG_SaveJPG_RW(surface, rw, 1, 95) : IMG_SavePNG_RW(surface, rw, 1);
    SDL_FreeSurface(surface);
    if (rc != 0) throw std::runtime_error(SDL_GetError());
    FILE* f = std::fopen(path.c_str(), "rb");
    Bytes bytes;
    // The character is kept as an int so that a 0xFF byte isn't mistaken for EOF.
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(uint8_t(c));
    std::fclose(f);
    return bytes;
}

}  // namespace

// The pixel values are palette indices for depths up to 8 bits and ARGB colours above that. They
// are given top row first whatever the sign of the height, which only selects the order of rows in
// the file.
Bytes WriteBmp(const BmpLayout& layout, const std::vector<uint32_t>& pixels) {
    uint32_t rows = uint32_t(layout.height < 0 ? -layout.height : layout.height);
    // With a 40-byte header the three colour masks follow the header; a longer header has them
    // inside it.
    bool masksAfterHeader = layout.compression == 3 && layout.headerSize == 40;
    Bytes b;
    b.insert(b.end(), {'B', 'M'});
    Put32(b, 0);  // file size, patched below
    Put32(b, 0);
    Put32(b, 0);  // offset, patched below
    Put32(b, layout.headerSize);
    Put32(b, layout.width);
    Put32(b, uint32_t(layout.height));
    Put16(b, 1);
    Put16(b, layout.bitCount);
    Put32(b, layout.compression);
    Put32(b, 0);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, uint32_t(layout.palette.size()));
    Put32(b, 0);
    // The fields after the fourth mask and the colour space tag are zero up to the declared header
    // size. The 14 counts the file header that comes before.
    if (layout.headerSize > 40) {
        for (int i = 0; i < 4; ++i) Put32(b, layout.masks[i]);
        Put32(b, 0x73524742);  // 'sRGB'
        while (b.size() < 14 + layout.headerSize) b.push_back(0);
    }
    if (masksAfterHeader)
        for (int i = 0; i < 3; ++i) Put32(b, layout.masks[i]);
    // Little-endian order stores an entry as blue, green, red and a zero byte.
    for (uint32_t color : layout.palette) Put32(b, color & 0xFFFFFF);
    // The pixel data starts here, after any masks and palette. A 40-byte header and two colours
    // give 14 + 40 + 8 = 62.
    Set32(b, 10, uint32_t(b.size()));

    for (uint32_t r = 0; r < rows; ++r) {
        // For three rows and a positive height, r = 0 picks row 2, the bottom one.
        uint32_t y = layout.height < 0 ? r : rows - 1 - r;  // file order
        const uint32_t* row = &pixels[size_t(y) * layout.width];
        // Compressed rows carry their own end marker and go straight to the output, skipping the
        // padding to four bytes below.
        if (layout.compression == 1) {
            RleRow8(b, row, layout.width);
            continue;
        }
        if (layout.compression == 2) {
            RleRow4(b, row, layout.width);
            continue;
        }
        Bytes line;
        if (layout.bitCount <= 8) {
            // Indices are packed from the high bits down, so 4-bit indices 1 and 2 share the byte
            // 0x12. The depth must divide 8, because a byte is emitted at exactly 8 bits, and each
            // index must fit its depth.
            uint32_t acc = 0, bits = 0;
            for (uint32_t x = 0; x < layout.width; ++x) {
                acc = (acc << layout.bitCount) | row[x];
                bits += layout.bitCount;
                if (bits == 8) {
                    line.push_back(uint8_t(acc));
                    acc = bits = 0;
                }
            }
            // A partly filled last byte is shifted up to start at the high bit: 1-bit pixels 1 0 1
            // give 0xA0.
            if (bits) line.push_back(uint8_t(acc << (8 - bits)));
        } else {
            for (uint32_t x = 0; x < layout.width; ++x) {
                uint32_t p = row[x];
                if (layout.bitCount == 24) {
                    line.insert(line.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)});
                } else if (layout.bitCount == 16) {
                    // The default 16-bit layout when no masks are given; its zero alpha mask makes
                    // PackMasked leave bit 15 clear.
                    static const uint32_t RGB555[4] = {0x7C00, 0x03E0, 0x001F, 0};
                    Put16(line, PackMasked(p, layout.compression == 3 ? layout.masks : RGB555));
                } else if (layout.compression == 3) {
                    Put32(line, PackMasked(p, layout.masks));
                } else {
                    Put32(line, p & 0x00FFFFFF);  // BI_RGB: the fourth byte is unused (zero)
                }
            }
        }
        while (line.size() % 4) line.push_back(0);
        b.insert(b.end(), line.begin(), line.end());
    }
    // The pair 0 1 marks the end of a compressed bitmap, after the last row's own marker.
    if (layout.compression == 1 || layout.compression == 2) b.insert(b.end(), {0, 1});
    Set32(b, 2, uint32_t(b.size()));
    return b;
}

// Writes true-colour data as type 2, or type 10 when run-length encoded. Alpha is stored only at
// 32 bits; any other depth gets three bytes per pixel.
Bytes WriteTga(uint32_t width, uint32_t height, uint32_t bits, bool rle, const std::vector<uint32_t>& argb) {
    Bytes b = {0, 0, uint8_t(rle ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(b, width);
    Put16(b, height);
    b.push_back(uint8_t(bits));
    b.push_back(uint8_t(bits == 32 ? 8 : 0));  // alpha bits, origin bottom-left
    auto pixel = [&](uint32_t p) {
        b.insert(b.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)});
        if (bits == 32) b.push_back(uint8_t(p >> 24));
    };
    for (uint32_t r = 0; r < height; ++r) {
        // The origin is at the bottom left, so the last row of the input is written first.
        const uint32_t* row = &argb[size_t(height - 1 - r) * width];
        for (uint32_t x = 0; x < width;) {
            if (!rle) {
                pixel(row[x++]);
                continue;
            }
            // Runs stop at the end of the row and at 128, the most that seven bits holding run - 1
            // can express. Three equal pixels give the packet byte 0x82. A lone pixel is written
            // as a run of one, so literal packets don't occur.
            uint32_t run = 1;
            while (x + run < width && run < 128 && row[x + run] == row[x]) ++run;
            b.push_back(uint8_t(0x80 | (run - 1)));
            pixel(row[x]);
            x += run;
        }
    }
    return b;
}

// Kind '5' is binary grey and takes the red channel as its value, '6' is binary RGB, and any other
// kind writes decimal text as P3 expects. The header includes a comment line, which a reader has
// to skip. Alpha is dropped.
Bytes WritePnm(char kind, uint32_t width, uint32_t height, const std::vector<uint32_t>& argb) {
    std::string header = "P" + std::string(1, kind) + "\n# fixture\n" + std::to_string(width) + " " +
                         std::to_string(height) + "\n255\n";
    Bytes b(header.begin(), header.end());
    for (uint32_t p : argb) {
        uint8_t r = uint8_t(p >> 16), g = uint8_t(p >> 8), bl = uint8_t(p);
        if (kind == '5') {
            b.push_back(r);
        } else if (kind == '6') {
            b.insert(b.end(), {r, g, bl});
        } else {
            std::string text = std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(bl) + "\n";
            b.insert(b.end(), text.begin(), text.end());
        }
    }
    return b;
}

// With grey set, the red channel is the grey value and the alpha argument has no effect.
Bytes WritePng(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb, bool alpha, bool grey) {
    // Written with libpng directly, so the colour type is exactly the one asked for.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = grey ? PNG_FORMAT_GRAY : alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    uint32_t channels = grey ? 1 : alpha ? 4 : 3;
    Bytes raw;
    for (uint32_t p : argb) {
        if (grey) {
            raw.push_back(uint8_t(p >> 16));
            continue;
        }
        raw.insert(raw.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
        if (alpha) raw.push_back(uint8_t(p >> 24));
    }
    // libpng is called twice with the same input: a null destination returns the size needed, then
    // the second call fills a buffer of that size. Rows are packed without padding, so the stride
    // is width * channels.
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, raw.data(), png_int_32(width * channels), nullptr))
        throw std::runtime_error("png size");
    Bytes out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, raw.data(), png_int_32(width * channels), nullptr))
        throw std::runtime_error("png write");
    // The second call updates size to the bytes really written.
    out.resize(size);
    return out;
}

// Rows are copied one by one because the surface's pitch may exceed width * 4. JPEG is lossy and
// has no alpha, so a decoded image matches the input only approximately.
Bytes WriteJpeg(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, int(width), int(height), 32, SDL_PIXELFORMAT_ARGB8888);
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch, &argb[size_t(y) * width], width * 4);
    return SurfaceToBytes(surface, true);
}

// Replaces a file of the same name, so tests in one process need distinct names if both files must
// survive. Empty input still creates an empty file.
std::string SaveTemp(const std::string& name, const Bytes& bytes) {
    std::string path = ProcessTempDir() + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

}  // namespace fixtures
