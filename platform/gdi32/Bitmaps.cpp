// Bitmaps: DIB sections, monochrome and 32-bit bitmaps, and the transfers between a
// bitmap and a device-independent pixel block (GetDIBits, SetDIBits).
#include <cstdlib>
#include <cstring>

#include "DeviceContext.h"
#include "GdiObjects.h"

namespace gdi32 {

namespace {

constexpr int64_t BITMAP_MAX_SIDE = 65536;
constexpr int64_t BITMAP_MAX_BYTES = int64_t{1} << 30;
constexpr DWORD BITMAP_MAX_HEADER_BYTES = 124;  // the largest (version 5) header

// Rows of 1-bit bitmaps are WORD-aligned; rows of DIBs DWORD-aligned.
int64_t BitmapRowBytes(int64_t width, int bitsPixel) { return (width * bitsPixel + 15) / 16 * 2; }
int64_t DibRowBytes(int64_t width, int bitsPixel) { return (width * bitsPixel + 31) / 32 * 4; }

// A new zero-filled bitmap, or null when the size is out of range or memory runs out.
std::unique_ptr<Bitmap> NewBitmap(int width, int height, int bitsPixel, int64_t rowBytes) {
    if (width <= 0 || height <= 0 || width > BITMAP_MAX_SIDE || height > BITMAP_MAX_SIDE) return nullptr;
    const int64_t bytes = rowBytes * height;
    if (bytes > BITMAP_MAX_BYTES) return nullptr;
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->bits = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(bytes), 1));
    if (!bitmap->bits) return nullptr;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bitsPixel = bitsPixel;
    bitmap->widthBytes = static_cast<int>(rowBytes);
    return bitmap;
}

// The colour table (or the BI_BITFIELDS masks) follows the header, whatever its size.
const RGBQUAD* ColorTable(const BITMAPINFO* info) {
    return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(info) + info->bmiHeader.biSize);
}
RGBQUAD* ColorTable(BITMAPINFO* info) {
    return reinterpret_cast<RGBQUAD*>(reinterpret_cast<uint8_t*>(info) + info->bmiHeader.biSize);
}

// How a caller's device-independent pixel block is laid out.
struct DibLayout {
    int width = 0;
    int height = 0;  // rows
    bool topDown = false;
    int bitsPixel = 0;
    int64_t rowBytes = 0;
};

// Checks a BITMAPINFO that describes pixels to transfer: 1, 24 or 32 bits, BI_RGB (or
// BI_BITFIELDS with the standard 32-bit masks), colours given as RGB values.
bool ReadLayout(const BITMAPINFO* info, UINT usage, DibLayout& out) {
    if (!info || usage != DIB_RGB_COLORS) return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > BITMAP_MAX_HEADER_BYTES || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1) return false;
    if (h.biBitCount != 1 && h.biBitCount != 24 && h.biBitCount != 32) return false;
    if (h.biCompression == BI_BITFIELDS) {
        const DWORD* masks = reinterpret_cast<const DWORD*>(ColorTable(info));
        if (h.biBitCount != 32 || masks[0] != 0xFF0000 || masks[1] != 0xFF00 || masks[2] != 0xFF) return false;
    } else if (h.biCompression != BI_RGB) {
        return false;
    }
    const int64_t height = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
    if (h.biWidth > BITMAP_MAX_SIDE || height > BITMAP_MAX_SIDE) return false;
    out.width = h.biWidth;
    out.height = static_cast<int>(height);
    out.topDown = h.biHeight < 0;
    out.bitsPixel = h.biBitCount;
    out.rowBytes = DibRowBytes(out.width, out.bitsPixel);
    return true;
}

uint32_t ReadDibPixel(const uint8_t* row, int x, int bitsPixel, const RGBQUAD* colors) {
    switch (bitsPixel) {
    case 1: {
        const RGBQUAD& c = colors[(row[x >> 3] >> (7 - (x & 7))) & 1];
        return (uint32_t{c.rgbRed} << 16) | (uint32_t{c.rgbGreen} << 8) | c.rgbBlue;
    }
    case 24: {
        const uint8_t* p = row + x * 3;
        return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }
    default: {
        uint32_t v;
        std::memcpy(&v, row + x * 4, 4);
        return v;
    }
    }
}

