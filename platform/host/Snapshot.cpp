// PNG snapshots of window contents with libpng.
#include "host/Snapshot.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace host {

bool WritePng(const std::string& path, int width, int height, int pitchBytes, const uint32_t* bgra, std::string& error) {
    // The pitch is in bytes and may exceed width * 4, but a smaller one would make rows overlap.
    if (width <= 0 || height <= 0 || !bgra || pitchBytes < width * 4) {
        error = "no pixels to write";
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = std::string("cannot open for writing: ") + std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        // libpng accepts a null png or info here, so one call covers both failures.
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        error = "out of memory";
        return false;
    }
    // The row buffer is built before setjmp, so a jump back cannot skip its construction and every
    // later return frees it.
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    // libpng reports errors by jumping back here with a nonzero result, so this must come before
    // the writing calls below.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        error = "libpng failed while writing";
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const auto* base = reinterpret_cast<const uint8_t*>(bgra);
    for (int y = 0; y < height; ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(base + static_cast<size_t>(y) * pitchBytes);
        for (int x = 0; x < width; ++x) {
            // PNG wants red first: 0x00102030 is stored as 10, 20, 30 in hex, and the top byte is
            // dropped.
            row[x * 3 + 0] = static_cast<png_byte>(src[x] >> 16);
            row[x * 3 + 1] = static_cast<png_byte>(src[x] >> 8);
            row[x * 3 + 2] = static_cast<png_byte>(src[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered data, so a write error such as a full disk may show up only now.
    bool ok = std::fclose(f) == 0;
    if (!ok) error = "cannot finish the file";
    return ok;
}

}  // namespace host
