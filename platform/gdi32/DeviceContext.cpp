// Device contexts: memory DCs and pixel-block DCs, object selection, attributes,
// device capabilities, viewport origin and clipping, and the pixel target they draw into.
#include "DeviceContext.h"

#include <algorithm>
#include <cmath>

#include "gdi32/Surface.h"

namespace gdi32 {

namespace {

// Size given to a memory DC created without a reference DC. It is copied into the DC at creation,
// so SetScreenSize changes only DCs made afterwards.
int screenWidth = 1280;
int screenHeight = 1024;

constexpr int LOGICAL_DPI = 96;

// Moves a selection slot from its old object to a new one, keeping the counts.
template <class T>
HGDIOBJ Reselect(T*& slot, T* object) {
    // Needs a non-null object. Reselecting the object already in the slot lowers and raises the
    // same count, leaving it unchanged. Every count added here is taken back by a later Reselect
    // on the slot or by DeleteDC.
    T* previous = slot;
    if (previous) --previous->selectCount;
    ++object->selectCount;
    slot = object;
    return previous ? previous->handle : nullptr;
}

}  // namespace

DeviceContext* FindDC(HDC handle) {
    return FindAs<DeviceContext>(static_cast<HGDIOBJ>(handle), ObjectKind::DeviceContext);
}

// Disjoint inputs give a zero-sized rectangle, not an inverted one: columns 0..10 and 20..30 give
// left 20 and right 10, and right is then raised to 20. Loops from left to right therefore run
// zero times.
RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// In a 1-bit row the leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 shifted
// right by 5. A set bit reads as white and a clear one as black. The caller must keep x and y
// inside the surface.
uint32_t PixelTarget::Get(int x, int y) const {
    const uint8_t* row = Row(y);
    if (bitsPixel == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1 ? 0xFFFFFFu : 0u;
    return reinterpret_cast<const uint32_t*>(row)[x] & 0x00FFFFFFu;
}

// On a 1-bit surface the colour is reduced to black or white and only the pixel's own bit changes,
// so its seven neighbours in the byte survive. On a 32-bit surface the top byte is written as
// zero. Bounds are the caller's duty, as in Get.
void PixelTarget::Put(int x, int y, uint32_t rgb) const {
    uint8_t* row = Row(y);
    if (bitsPixel == 1) {
        const uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
        if (IsNearerWhite(ColorOf(rgb)))
            row[x >> 3] |= bit;
        else
            row[x >> 3] &= static_cast<uint8_t>(~bit);
        return;
    }
    reinterpret_cast<uint32_t*>(row)[x] = rgb & 0x00FFFFFFu;
}

// The unchecked row writes below depend on the intersection with clip, which lies within the
// surface. Callers may therefore pass rectangles that are partly outside, empty or inverted.
void PixelTarget::Fill(RECT r, uint32_t rgb) const {
    if (!top) return;
    r = Intersect(r, clip);
    for (int y = r.top; y < r.bottom; ++y) {
        if (bitsPixel == 32) {
            uint32_t* row = reinterpret_cast<uint32_t*>(Row(y));
            std::fill(row + r.left, row + r.right, rgb & 0x00FFFFFFu);
        } else {
            for (int x = r.left; x < r.right; ++x) Put(x, y, rgb);
        }
    }
}

// Does its own clip test, so glyph edges may hang over the clip. A 1-bit surface cannot hold mixed
// colours, so coverage of 128 or more writes the pixel and less leaves it alone.
void PixelTarget::Blend(int x, int y, uint32_t rgb, unsigned coverage) const {
    if (coverage == 0 || !top || x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) return;
    if (bitsPixel == 1 || coverage >= 255) {
        if (bitsPixel == 32 || coverage >= 128) Put(x, y, rgb);
        return;
    }
    const uint32_t dst = Get(x, y);
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const unsigned d = (dst >> shift) & 0xFFu, t = (rgb >> shift) & 0xFFu;
        // Weighted mean of each channel, with 127 added to round to nearest. Old value 100, new
        // value 200 and coverage 64 give (19100 + 12800 + 127) / 255 = 125.
        out |= ((d * (255u - coverage) + t * coverage + 127u) / 255u) << shift;
    }
    Put(x, y, out);
}

// Builds a fresh snapshot on each call. Take it again after selecting another bitmap or changing a
// clip, since an older target keeps the old pointer and limits.
PixelTarget TargetOf(const DeviceContext& dc) {
    PixelTarget t;
    if (dc.memory) {
        const Bitmap* b = dc.bitmap;
        if (!b || !b->bits) return t;
        t.top = b->Row(0);
        // Row steps down the image by adding pitch, so a bottom-up bitmap, whose lower rows sit at
        // lower addresses, needs a negative one.
        t.pitch = b->bottomUp ? -static_cast<ptrdiff_t>(b->widthBytes) : b->widthBytes;
        t.width = b->width;
        t.height = b->height;
        t.bitsPixel = b->bitsPixel;
    } else {
        t.top = reinterpret_cast<uint8_t*>(dc.pixels);
        t.pitch = dc.pixelPitch;
        // Without pixels the size becomes zero, which also makes the clip empty, while deviceWidth
        // and deviceHeight still report the nominal size.
        t.width = dc.pixels ? dc.deviceWidth : 0;
        t.height = dc.pixels ? dc.deviceHeight : 0;
        t.bitsPixel = 32;
    }
    // Starts from the whole surface and can only shrink, which keeps the clip inside the pixel
    // memory whatever rectangles were set on the DC.
    t.clip = RECT{0, 0, t.width, t.height};
    if (dc.hasDeviceClip) t.clip = Intersect(t.clip, dc.deviceClip);
    if (dc.hasUserClip) t.clip = Intersect(t.clip, dc.userClip);
    return t;
}

// The stock font is only looked up, not stored in the DC or counted as selected, so dc.font stays
// null until SelectObject sets it.
Font* CurrentFont(DeviceContext& dc) {
    if (dc.font) return dc.font;
    GdiObject* stock = Stock(SYSTEM_FONT);
    return stock ? static_cast<Font*>(stock) : nullptr;
}

// The clip area of a DC in device pixels, before intersecting with its surface.
static RECT ClipArea(const DeviceContext& dc) {
    // A pixel DC uses its nominal size here even when it has no pixels, so clip queries on it
    // still give a useful box where TargetOf would give an empty one.
    RECT r{0, 0, dc.deviceWidth, dc.deviceHeight};
    if (dc.memory) r = dc.bitmap ? RECT{0, 0, dc.bitmap->width, dc.bitmap->height} : RECT{0, 0, 0, 0};
    if (dc.hasDeviceClip) r = Intersect(r, dc.deviceClip);
    if (dc.hasUserClip) r = Intersect(r, dc.userClip);
    return r;
}

// Selects the starting objects with their counts raised, matching what DeleteDC lowers. A stock
// object that cannot be had leaves its slot null, which the drawing code checks for. The font slot
// stays null on purpose, meaning the system font.
static std::unique_ptr<DeviceContext> NewDC(bool memory, int width, int height) {
    auto dc = std::make_unique<DeviceContext>();
    dc->memory = memory;
    dc->deviceWidth = width;
    dc->deviceHeight = height;
    if (memory) {
        // The default bitmap is counted but its selectedInto is not set: the DC has no handle yet.
        dc->bitmap = DefaultBitmap();
        ++dc->bitmap->selectCount;
    }
    if (GdiObject* brush = Stock(WHITE_BRUSH)) Reselect(dc->brush, static_cast<Brush*>(brush));
    if (GdiObject* pen = Stock(BLACK_PEN)) Reselect(dc->pen, static_cast<Pen*>(pen));
    return dc;
}

// The DC keeps the pointer, so the pixel memory must outlive its use. Each row needs at least four
// bytes per pixel: width 100 needs a pitch of 400 or more, and a negative pitch is refused. With
// null pixels the pitch is not checked.
HDC CreateDCForPixels(uint32_t* bgra, int width, int height, int pitchBytes) {
    if (width < 0 || height < 0) return nullptr;
    if (bgra && pitchBytes < width * 4) return nullptr;
    auto dc = NewDC(false, width, height);
    dc->pixels = bgra;
    dc->pixelPitch = pitchBytes;
    return static_cast<HDC>(Register(std::move(dc)));
}

BOOL SetDCDeviceClip(HDC handle, const RECT* rect) {
    DeviceContext* dc = FindDC(handle);
    if (!dc) return FALSE;
    dc->hasDeviceClip = rect != nullptr;
    if (rect) dc->deviceClip = *rect;
    // The user clip was computed inside the previous device clip, so keeping it would hold drawing
    // to the old area. A null rect removes both clips.
    dc->hasUserClip = false;
    return TRUE;
}

// Each dimension is checked separately, so a zero or negative value keeps the current one.
void SetScreenSize(int width, int height) {
    if (width > 0) screenWidth = width;
    if (height > 0) screenHeight = height;
}

}  // namespace gdi32