void WriteDibPixel(uint8_t* row, int x, int bitsPixel, uint32_t v) {
    switch (bitsPixel) {
    case 1: {
        const uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
        if (IsNearerWhite(ColorOf(v)))
            row[x >> 3] |= bit;
        else
            row[x >> 3] &= static_cast<uint8_t>(~bit);
        break;
    }
    case 24:
        row[x * 3] = static_cast<uint8_t>(v);
        row[x * 3 + 1] = static_cast<uint8_t>(v >> 8);
        row[x * 3 + 2] = static_cast<uint8_t>(v >> 16);
        break;
    default: std::memcpy(row + x * 4, &v, 4); break;
    }
}

// Reads one bitmap pixel: 32-bit pixels as stored, monochrome ones as black or white.
uint32_t ReadBitmapPixel(const Bitmap& b, int x, int y) {
    const uint8_t* row = b.Row(y);
    if (b.bitsPixel == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1 ? 0x00FFFFFFu : 0u;
    uint32_t v;
    std::memcpy(&v, row + x * 4, 4);
    return v;
}

void WriteBitmapPixel(const Bitmap& b, int x, int y, uint32_t v) {
    uint8_t* row = b.Row(y);
    if (b.bitsPixel == 1) {
        WriteDibPixel(row, x, 1, v);
        return;
    }
    std::memcpy(row + x * 4, &v, 4);
}

// The bitmap row (from the top) that scan line i of a transfer starting at startScan meets;
// -1 when it falls outside the DIB or the bitmap.
int BitmapRowOf(const DibLayout& dib, const Bitmap& b, int64_t scan) {
    if (scan >= dib.height) return -1;
    const int64_t fromTop = dib.topDown ? scan : dib.height - 1 - scan;
    return fromTop < b.height ? static_cast<int>(fromTop) : -1;
}

// How many of the scan lines asked for lie inside the DIB.
int64_t ScanLimit(const DibLayout& dib, UINT startScan, UINT scanLines) {
    const int64_t available = dib.height - int64_t{startScan};
    return available <= 0 ? 0 : (scanLines < available ? scanLines : available);
}

}  // namespace

}  // namespace gdi32

using namespace gdi32;

extern "C" {

HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                DWORD offset) {
    if (bits) *bits = nullptr;
    (void)offset;
    if (hdc && !FindDC(hdc)) return nullptr;
    if (section) return nullptr;  // file-mapping sections are not supported
    DibLayout layout;
    if (!ReadLayout(info, usage, layout) || layout.bitsPixel != 32) return nullptr;
    auto bitmap = NewBitmap(layout.width, layout.height, 32, layout.rowBytes);
    if (!bitmap) return nullptr;
    bitmap->bottomUp = !layout.topDown;
    bitmap->dibSection = true;
    bitmap->header = info->bmiHeader;
    bitmap->header.biSize = sizeof(BITMAPINFOHEADER);
    if (bits) *bits = bitmap->bits;
    return static_cast<HBITMAP>(Register(std::move(bitmap)));
}

HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (width < 0 || height < 0 || planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32)) return nullptr;
    if (width == 0 || height == 0) return static_cast<HBITMAP>(DefaultBitmap()->handle);
    const int bpp = static_cast<int>(bitsPerPixel);
    auto bitmap = NewBitmap(width, height, bpp, BitmapRowBytes(width, bpp));
    if (!bitmap) return nullptr;
    if (bits) std::memcpy(bitmap->bits, bits, static_cast<size_t>(bitmap->widthBytes) * bitmap->height);
    return static_cast<HBITMAP>(Register(std::move(bitmap)));
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int width, int height) {
    DeviceContext* dc = FindDC(hdc);
    if (!dc || width < 0 || height < 0) return nullptr;
    if (width == 0 || height == 0) return static_cast<HBITMAP>(DefaultBitmap()->handle);
    // A memory DC makes bitmaps like the one it has selected: monochrome at first.
    const int bpp = dc->memory && dc->bitmap && dc->bitmap->bitsPixel == 1 ? 1 : 32;
    auto bitmap = NewBitmap(width, height, bpp, BitmapRowBytes(width, bpp));
    return bitmap ? static_cast<HBITMAP>(Register(std::move(bitmap))) : nullptr;
}

