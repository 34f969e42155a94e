// Header parsers for the image containers the loader accepts; see ImageProbe.h.
#include "texture/ImageProbe.h"

#include <cstring>

namespace d3dx {
namespace {

// Identifies an image container and validates its header against the bytes present, without
// decoding pixels. ProbeImage, at the end, chooses one parser by the leading bytes. Each parser
// reads its fields with these endian helpers, applies the shared size limits, checks that pixel
// data could be there, and only then fills in the probe. The helpers do no bounds checks, so a
// parser must compare against size before it calls them.
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// Each byte is widened to unsigned before its shift, since a top byte of 0x80 or more shifted by
// 24 would not fit in an int.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
uint16_t Be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]); }

// Both limits apply: 16384 x 1024 is exactly 16 Mi pixels and passes, while 16384 x 16384 fails on
// the product. The 64-bit parameters keep that product from wrapping.
bool SizeIsSane(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width <= IMAGE_MAX_DIMENSION && height <= IMAGE_MAX_DIMENSION &&
           width * height <= IMAGE_MAX_PIXELS;
}

// ---- BMP -------------------------------------------------------------------------------

constexpr uint32_t BMP_RGB = 0, BMP_RLE8 = 1, BMP_RLE4 = 2, BMP_BITFIELDS = 3, BMP_ALPHABITFIELDS = 6;

// Names the 16-bit layout that the colour masks describe. Masks that match no known layout are
// reported as a 5-5-5 format, with the alpha variant chosen by whether an alpha mask exists.
D3DFORMAT Bmp16Format(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    if (r == 0xF800 && g == 0x07E0 && b == 0x001F) return D3DFMT_R5G6B5;
    if (r == 0x7C00 && g == 0x03E0 && b == 0x001F) return a == 0x8000 ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5;
    if (r == 0x0F00 && g == 0x00F0 && b == 0x000F) return a == 0xF000 ? D3DFMT_A4R4G4B4 : D3DFMT_X4R4G4B4;
    return a ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5;
}

