// Filled and outlined shapes and pixel transfers: FillRect, Rectangle, MoveToEx/LineTo,
// SetPixel/GetPixel, and PatBlt/BitBlt/StretchBlt with ternary raster operations.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "DeviceContext.h"

namespace gdi32 {

namespace {

// A ternary raster operation on 24-bit values: bit (P*4 + S*2 + D) of code gives the
// result for each combination of pattern, source and destination bits.
uint32_t ApplyRop(uint8_t code, uint32_t d, uint32_t s, uint32_t p) {
    // Each set bit of code adds the pixels whose P, S and D bits match its index. Code 0xCC has
    // bits 2, 3, 6 and 7 set, exactly those with S = 1, so the result is the source. The final
    // mask removes the high byte that the complements fill with ones.
    uint32_t result = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (!((code >> bit) & 1)) continue;
        result |= ((bit & 4) ? p : ~p) & ((bit & 2) ? s : ~s) & ((bit & 1) ? d : ~d);
    }
    return result & 0x00FFFFFFu;
}

// Compares each result for S = 0 with its partner for S = 1, two bits higher. Any difference means
// the source matters: 0xCC gives 0x33, while 0xF0 gives 0 and needs no source.
bool RopUsesSource(uint8_t code) { return (((code >> 2) ^ code) & 0x33) != 0; }

// A missing or non-solid brush counts as zero, which is black, in the raster operation.
uint32_t BrushPixel(const DeviceContext& dc) {
    return dc.brush && dc.brush->style == BS_SOLID ? PixelOf(dc.brush->color) : 0u;
}

// Draws a square pen dot of the pen's width centred on a pixel.
void PenDot(const PixelTarget& t, int x, int y, int width, uint32_t rgb) {
    if (width <= 1) {
        // Put does not clip, so the single pixel is tested here; wider dots leave that to Fill.
        if (x >= t.clip.left && x < t.clip.right && y >= t.clip.top && y < t.clip.bottom) t.Put(x, y, rgb);
        return;
    }
    // Width 3 covers x - 1 to x + 1. An even width has no centre pixel and leans left and up:
    // width 4 covers x - 2 to x + 1.
    const int half = width / 2;
    t.Fill(RECT{x - half, y - half, x - half + width, y - half + width}, rgb);
}

// The rectangle a source and a destination span cover, as device pixels.
RECT Span(int x, int y, int w, int h) {
    // Negative extents run left or up from the start point: x = 10 with w = -4 covers 6..10.
    return RECT{std::min(x, x + w), std::min(y, y + h), std::max(x, x + w), std::max(y, y + h)};
}

// Common path of PatBlt, BitBlt and StretchBlt. It walks the clipped destination and maps each
// pixel back to a source pixel, so scaling and mirroring need no separate cases. Destination
// pixels whose source position lies outside the source surface are left as they were.
BOOL Transfer(HDC dstHandle, int x, int y, int w, int h, HDC srcHandle, int sx, int sy, int sw, int sh, DWORD rop) {
    DeviceContext* dst = FindDC(dstHandle);
    if (!dst) return FALSE;
    const uint8_t code = static_cast<uint8_t>(rop >> 16);
    DeviceContext* src = nullptr;
    // The source handle is looked up only when the operation reads it, so a pattern or constant
    // fill works with a null source.
    if (RopUsesSource(code)) {
        src = FindDC(srcHandle);
        if (!src) return FALSE;
    }
    // Also protects the divisions by w and h further down.
    if (w == 0 || h == 0) return TRUE;
    const PixelTarget to = TargetOf(*dst);
    if (!to.CanDraw()) return TRUE;
    PixelTarget from;
    if (src) {
        from = TargetOf(*src);
        from.clip = RECT{0, 0, from.width, from.height};
        if (!from.top) return TRUE;
    }
    const POINT d0 = ToDevice(*dst, x, y);
    POINT s0{0, 0};
    // Each DC applies its own viewport origin.
    if (src) s0 = ToDevice(*src, sx, sy);
    const uint32_t pattern = BrushPixel(*dst);
    const RECT area = Intersect(Span(d0.x, d0.y, w, h), to.clip);

    // Colour conversions between monochrome and colour surfaces follow the DC colours.
    const bool monoToColour = src && from.bitsPixel == 1 && to.bitsPixel == 32;
    const bool colourToMono = src && from.bitsPixel == 32 && to.bitsPixel == 1;
    const uint32_t foreground = PixelOf(dst->textColor), background = PixelOf(dst->bkColor);
    const uint32_t sourceBk = src ? PixelOf(src->bkColor) : 0u;

    // Whole rows can be copied only when pixels correspond one to one with no scaling, mirroring,
    // colour conversion or mixing with the destination.
    const bool plainCopy = src && !monoToColour && !colourToMono && code == 0xCC && to.bitsPixel == 32 && sw == w &&
                           sh == h && w > 0 && h > 0;
    for (int Y = area.top; Y < area.bottom; ++Y) {
        int srcY = 0;
        if (src) {
            // Samples at the pixel's centre: shrinking 4 rows to 2 reads rows 1 and 3. Floor
            // matters for positions before the source: -0.5 becomes -1 and is skipped, where a
            // plain cast would give row 0.
            srcY = static_cast<int>(std::floor(s0.y + (Y - d0.y + 0.5) / h * sh));
            if (srcY < 0 || srcY >= from.height) continue;
        }
        if (plainCopy) {
            int xa = area.left, xb = area.right;
            // Keeps the source column X - d0.x + s0.x within the source. With d0.x = 20, s0.x = -5
            // and a source 50 wide, columns 25 to 74 can be copied.
            xa = std::max(xa, d0.x - s0.x);
            xb = std::min(xb, d0.x - s0.x + from.width);
            if (xa < xb)
                std::memcpy(reinterpret_cast<uint32_t*>(to.Row(Y)) + xa,
                            reinterpret_cast<const uint32_t*>(from.Row(srcY)) + (xa - d0.x + s0.x),
                            static_cast<size_t>(xb - xa) * 4);
            continue;
        }
        for (int X = area.left; X < area.right; ++X) {
            uint32_t s = 0;
            if (src) {
                const int srcX = static_cast<int>(std::floor(s0.x + (X - d0.x + 0.5) / w * sw));
                if (srcX < 0 || srcX >= from.width) continue;
                s = from.Get(srcX, srcY);
                if (monoToColour) s = s ? background : foreground;
                if (colourToMono) s = s == sourceBk ? 0xFFFFFFu : 0u;
            }
            to.Put(X, Y, ApplyRop(code, to.Get(X, Y), s, pattern));
        }
    }
    return TRUE;
}

}  // namespace

}  // namespace gdi32

