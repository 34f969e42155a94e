// Reading .ico files, with every size and offset checked against the data.
#include "IconFile.h"

namespace rc {

namespace {

// Turns an icon file held in memory into top-down 32-bit pixels and a mask for each image.
// ReadIconFile checks the directory, confines each entry to the buffer and hands that slice to
// DecodeImage, which checks the header and the total size before it touches pixels. Fail stores a
// reason and returns false, so the first error ends the read; ReadIconFile adds the image's
// number, counted from 1. After a failure the caller's vector may still hold the images decoded
// before it.
constexpr size_t ICO_MAX_IMAGES = 256;
constexpr int ICO_MAX_SIDE = 256;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

bool Fail(std::string& error, const std::string& why) {
    error = why;
    return false;
}

bool DecodeImage(const uint8_t* p, size_t size, IconImage& out, std::string& error) {
    if (size >= 8 && p[0] == 0x89 && p[1] == 'P' && p[2] == 'N' && p[3] == 'G')
        return Fail(error, "PNG-compressed icon images are not supported");
    if (size < 40) return Fail(error, "image data shorter than its header");
    uint32_t headerSize = U32(p);
    if (headerSize != 40) return Fail(error, "image header is not a BITMAPINFOHEADER");
    int32_t width = static_cast<int32_t>(U32(p + 4));
    // The stored height covers colour rows plus mask rows, so it must be even: a 32-pixel image
    // states 64.
    int32_t height2 = static_cast<int32_t>(U32(p + 8));
    uint16_t planes = U16(p + 12);
    uint16_t bits = U16(p + 14);
    uint32_t compression = U32(p + 16);
    uint32_t colorsUsed = U32(p + 32);
    if (width <= 0 || width > ICO_MAX_SIDE || height2 <= 0 || height2 % 2 || height2 / 2 > ICO_MAX_SIDE)
        return Fail(error, "image size out of range");
    if (planes != 1) return Fail(error, "image has more than one plane");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return Fail(error, "unsupported colour depth " + std::to_string(bits));
    if (compression != 0) return Fail(error, "compressed image data is not supported");
    int height = height2 / 2;
    // Zero colours used means a full palette, 16 entries at 4 bits; above 8 bits no palette is
    // expected.
    size_t paletteEntries = bits <= 8 ? (colorsUsed ? colorsUsed : (1u << bits)) : 0;
    if (paletteEntries > 256) return Fail(error, "palette larger than 256 entries");
    size_t xorStride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    size_t andStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
    // The limits on side and palette keep this sum small enough not to overflow, so the one
    // comparison below covers every later read.
    size_t need = 40 + paletteEntries * 4 + xorStride * height + andStride * height;
    if (need > size) return Fail(error, "image data shorter than its pixels and mask");
    const uint8_t* palette = p + 40;
    const uint8_t* xorBits = palette + paletteEntries * 4;
    const uint8_t* andBits = xorBits + xorStride * height;
    out.width = width;
    out.height = height;
    out.bitCount = bits;
    out.bgra.assign(static_cast<size_t>(width) * height, 0);
    out.andMask.assign(andStride * height, 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = xorBits + xorStride * (height - 1 - y);  // rows are stored bottom up
        for (int x = 0; x < width; ++x) {
            uint32_t c = 0;
            if (bits <= 8) {
                size_t bitPos = static_cast<size_t>(x) * bits;
                // The leftmost pixel is in the highest bits. At 4 bits, x = 3 gives bitPos 12:
                // byte 1, shift 0, the low nibble.
                unsigned index = (row[bitPos / 8] >> (8 - bits - bitPos % 8)) & ((1u << bits) - 1);
                // A header may declare fewer colours than the depth can index, such as 10 at 4
                // bits, so an index of 12 would read past the palette.
                if (index >= paletteEntries) return Fail(error, "pixel refers past the palette");
                const uint8_t* e = palette + index * 4;
                c = e[0] | (e[1] << 8) | (e[2] << 16);
            } else if (bits == 24) {
                const uint8_t* e = row + x * 3;
                c = e[0] | (e[1] << 8) | (e[2] << 16);
            } else {
                // Only this branch fills the top byte; the others leave alpha at 0, and
                // transparency then rests on the mask.
                c = U32(row + x * 4);
            }
            out.bgra[static_cast<size_t>(y) * width + x] = c;
        }
        // Mask rows are flipped like the colour rows, but their packed bits and padding are copied
        // unchanged.
        const uint8_t* mask = andBits + andStride * (height - 1 - y);
        std::copy(mask, mask + andStride, out.andMask.begin() + andStride * y);
    }
    return true;
}

}  // namespace

bool ReadIconFile(const uint8_t* data, size_t size, std::vector<IconImage>& images, std::string& error) {
    images.clear();
    if (!data || size < 6) return Fail(error, "file shorter than an icon directory");
    if (U16(data) != 0 || U16(data + 2) != 1) return Fail(error, "not an icon file (bad directory header)");
    size_t count = U16(data + 4);
    if (count == 0) return Fail(error, "icon file holds no images");
    if (count > ICO_MAX_IMAGES) return Fail(error, "icon file claims too many images");
    if (6 + count * 16 > size) return Fail(error, "icon directory runs past the end of the file");
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = data + 6 + i * 16;
        uint32_t bytes = U32(e + 8), offset = U32(e + 12);
        // Testing offset first keeps size - offset from wrapping, and subtracting avoids the
        // 32-bit overflow that offset + bytes could hit.
        if (offset > size || bytes > size - offset)
            return Fail(error, "image " + std::to_string(i + 1) + " lies outside the file");
        IconImage image;
        std::string why;
        if (!DecodeImage(data + offset, bytes, image, why))
            return Fail(error, "image " + std::to_string(i + 1) + ": " + why);
        // A directory side is one byte, so 0 stands for 256.
        int dirWidth = e[0] ? e[0] : 256, dirHeight = e[1] ? e[1] : 256;
        if (dirWidth != image.width || dirHeight != image.height)
            return Fail(error, "image " + std::to_string(i + 1) + ": size differs from its directory entry");
        images.push_back(std::move(image));
    }
    return true;
}

}  // namespace rc