bool ProbeBmp(const uint8_t* d, size_t size, ImageProbe& probe) {
    // 14 bytes of file header plus the smallest info header, which covers the reads up to the
    // branch on headerSize.
    if (size < 14 + 12) return false;
    uint32_t offBits = Le32(d + 10);
    uint32_t headerSize = Le32(d + 14);
    int64_t width, height;
    uint32_t bitCount, compression = BMP_RGB, colorsUsed = 0;
    uint32_t rMask = 0, gMask = 0, bMask = 0, aMask = 0;
    size_t paletteEntrySize = 4;
    // This header has unsigned 16-bit dimensions and 3-byte palette entries, unlike the larger
    // headers with signed 32-bit dimensions and 4-byte entries.
    if (headerSize == 12) {  // OS/2 core header
        width = Le16(d + 18);
        height = Le16(d + 20);
        bitCount = Le16(d + 24);
        paletteEntrySize = 3;
    } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 64 ||
               headerSize == 108 || headerSize == 124) {
        if (size < 14 + size_t(headerSize)) return false;
        width = int32_t(Le32(d + 18));
        height = int32_t(Le32(d + 22));
        bitCount = Le16(d + 28);
        compression = Le32(d + 30);
        colorsUsed = Le32(d + 46);
        if (compression == BMP_BITFIELDS || compression == BMP_ALPHABITFIELDS) {
            // Masks follow a 40-byte header, or sit inside a larger one.
            bool alphaMaskPresent = headerSize >= 56 || compression == BMP_ALPHABITFIELDS;
            // Offset 54 is the end of a 40-byte header, so there the masks lie beyond what the
            // header size check covered.
            if (size < 54 + (alphaMaskPresent ? 16u : 12u)) return false;
            rMask = Le32(d + 54);
            gMask = Le32(d + 58);
            bMask = Le32(d + 62);
            if (alphaMaskPresent) aMask = Le32(d + 66);
        }
    } else {
        return false;
    }
    if (headerSize == 64 && compression > BMP_RLE4) return false;  // OS/2 2.x: Huffman and RLE24 schemes
    bool rle = compression == BMP_RLE8 || compression == BMP_RLE4;
    switch (compression) {
    case BMP_RGB: break;
    case BMP_RLE8: if (bitCount != 8) return false; break;
    case BMP_RLE4: if (bitCount != 4) return false; break;
    case BMP_BITFIELDS:
    case BMP_ALPHABITFIELDS: if (bitCount != 16 && bitCount != 32) return false; break;
    default: return false;  // embedded JPEG/PNG and unknown schemes
    }
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return false;
    if (height < 0 && rle) return false;  // compressed bitmaps are always bottom-up
    // A negative height marks a top-down bitmap. Negating in 64 bits keeps even -2147483648
    // representable.
    int64_t rows = height < 0 ? -height : height;
    // A negative width is passed as 0, which the size check refuses, so the casts to unsigned
    // further down hold.
    if (!SizeIsSane(uint64_t(width > 0 ? width : 0), uint64_t(rows))) return false;
    if (offBits >= size) return false;

    if (bitCount <= 8) {
        // A count of 0 stands for the full palette, so 4 bits per pixel means 16 entries.
        uint64_t colors = colorsUsed ? colorsUsed : (1u << bitCount);
        if (colors > 256) return false;
        // With a 40-byte header and 256 entries of 4 bytes, the file must have at least 14 + 40 +
        // 1024 = 1078 bytes.
        if (14 + uint64_t(headerSize) + colors * paletteEntrySize > size) return false;
    }
    uint64_t available = size - offBits;
    if (rle) {
        // Each pair of bytes codes at most 255 pixels (or a delta); a file must carry at
        // least its end-of-bitmap marker.
        if (available < 2) return false;
    } else {
        // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words,
        // so 12 bytes.
        uint64_t stride = ((uint64_t(width) * bitCount + 31) / 32) * 4;
        if (stride * uint64_t(rows) > available) return false;
    }

    probe.fileFormat = D3DXIFF_BMP;
    probe.width = uint32_t(width);
    probe.height = uint32_t(rows);
    probe.isGrey = false;
    probe.hasAlpha = false;
    switch (bitCount) {
    case 1:
    case 4:
    case 8: probe.pixelFormat = D3DFMT_P8; break;
    case 16:
        // Uncompressed 16-bit bitmaps are 5-5-5 by definition; masks count only with the bitfield
        // schemes.
        probe.pixelFormat = compression == BMP_RGB ? D3DFMT_X1R5G5B5 : Bmp16Format(rMask, gMask, bMask, aMask);
        probe.hasAlpha = compression != BMP_RGB && aMask != 0;
        break;
    case 24: probe.pixelFormat = D3DFMT_R8G8B8; break;
    default:
        // Without a mask the fourth byte of a 32-bit pixel is padding, so it isn't reported as
        // alpha.
        probe.hasAlpha = compression != BMP_RGB && aMask != 0;
        probe.pixelFormat = probe.hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
        break;
    }
    return true;
}

// ---- PNG -------------------------------------------------------------------------------

