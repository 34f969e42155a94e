// The device context record: what it draws into, its selected objects and its attributes,
// and the pixel target that drawing code derives from it.
#pragma once

#include "GdiObjects.h"

namespace gdi32 {

struct DeviceContext : GdiObject {
    DeviceContext() : GdiObject(ObjectKind::DeviceContext) {}
    bool memory = false;  // a memory DC draws into its selected bitmap

    // Pixel DCs: the caller's pixels (may be null: nothing is drawn).
    uint32_t* pixels = nullptr;
    int pixelPitch = 0;  // bytes

    int deviceWidth = 0;  // HORZRES, VERTRES
    int deviceHeight = 0;

    Bitmap* bitmap = nullptr;  // memory DCs
    Font* font = nullptr;      // null: the stock system font
    Brush* brush = nullptr;
    Pen* pen = nullptr;

    COLORREF textColor = 0x000000;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    UINT textAlign = TA_LEFT | TA_TOP;
    int mapMode = MM_TEXT;
    POINT viewportOrg{0, 0};
    POINT currentPosition{0, 0};  // logical

    bool hasDeviceClip = false;
    RECT deviceClip{};  // device pixels
    bool hasUserClip = false;
    RECT userClip{};  // device pixels, narrowed by IntersectClipRect
};

DeviceContext* FindDC(HDC handle);

// Where and how a DC draws, with the clip it allows, all in device pixels.
struct PixelTarget {
    uint8_t* top = nullptr;  // first byte of the top row; null: nothing to draw into
    ptrdiff_t pitch = 0;     // bytes from one row to the next one down (negative for bottom-up)
    int width = 0;
    int height = 0;
    int bitsPixel = 32;      // 1 or 32
    RECT clip{};             // always inside 0..width, 0..height

    bool CanDraw() const { return top && clip.left < clip.right && clip.top < clip.bottom; }
    uint8_t* Row(int y) const { return top + pitch * y; }

    // Reads and writes one pixel as 0x00RRGGBB; no clipping.
    uint32_t Get(int x, int y) const;
    void Put(int x, int y, uint32_t rgb) const;
    // Writes 0x00RRGGBB into a rectangle, clipped.
    void Fill(RECT r, uint32_t rgb) const;
    // Blends a colour by coverage 0..255 into one pixel inside the clip.
    void Blend(int x, int y, uint32_t rgb, unsigned coverage) const;
};

PixelTarget TargetOf(const DeviceContext& dc);

// The DC's font, or the stock system font; null when no font can be made.
Font* CurrentFont(DeviceContext& dc);

// Logical to device coordinates (MM_TEXT: a translation by the viewport origin).
inline POINT ToDevice(const DeviceContext& dc, int x, int y) {
    return POINT{x + dc.viewportOrg.x, y + dc.viewportOrg.y};
}
inline RECT ToDevice(const DeviceContext& dc, const RECT& r) {
    return RECT{r.left + dc.viewportOrg.x, r.top + dc.viewportOrg.y, r.right + dc.viewportOrg.x,
                r.bottom + dc.viewportOrg.y};
}

RECT Intersect(const RECT& a, const RECT& b);
bool IsEmpty(const RECT& r);

}  // namespace gdi32