using namespace gdi32;

extern "C" {

// Only the device size is taken from the reference. The new DC starts with the default bitmap and
// default attributes, so a bitmap must be selected before drawing at a useful size. An unknown
// non-null reference fails instead of falling back to the screen size.
HDC WINAPI CreateCompatibleDC(HDC reference) {
    int width = screenWidth, height = screenHeight;
    if (reference) {
        DeviceContext* ref = FindDC(reference);
        if (!ref) return nullptr;
        width = ref->deviceWidth;
        height = ref->deviceHeight;
    }
    return static_cast<HDC>(Register(NewDC(true, width, height)));
}

BOOL WINAPI DeleteDC(HDC handle) {
    DeviceContext* dc = FindDC(handle);
    if (!dc) return FALSE;
    // The selections must be released while the record still exists, because Destroy ends its
    // life. Clearing selectedInto lets the bitmap be selected into another DC.
    if (dc->bitmap) {
        --dc->bitmap->selectCount;
        if (dc->bitmap->selectedInto == handle) dc->bitmap->selectedInto = nullptr;
    }
    if (dc->font) --dc->font->selectCount;
    if (dc->brush) --dc->brush->selectCount;
    if (dc->pen) --dc->pen->selectCount;
    Destroy(static_cast<HGDIOBJ>(handle));
    return TRUE;
}

HGDIOBJ WINAPI SelectObject(HDC handle, HGDIOBJ object) {
    DeviceContext* dc = FindDC(handle);
    GdiObject* target = Find(object);
    if (!dc || !target) return nullptr;
    switch (target->kind) {
    case ObjectKind::Bitmap: {
        Bitmap* bitmap = static_cast<Bitmap*>(target);
        if (!dc->memory) return nullptr;
        // A bitmap that is not stock can be in one DC at a time. Selecting it again into the DC
        // that already holds it is allowed.
        if (!bitmap->stock && bitmap->selectedInto && bitmap->selectedInto != handle) return nullptr;
        // Released before the slot is overwritten, while the old bitmap is still reachable. If old
        // and new are the same bitmap, the assignment after Reselect restores the mark.
        if (dc->bitmap && dc->bitmap->selectedInto == handle) dc->bitmap->selectedInto = nullptr;
        HGDIOBJ previous = Reselect(dc->bitmap, bitmap);
        if (!bitmap->stock) bitmap->selectedInto = handle;
        dc->hasUserClip = false;  // the clip region is reset to the new bitmap
        return previous;
    }
    case ObjectKind::Font: {
        // A DC that never had a font selected replaces its default, the stock system font.
        HGDIOBJ previous = Reselect(dc->font, static_cast<Font*>(target));
        // With nothing selected before, the system font's handle is returned, so the usual pattern
        // of saving the result and selecting it back works from the first call.
        if (previous) return previous;
        GdiObject* system = Stock(SYSTEM_FONT);
        return system ? system->handle : nullptr;
    }
    case ObjectKind::Brush: return Reselect(dc->brush, static_cast<Brush*>(target));
    case ObjectKind::Pen: return Reselect(dc->pen, static_cast<Pen*>(target));
    case ObjectKind::DeviceContext: return nullptr;
    }
    return nullptr;
}

// Reports what drawing would use: the font falls back to the system font, and a pixel DC has no
// bitmap to return.
HGDIOBJ WINAPI GetCurrentObject(HDC handle, UINT type) {
    DeviceContext* dc = FindDC(handle);
    if (!dc) return nullptr;
    switch (type) {
    case OBJ_BITMAP: return dc->memory && dc->bitmap ? dc->bitmap->handle : nullptr;
    case OBJ_FONT: {
        Font* font = CurrentFont(*dc);
        return font ? font->handle : nullptr;
    }
    case OBJ_BRUSH: return dc->brush ? dc->brush->handle : nullptr;
    case OBJ_PEN: return dc->pen ? dc->pen->handle : nullptr;
    default: return nullptr;
    }
}

int WINAPI GetDeviceCaps(HDC handle, int index) {
    DeviceContext* dc = FindDC(handle);
    if (!dc) return 0;
    // Converts at 96 pixels per inch, rounded to nearest: 1280 pixels give 338.67, reported as 339
    // mm.
    const auto millimetres = [](int pixels) { return static_cast<int>(std::lround(pixels * 25.4 / LOGICAL_DPI)); };
    switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZSIZE: return millimetres(dc->deviceWidth);
    case VERTSIZE: return millimetres(dc->deviceHeight);
    case HORZRES:
    case DESKTOPHORZRES: return dc->deviceWidth;
    case VERTRES:
    case DESKTOPVERTRES: return dc->deviceHeight;
    // The colour figures describe the device, so they stay the same when a monochrome bitmap is
    // selected.
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case ASPECTX:
    case ASPECTY: return 36;
    case ASPECTXY: return 51;
    case LOGPIXELSX:
    case LOGPIXELSY: return LOGICAL_DPI;
    case SIZEPALETTE:
    case NUMRESERVED: return 0;
    case COLORRES: return 24;
    case VREFRESH: return 60;
    case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT;
    default: return 0;
    }
}