bool ProbePng(const uint8_t* d, size_t size, ImageProbe& probe) {
    // The 8-byte signature and a complete IHDR chunk: 4 length, 4 type, 13 data and 4 checksum
    // bytes. IHDR must be the first chunk.
    if (size < 8 + 25 || std::memcmp(d + 12, "IHDR", 4) != 0 || Be32(d + 8) != 13) return false;
    uint32_t width = Be32(d + 16), height = Be32(d + 20);
    uint8_t depth = d[24], colorType = d[25];
    // Compression and filter methods have only the value 0, and interlace is 0 or 1.
    if (!SizeIsSane(width, height) || d[26] != 0 || d[27] != 0 || d[28] > 1) return false;
    bool depthOk;
    switch (colorType) {
    case 0: depthOk = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16; break;
    case 3: depthOk = depth == 1 || depth == 2 || depth == 4 || depth == 8; break;
    case 2:
    case 4:
    case 6: depthOk = depth == 8 || depth == 16; break;
    default: return false;
    }
    if (!depthOk) return false;

    // Transparency may come from a tRNS chunk before the image data.
    bool transparency = false;
    bool sawData = false;
    // Chunks start at 33, behind IHDR. The loop condition guarantees that the length and type can
    // be read.
    for (size_t pos = 33; pos + 8 <= size;) {
        uint32_t length = Be32(d + pos);
        const uint8_t* type = d + pos + 4;
        if (std::memcmp(type, "tRNS", 4) == 0) transparency = true;
        if (std::memcmp(type, "IDAT", 4) == 0) {
            sawData = true;
            break;
        }
        // Written as a subtraction so that a huge length can't wrap a sum. The loop condition
        // keeps the right side from going below zero.
        if (length > size - pos - 8) break;
        // The 12 covers the length, type and checksum fields, which the chunk length leaves out.
        pos += 12 + size_t(length);
    }
    if (!sawData) return false;

    probe.fileFormat = D3DXIFF_PNG;
    probe.width = width;
    probe.height = height;
    probe.hasAlpha = colorType == 4 || colorType == 6 || transparency;
    probe.isGrey = colorType == 0 || colorType == 4;
    // The reported format is the nearest D3D one: grey of 1, 2 or 4 bits becomes L8, and 16-bit
    // RGB becomes A16B16G16R16 although hasAlpha may be false. Callers should test hasAlpha, not
    // the format.
    switch (colorType) {
    case 0: probe.pixelFormat = depth == 16 ? D3DFMT_L16 : D3DFMT_L8; break;
    case 2: probe.pixelFormat = depth == 16 ? D3DFMT_A16B16G16R16 : D3DFMT_R8G8B8; break;
    case 3: probe.pixelFormat = D3DFMT_P8; break;
    case 4: probe.pixelFormat = D3DFMT_A8L8; break;
    default: probe.pixelFormat = depth == 16 ? D3DFMT_A16B16G16R16 : D3DFMT_A8R8G8B8; break;
    }
    return true;
}

// ---- JPEG ------------------------------------------------------------------------------

bool ProbeJpeg(const uint8_t* d, size_t size, ImageProbe& probe) {
    // Skips the two-byte start-of-image marker that ProbeImage has matched.
    size_t pos = 2;
    while (true) {
        while (pos < size && d[pos] == 0xFF && pos + 1 < size && d[pos + 1] == 0xFF) ++pos;  // fill bytes
        if (pos + 4 > size || d[pos] != 0xFF) return false;
        uint8_t marker = d[pos + 1];
        // These markers stand alone, with no length field to read or skip.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return false;  // end or scan before any frame header
        uint16_t length = Be16(d + pos + 2);
        // The length includes its own two bytes, so less than 2 is malformed. With this check each
        // step moves forward and the loop ends.
        if (length < 2 || pos + 2 + length > size) return false;
        // C4, C8 and CC lie inside the frame marker range but don't start a frame.
        bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Eight bytes reach through length, precision, height, width and component count, the
            // last at pos + 9.
            if (length < 8) return false;
            uint16_t height = Be16(d + pos + 5), width = Be16(d + pos + 7);
            uint8_t components = d[pos + 9];
            if (!SizeIsSane(width, height) || (components != 1 && components != 3 && components != 4)) return false;
            // A complete stream ends with an end-of-image marker after the frame; 0xFF
            // never appears unstuffed in entropy-coded data, so any FF D9 here is it.
            bool ended = false;
            for (size_t i = pos + 2 + length; i + 1 < size; ++i) {
                if (d[i] == 0xFF && d[i + 1] == 0xD9) {
                    ended = true;
                    break;
                }
            }
            if (!ended) return false;
            probe.fileFormat = D3DXIFF_JPG;
            probe.width = width;
            probe.height = height;
            probe.hasAlpha = false;
            probe.isGrey = components == 1;
            probe.pixelFormat = components == 1 ? D3DFMT_L8 : D3DFMT_X8R8G8B8;
            return true;
        }
        // The marker's two bytes are not part of the length.
        pos += 2 + length;
    }
}