using namespace gdi32;

extern "C" {

int WINAPI FillRect(HDC hdc, const RECT* rect, HBRUSH brushHandle) {
    DeviceContext* dc = FindDC(hdc);
    Brush* brush = FindBrush(brushHandle);
    if (!dc || !rect || !brush) return 0;
    // Uses the brush passed in, not the one selected in the DC. A brush that is not solid paints
    // nothing, yet the call still returns 1.
    if (brush->style == BS_SOLID) TargetOf(*dc).Fill(ToDevice(*dc, *rect), PixelOf(brush->color));
    return 1;
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    DeviceContext* dc = FindDC(hdc);
    if (!dc) return FALSE;
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    const PixelTarget t = TargetOf(*dc);
    const RECT r = ToDevice(*dc, RECT{left, top, right, bottom});
    const bool hasPen = dc->pen && dc->pen->style != PS_NULL;
    const bool hasBrush = dc->brush && dc->brush->style == BS_SOLID;
    if (!hasPen) {
        // Without a pen the fill stops one pixel short at the right and bottom: 0,0,10,10 paints 9
        // by 9 pixels.
        if (hasBrush) t.Fill(RECT{r.left, r.top, r.right - 1, r.bottom - 1}, BrushPixel(*dc));
        return TRUE;
    }
    const int w = dc->pen->width;
    const uint32_t ink = PixelOf(dc->pen->color);
    // The frame lies inside the rectangle, so the fill starts one pen width in: a 10 by 10 box
    // with a 2-pixel pen fills 2..8. If the pen is too thick, this rectangle inverts and Fill
    // draws nothing.
    if (hasBrush) t.Fill(RECT{r.left + w, r.top + w, r.right - w, r.bottom - w}, BrushPixel(*dc));
    // The min and max in these four strips keep a pen thicker than the box from painting beyond
    // its edges.
    t.Fill(RECT{r.left, r.top, r.right, std::min(r.top + w, r.bottom)}, ink);
    t.Fill(RECT{r.left, std::max(r.bottom - w, r.top), r.right, r.bottom}, ink);
    t.Fill(RECT{r.left, r.top, std::min(r.left + w, r.right), r.bottom}, ink);
    t.Fill(RECT{std::max(r.right - w, r.left), r.top, r.right, r.bottom}, ink);
    return TRUE;
}

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT previous) {
    DeviceContext* dc = FindDC(hdc);
    if (!dc) return FALSE;
    if (previous) *previous = dc->currentPosition;
    // Stored in logical units and converted only in LineTo, so changing the viewport origin in
    // between also moves the line's start.
    dc->currentPosition = POINT{x, y};
    return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
    DeviceContext* dc = FindDC(hdc);
    if (!dc) return FALSE;
    const POINT a = ToDevice(*dc, dc->currentPosition.x, dc->currentPosition.y);
    const POINT b = ToDevice(*dc, x, y);
    // Updated before the early returns, so the position advances even when there is no pen or
    // nothing to draw into. The old position has already been saved in a.
    dc->currentPosition = POINT{x, y};
    if (!dc->pen || dc->pen->style == PS_NULL) return TRUE;
    const PixelTarget t = TargetOf(*dc);
    if (!t.CanDraw()) return TRUE;
    const uint32_t ink = PixelOf(dc->pen->color);
    // Bresenham from a towards b; the end point itself is not drawn.
    int64_t px = a.x, py = a.y;
    // The 64-bit differences cannot overflow, even for points at opposite ends of the int range.
    // dy is held negative so that one error term serves both axes.
    const int64_t dx = std::llabs(int64_t{b.x} - a.x), dy = -std::llabs(int64_t{b.y} - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int64_t err = dx + dy;
    while (px != b.x || py != b.y) {
        PenDot(t, static_cast<int>(px), static_cast<int>(py), dc->pen->width, ink);
        // Computed once, before either test changes err, so a step can move on both axes. From
        // (0,0) to (4,2) the dots are (0,0), (1,1), (2,1) and (3,2). Equal end points draw
        // nothing.
        const int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            px += sx;
        }
        if (e2 <= dx) {
            err += dx;
            py += sy;
        }
    }
    return TRUE;
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
    DeviceContext* dc = FindDC(hdc);
    if (!dc) return CLR_INVALID;
    const PixelTarget t = TargetOf(*dc);
    const POINT p = ToDevice(*dc, x, y);
    if (!t.top || p.x < t.clip.left || p.x >= t.clip.right || p.y < t.clip.top || p.y >= t.clip.bottom)
        return CLR_INVALID;
    t.Put(p.x, p.y, PixelOf(color));
    // Read back so that the caller gets the colour actually stored, which on a 1-bit surface is
    // black or white.
    return ColorOf(t.Get(p.x, p.y));
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
    DeviceContext* dc = FindDC(hdc);
    if (!dc) return CLR_INVALID;
    const PixelTarget t = TargetOf(*dc);
    const POINT p = ToDevice(*dc, x, y);
    // Pixels hidden by the clip count as unreadable, just like those outside the surface.
    if (!t.top || p.x < t.clip.left || p.x >= t.clip.right || p.y < t.clip.top || p.y >= t.clip.bottom)
        return CLR_INVALID;
    return ColorOf(t.Get(p.x, p.y));
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    // There is no source DC to read here, so operations that need one are refused before anything
    // is drawn.
    if (RopUsesSource(static_cast<uint8_t>(rop >> 16))) return FALSE;
    return Transfer(hdc, x, y, width, height, nullptr, 0, 0, width, height, rop);
}

BOOL WINAPI BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
    // Passing the same size for both sides makes the scale 1, which allows the row copy.
    return Transfer(dst, x, y, width, height, src, srcX, srcY, width, height, rop);
}

BOOL WINAPI StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                       int srcHeight, DWORD rop) {
    // Extents of opposite sign mirror the image: with width 4, srcX 4 and srcWidth -4, the first
    // column samples 3.5 and reads source column 3.
    return Transfer(dst, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, rop);
}

}  // extern "C"