int WINAPI GetDIBits(HDC hdc, HBITMAP handle, UINT startScan, UINT scanLines, LPVOID bits, LPBITMAPINFO info,
                     UINT usage) {
    Bitmap* bitmap = FindBitmap(handle);
    if (!FindDC(hdc) || !bitmap || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (!bits) {
        // Describe the bitmap, or the size its pixels take in the format asked for.
        if (h.biBitCount == 0) {
            h.biWidth = bitmap->width;
            h.biHeight = bitmap->height;
            h.biPlanes = 1;
            h.biBitCount = static_cast<WORD>(bitmap->bitsPixel);
            h.biCompression = BI_RGB;
            h.biXPelsPerMeter = h.biYPelsPerMeter = 0;
            h.biClrUsed = h.biClrImportant = 0;
        }
        const int64_t width = h.biWidth > 0 ? h.biWidth : bitmap->width;
        const int64_t rows = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
        h.biSizeImage = static_cast<DWORD>(DibRowBytes(width, h.biBitCount) * rows);
        return bitmap->height;
    }
    DibLayout dib;
    if (!ReadLayout(info, usage, dib)) return 0;
    if (dib.bitsPixel == 1) {
        RGBQUAD* colors = ColorTable(info);
        colors[0] = RGBQUAD{0, 0, 0, 0};
        colors[1] = RGBQUAD{255, 255, 255, 0};
    }
    const int columns = dib.width < bitmap->width ? dib.width : bitmap->width;
    int copied = 0;
    const int64_t lines = ScanLimit(dib, startScan, scanLines);
    for (int64_t i = 0; i < lines; ++i) {
        const int y = BitmapRowOf(dib, *bitmap, int64_t{startScan} + i);
        if (y < 0) continue;
        uint8_t* row = static_cast<uint8_t*>(bits) + i * dib.rowBytes;
        for (int x = 0; x < columns; ++x) {
            uint32_t v = ReadBitmapPixel(*bitmap, x, y);
            if (dib.bitsPixel != 32) v &= 0x00FFFFFFu;
            WriteDibPixel(row, x, dib.bitsPixel, v);
        }
        ++copied;
    }
    return copied;
}

int WINAPI SetDIBits(HDC hdc, HBITMAP handle, UINT startScan, UINT scanLines, const void* bits,
                     const BITMAPINFO* info, UINT usage) {
    (void)hdc;  // only used for palette colours, which are not supported
    Bitmap* bitmap = FindBitmap(handle);
    DibLayout dib;
    if (!bitmap || bitmap->stock || !bits || !ReadLayout(info, usage, dib)) return 0;
    const RGBQUAD* colors = ColorTable(info);
    const int columns = dib.width < bitmap->width ? dib.width : bitmap->width;
    int copied = 0;
    const int64_t lines = ScanLimit(dib, startScan, scanLines);
    for (int64_t i = 0; i < lines; ++i) {
        const int y = BitmapRowOf(dib, *bitmap, int64_t{startScan} + i);
        if (y < 0) continue;
        const uint8_t* row = static_cast<const uint8_t*>(bits) + i * dib.rowBytes;
        for (int x = 0; x < columns; ++x) WriteBitmapPixel(*bitmap, x, y, ReadDibPixel(row, x, dib.bitsPixel, colors));
        ++copied;
    }
    return copied;
}

}  // extern "C"