// ---- PNM -------------------------------------------------------------------------------

// Reads one decimal header field, skipping whitespace and comments.
bool PnmField(const uint8_t* d, size_t size, size_t& pos, uint32_t& value) {
    // A comment stops at its line end, which the next turn skips as whitespace, so comments and
    // blanks may alternate freely.
    while (pos < size) {
        if (d[pos] == '#') {
            while (pos < size && d[pos] != '\n' && d[pos] != '\r') ++pos;
        } else if (d[pos] == ' ' || d[pos] == '\t' || d[pos] == '\n' || d[pos] == '\r' || d[pos] == '\v' ||
                   d[pos] == '\f') {
            ++pos;
        } else {
            break;
        }
    }
    if (pos >= size || d[pos] < '0' || d[pos] > '9') return false;
    uint64_t v = 0;
    while (pos < size && d[pos] >= '0' && d[pos] <= '9') {
        v = v * 10 + uint64_t(d[pos] - '0');
        // Tested after each digit, so v is at most 0xFFFFFFFF before the next multiplication and
        // can't overflow 64 bits.
        if (v > 0xFFFFFFFFu) return false;
        ++pos;
    }
    value = uint32_t(v);
    return true;
}

bool ProbePnm(const uint8_t* d, size_t size, ImageProbe& probe) {
    char kind = char(d[1]);
    size_t pos = 2;
    uint32_t width, height, maxValue = 1;
    if (!PnmField(d, size, pos, width) || !PnmField(d, size, pos, height)) return false;
    bool bitmap = kind == '1' || kind == '4';
    // Bitmaps have no maximum value field. Larger maxima than 255 need two bytes per sample, which
    // the size calculation below doesn't cover.
    if (!bitmap && (!PnmField(d, size, pos, maxValue) || maxValue == 0 || maxValue > 255)) return false;
    if (!SizeIsSane(width, height)) return false;
    if (pos >= size) return false;
    ++pos;  // the single whitespace byte that ends the header
    uint64_t available = size - pos;
    uint64_t pixels = uint64_t(width) * height;
    uint64_t channels = (kind == '3' || kind == '6') ? 3 : 1;
    uint64_t needed;
    switch (kind) {
    case '1': needed = pixels; break;                      // one digit per pixel, separators optional
    // Eight pixels share a byte and each row starts on a new one, so a width of 10 takes 2 bytes
    // per row.
    case '4': needed = uint64_t((width + 7) / 8) * height; break;
    case '2':
    // The last sample needs no separator: 2 x 1 RGB has 6 samples and at least 11 bytes.
    case '3': needed = pixels * channels * 2 - 1; break;   // a digit and a separator per sample
    default: needed = pixels * channels; break;            // P5, P6 with one byte per sample
    }
    if (available < needed) return false;
    probe.fileFormat = D3DXIFF_PPM;
    probe.width = width;
    probe.height = height;
    probe.hasAlpha = false;
    probe.isGrey = channels == 1;
    probe.pixelFormat = channels == 1 ? D3DFMT_L8 : D3DFMT_R8G8B8;
    return true;
}

// ---- TGA -------------------------------------------------------------------------------