int WINAPI SetMapMode(HDC handle, int mode) {
    DeviceContext* dc = FindDC(handle);
    if (!dc || mode != MM_TEXT) return 0;  // only the pixel mapping is implemented
    const int previous = dc->mapMode;
    dc->mapMode = mode;
    return previous;
}

int WINAPI GetMapMode(HDC handle) {
    DeviceContext* dc = FindDC(handle);
    return dc ? dc->mapMode : 0;
}

COLORREF WINAPI SetTextColor(HDC handle, COLORREF color) {
    DeviceContext* dc = FindDC(handle);
    if (!dc) return CLR_INVALID;
    const COLORREF previous = dc->textColor;
    // Dropping the top byte keeps a stored colour from ever equalling CLR_INVALID, which callers
    // read as failure.
    dc->textColor = color & 0x00FFFFFF;
    return previous;
}

COLORREF WINAPI GetTextColor(HDC handle) {
    DeviceContext* dc = FindDC(handle);
    return dc ? dc->textColor : CLR_INVALID;
}

COLORREF WINAPI SetBkColor(HDC handle, COLORREF color) {
    DeviceContext* dc = FindDC(handle);
    if (!dc) return CLR_INVALID;
    const COLORREF previous = dc->bkColor;
    // Besides text backgrounds, this colour steers blits between monochrome and colour surfaces,
    // in both directions.
    dc->bkColor = color & 0x00FFFFFF;
    return previous;
}

