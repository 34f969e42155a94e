// The GDI object records (bitmaps, brushes, pens, fonts, device contexts) and the handle
// table that maps handles to them, so that unknown or stale handles are refused safely.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace gdi32 {

class FontFace;

enum class ObjectKind { Bitmap, Brush, Pen, Font, DeviceContext };

struct GdiObject {
    explicit GdiObject(ObjectKind k) : kind(k) {}
    virtual ~GdiObject() = default;
    ObjectKind kind;
    HGDIOBJ handle = nullptr;
    bool stock = false;    // never deleted
    int selectCount = 0;   // DCs that have it selected
};

// A bitmap: 1 bit per pixel (set bits are white) or 32 bits per pixel (blue in the low byte).
struct Bitmap : GdiObject {
    Bitmap() : GdiObject(ObjectKind::Bitmap) {}
    ~Bitmap() override;
    int width = 0;
    int height = 0;          // always positive
    int bitsPixel = 1;       // 1 or 32
    int widthBytes = 0;      // bytes per row in memory
    bool bottomUp = false;   // first row in memory is the bottom row (bottom-up DIB sections)
    bool dibSection = false;
    BITMAPINFOHEADER header{};  // DIB sections: the header they were made from
    uint8_t* bits = nullptr;    // owned, zero-filled at creation
    HDC selectedInto = nullptr;

    uint8_t* Row(int y) const {
        const int memoryRow = bottomUp ? height - 1 - y : y;
        return bits + static_cast<ptrdiff_t>(memoryRow) * widthBytes;
    }
};

struct Brush : GdiObject {
    Brush() : GdiObject(ObjectKind::Brush) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
};

struct Pen : GdiObject {
    Pen() : GdiObject(ObjectKind::Pen) {}
    UINT style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct Font : GdiObject {
    Font();
    ~Font() override;
    LOGFONTA logFont{};
    std::unique_ptr<FontFace> face;
};

// Registers an object and gives it a handle; the table owns it from then on.
HGDIOBJ Register(std::unique_ptr<GdiObject> object);

// The object behind a handle, or null when the handle is unknown.
GdiObject* Find(HGDIOBJ handle);

template <class T>
T* FindAs(HGDIOBJ handle, ObjectKind kind) {
    GdiObject* object = Find(handle);
    return object && object->kind == kind ? static_cast<T*>(object) : nullptr;
}

inline Bitmap* FindBitmap(HGDIOBJ h) { return FindAs<Bitmap>(h, ObjectKind::Bitmap); }
inline Brush* FindBrush(HGDIOBJ h) { return FindAs<Brush>(h, ObjectKind::Brush); }
inline Pen* FindPen(HGDIOBJ h) { return FindAs<Pen>(h, ObjectKind::Pen); }
inline Font* FindFont(HGDIOBJ h) { return FindAs<Font>(h, ObjectKind::Font); }

// Removes and destroys an object.
void Destroy(HGDIOBJ handle);

// The 1 x 1 monochrome bitmap a new memory DC starts with.
Bitmap* DefaultBitmap();

// A stock object by its GetStockObject index; null for an unknown index or a font that
// cannot be made on this machine.
GdiObject* Stock(int index);

// 0x00BBGGRR to a pixel 0x00RRGGBB, and back.
inline uint32_t PixelOf(COLORREF c) {
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
inline COLORREF ColorOf(uint32_t pixel) {
    return ((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) | ((pixel >> 16) & 0xFFu);
}

// The nearer of black and white for a colour: true for white.
inline bool IsNearerWhite(COLORREF c) {
    return (c & 0xFFu) + ((c >> 8) & 0xFFu) + ((c >> 16) & 0xFFu) > 382u;
}

}  // namespace gdi32
