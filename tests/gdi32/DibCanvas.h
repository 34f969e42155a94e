// A memory DC with a 32-bit DIB section selected, for tests that read what GDI drew.
#pragma once

#include <windows.h>

#include <cstdint>

struct DibCanvas {
    DibCanvas(int w, int h, bool topDown = true) : width(w), height(h), topDown(topDown) {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = topDown ? -h : h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t*>(p);
        previous = SelectObject(dc, bitmap);
    }
    ~DibCanvas() {
        if (font) SelectObject(dc, previousFont);
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        if (font) DeleteObject(font);
        DeleteDC(dc);
    }
    DibCanvas(const DibCanvas&) = delete;
    DibCanvas& operator=(const DibCanvas&) = delete;

    // Takes ownership of a font and selects it.
    void Use(HFONT f) {
        if (font) {
            SelectObject(dc, previousFont);
            DeleteObject(font);
        }
        font = f;
        previousFont = SelectObject(dc, f);
    }
    // The memory word of the pixel at column x, row y counted from the top of the image.
    uint32_t At(int x, int y) const { return bits[(topDown ? y : height - 1 - y) * width + x]; }
    void Clear(uint32_t v) {
        for (int i = 0; i < width * height; ++i) bits[i] = v;
    }
    // The bounding box of pixels that differ from v; empty when none do.
    RECT InkBox(uint32_t background) const {
        RECT r{width, height, 0, 0};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (At(x, y) != background) {
                    if (x < r.left) r.left = x;
                    if (y < r.top) r.top = y;
                    if (x + 1 > r.right) r.right = x + 1;
                    if (y + 1 > r.bottom) r.bottom = y + 1;
                }
        return r;
    }

    int width, height;
    bool topDown;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    uint32_t* bits = nullptr;
    HGDIOBJ previous = nullptr;
    HFONT font = nullptr;
    HGDIOBJ previousFont = nullptr;
};

inline HFONT MakeFont(int height, int weight, DWORD quality, const char* face = "Arial", DWORD italic = FALSE) {
    return CreateFontA(height, 0, 0, 0, weight, italic, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, quality, VARIABLE_PITCH, face);
}