bool ProbeTga(const uint8_t* d, size_t size, ImageProbe& probe) {
    if (size < 18) return false;
    uint8_t idLength = d[0], mapType = d[1], imageType = d[2];
    uint16_t mapLength = Le16(d + 5);
    uint8_t mapDepth = d[7];
    uint16_t width = Le16(d + 12), height = Le16(d + 14);
    uint8_t depth = d[16], descriptor = d[17];
    uint8_t alphaBits = descriptor & 0x0F;
    // Each test here also serves to recognise the format, as arbitrary data with no known
    // signature ends up in this parser.
    if (mapType > 1 || (descriptor & 0xC0) != 0) return false;
    // Types 9 to 11 are the run-length coded forms of 1 to 3.
    bool mapped = imageType == 1 || imageType == 9;
    bool truecolor = imageType == 2 || imageType == 10;
    bool grey = imageType == 3 || imageType == 11;
    if (!mapped && !truecolor && !grey) return false;
    if (mapped && (mapType != 1 || depth != 8 || mapLength == 0)) return false;
    if (truecolor && depth != 15 && depth != 16 && depth != 24 && depth != 32) return false;
    if (grey && depth != 8) return false;
    if (mapType == 1 && mapDepth != 15 && mapDepth != 16 && mapDepth != 24 && mapDepth != 32) return false;
    if (!SizeIsSane(width, height)) return false;
    // The map occupies space even when a truecolor image doesn't use it. Entries round up to whole
    // bytes, so 15 bits take 2.
    uint64_t mapBytes = mapType == 1 ? uint64_t(mapLength) * ((mapDepth + 7) / 8) : 0;
    uint64_t dataStart = 18 + uint64_t(idLength) + mapBytes;
    if (dataStart >= size) return false;
    uint64_t available = size - dataStart;
    uint64_t pixelBytes = (depth + 7) / 8;
    uint64_t pixels = uint64_t(width) * height;
    // This is only a lower bound for run-length data: 10 available bytes rule out more than 1280
    // pixels, but passing doesn't prove the stream complete.
    if (imageType >= 9) {
        // A run packet codes at most 128 pixels in 1 + pixelBytes bytes.
        if (available * 128 < pixels) return false;
    } else if (available < pixels * pixelBytes) {
        return false;
    }
    probe.fileFormat = D3DXIFF_TGA;
    probe.width = width;
    probe.height = height;
    probe.isGrey = grey;
    // For a mapped image the colours, and so the alpha, live in the palette entries, not in the
    // 8-bit indices.
    uint8_t colorDepth = mapped ? mapDepth : depth;
    // The descriptor must declare the alpha bits; a 32-bit image that declares none is treated as
    // opaque.
    probe.hasAlpha = (colorDepth == 32 && alphaBits > 0) || (colorDepth == 16 && alphaBits == 1);
    if (mapped) probe.pixelFormat = D3DFMT_P8;
    else if (grey) probe.pixelFormat = D3DFMT_L8;
    else if (depth == 24) probe.pixelFormat = D3DFMT_R8G8B8;
    else if (depth == 32) probe.pixelFormat = probe.hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    else probe.pixelFormat = probe.hasAlpha ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5;
    return true;
}

}  // namespace

bool ProbeImage(const uint8_t* data, size_t size, ImageProbe& probe) {
    // Four bytes are enough for the signature tests and the first reads of the JPEG and PNM
    // parsers; the others check their own minimum.
    if (!data || size < 4) return false;
    ImageProbe found;
    bool ok;
    // The first matching signature decides. If its parser then refuses the data, no other parser
    // is tried.
    if (data[0] == 'B' && data[1] == 'M') ok = ProbeBmp(data, size, found);
    else if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) ok = ProbePng(data, size, found);
    else if (data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) ok = ProbeJpeg(data, size, found);
    else if (data[0] == 'P' && data[1] >= '1' && data[1] <= '6') ok = ProbePnm(data, size, found);
    else if (std::memcmp(data, "DDS ", 4) == 0) ok = false;  // not decoded here
    else ok = ProbeTga(data, size, found);  // TGA has no signature: last, and strict
    // On failure the caller's probe stays untouched.
    if (ok) probe = found;
    return ok;
}

}  // namespace d3dx