COLORREF WINAPI GetBkColor(HDC handle) {
    DeviceContext* dc = FindDC(handle);
    return dc ? dc->bkColor : CLR_INVALID;
}

int WINAPI SetBkMode(HDC handle, int mode) {
    DeviceContext* dc = FindDC(handle);
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    const int previous = dc->bkMode;
    dc->bkMode = mode;
    return previous;
}

int WINAPI GetBkMode(HDC handle) {
    DeviceContext* dc = FindDC(handle);
    return dc ? dc->bkMode : 0;
}

UINT WINAPI SetTextAlign(HDC handle, UINT align) {
    DeviceContext* dc = FindDC(handle);
    if (!dc) return GDI_ERROR;
    const UINT previous = dc->textAlign;
    // TA_CENTER and TA_BASELINE each cover a two-bit field, so the mask also keeps TA_RIGHT and
    // TA_BOTTOM. Other flags are dropped.
    dc->textAlign = align & (TA_UPDATECP | TA_CENTER | TA_BASELINE);
    return previous;
}

UINT WINAPI GetTextAlign(HDC handle) {
    DeviceContext* dc = FindDC(handle);
    return dc ? dc->textAlign : GDI_ERROR;
}

BOOL WINAPI SetViewportOrgEx(HDC handle, int x, int y, LPPOINT previous) {
    DeviceContext* dc = FindDC(handle);
    if (!dc) return FALSE;
    // Must be read before the assignment below replaces it. Clips are stored in device pixels, so
    // they stay in place when the origin moves.
    if (previous) *previous = dc->viewportOrg;
    dc->viewportOrg = POINT{x, y};
    return TRUE;
}

BOOL WINAPI GetViewportOrgEx(HDC handle, LPPOINT origin) {
    DeviceContext* dc = FindDC(handle);
    if (!dc || !origin) return FALSE;
    *origin = dc->viewportOrg;
    return TRUE;
}

int WINAPI IntersectClipRect(HDC handle, int left, int top, int right, int bottom) {
    DeviceContext* dc = FindDC(handle);
    if (!dc) return RGN_ERROR;
    // Starts from the current clip area, so repeated calls can only narrow it. With origin (10,
    // 10) on a 100 by 100 surface, the rectangle 0,0,50,50 is stored as 10,10,60,60.
    const RECT narrowed = Intersect(ClipArea(*dc), ToDevice(*dc, RECT{left, top, right, bottom}));
    dc->userClip = narrowed;
    // Set even for an empty result, so that an empty clip blocks all drawing instead of counting
    // as no clip.
    dc->hasUserClip = true;
    return IsEmpty(narrowed) ? NULLREGION : SIMPLEREGION;
}

int WINAPI GetClipBox(HDC handle, LPRECT rect) {
    DeviceContext* dc = FindDC(handle);
    if (!dc || !rect) return RGN_ERROR;
    // The area is in device pixels and the caller expects logical ones, so the origin is
    // subtracted: a stored 10,10,60,60 with origin (10, 10) is returned as 0,0,50,50. The return
    // value tells whether the box is empty.
    const RECT r = ClipArea(*dc);
    *rect = RECT{r.left - dc->viewportOrg.x, r.top - dc->viewportOrg.y, r.right - dc->viewportOrg.x,
                 r.bottom - dc->viewportOrg.y};
    return IsEmpty(r) ? NULLREGION : SIMPLEREGION;
}

BOOL WINAPI GdiFlush(void) { return TRUE; }

}  // extern "C"
