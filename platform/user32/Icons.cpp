// Cursors and icons: the system arrow and icons, icons from the resources, GetIconInfo and
// the current cursor, its visibility, clipping and position.
#include "Icons.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "WindowSystem.h"
#include "user32/Resources.h"

using namespace user32;

namespace {

// Keeps cursor and icon images in one table keyed by handle, and turns them into 32-bit images for
// the host. LoadCursorA, LoadIconA and CreateIconIndirect each build an IconRecord and hand it to
// AddIcon, and later calls get back to it through FindIcon. ApplyCursor and SetSurfaceIcon convert
// a record with IconToBgra before passing it to the host. The current cursor, its show count and
// the clip rectangle live in one shared state, which the functions at the end read and change. The
// table is a function-local static, so it is built on first use.
std::map<uintptr_t, IconRecord>& Icons() {
    static std::map<uintptr_t, IconRecord> icons;
    return icons;
}

// The cursor is visible while showCount is zero or more, so a count of 0 at the start means shown.
// The clip rectangle only has meaning while clipped is true.
struct CursorState {
    HCURSOR current = nullptr;
    // AddIcon never hands out this value, and it differs from null, so "nothing applied yet" is
    // not confused with "no cursor applied".
    HCURSOR applied = reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(-1));
    host::Backend* appliedTo = nullptr;  // the host that shows `applied`
    int showCount = 0;
    bool clipped = false;
    RECT clip{};
} cursor;

// Bits run from the high end of each byte: x = 10 falls in byte 1 of the row with bit 0x80 >> 2 =
// 0x20. There is no range check, so x and y must lie inside the mask.
void SetBit(std::vector<uint8_t>& mask, int width, int x, int y, bool on) {
    uint8_t& b = mask[static_cast<size_t>(y) * MaskStride(width) + x / 8];
    uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
    b = on ? (b | bit) : (b & static_cast<uint8_t>(~bit));
}

// The standard arrow: 'X' black outline, '.' white body, anything else transparent.
const char* const ARROW_SHAPE[] = {
    "X",           "XX",          "X.X",         "X..X",        "X...X",       "X....X",      "X.....X",
    "X......X",    "X.......X",   "X........X",  "X.....XXXXX", "X..X..X",     "X.X X..X",    "XX  X..X",
    "X    X..X",   "     X..X",   "      X..X",  "      X..X",  "       XX",
};

// Starts fully transparent (AND 1, XOR 0) and then opens up the pixels of the shape. The hotspot
// stays at its default 0,0, which is the tip of the arrow.
HICON MakeArrow() {
    IconRecord r;
    r.width = r.height = 32;
    r.isIcon = false;
    r.monochrome = true;
    r.shared = true;
    r.andMask.assign(static_cast<size_t>(MaskStride(32)) * 32, 0xFF);
    r.xorMask.assign(r.andMask.size(), 0x00);
    for (int y = 0; y < static_cast<int>(sizeof ARROW_SHAPE / sizeof ARROW_SHAPE[0]); ++y)
        for (int x = 0; ARROW_SHAPE[y][x]; ++x) {
            char c = ARROW_SHAPE[y][x];
            // Spaces inside a row keep their AND bit and so stay transparent.
            if (c != 'X' && c != '.') continue;
            SetBit(r.andMask, 32, x, y, false);
            SetBit(r.xorMask, 32, x, y, c == '.');
        }
    return AddIcon(std::move(r));
}

HICON FromResource(const res::IconGroupData& group) {
    // The platform's choice for LoadIcon: the standard 32x32 size, deepest colour.
    const res::IconImageData* best = nullptr;
    // The lowest score wins. One pixel of size difference costs 64, more than 32 bits of depth can
    // win back: 32x32 at 4 bits scores -4, 32x32 at 32 bits scores -32, and 48x48 at 32 bits
    // scores 2016.
    auto score = [](const res::IconImageData& i) {
        int sizeMiss = std::abs(i.width - 32) + std::abs(i.height - 32);
        return sizeMiss * 64 - i.bitCount;
    };
    for (uint32_t i = 0; i < group.count; ++i)
        if (!best || score(group.images[i]) < score(*best)) best = &group.images[i];
    // A group without images, or a best image without a size, gives a null handle.
    if (!best || best->width <= 0 || best->height <= 0) return nullptr;
    IconRecord r;
    r.width = best->width;
    r.height = best->height;
    // Resource icons get their hotspot in the middle, 16,16 for a 32x32 image.
    r.hotX = r.width / 2;
    r.hotY = r.height / 2;
    // LoadIconA hands the same handle to every caller, so DestroyIcon must not remove the record.
    r.shared = true;
    r.color.assign(best->bgra, best->bgra + static_cast<size_t>(r.width) * r.height);
    // Only 32-bit images bring their own alpha; for other depths IconToBgra derives opacity from
    // the AND mask.
    r.colorHasAlpha = best->bitCount == 32;
    r.andMask.assign(best->andMask, best->andMask + static_cast<size_t>(MaskStride(r.width)) * r.height);
    return AddIcon(std::move(r));
}

// Reads a bitmap as 32-bit pixels, top row first.
std::vector<uint32_t> ReadBitmap(HBITMAP bitmap, int& width, int& height) {
    BITMAP bm{};
    // On this path width and height are left as the caller set them.
    if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return {};
    width = bm.bmWidth;
    height = bm.bmHeight;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height asks for top-down rows, the order the masks and colour pixels use here.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = CreateCompatibleDC(nullptr);
    int rows = GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
    DeleteDC(dc);
    // GetDIBits returns the number of rows it copied, so a partial read counts as a failure.
    if (rows != height) return {};
    return pixels;
}

}  // namespace

namespace user32 {

// Bytes in a mask row, rounded up to whole 32-bit units: width 32 gives 4, width 33 gives 8.
int MaskStride(int width) { return ((width + 31) / 32) * 4; }

bool MaskBit(const std::vector<uint8_t>& mask, int width, int x, int y) {
    return (mask[static_cast<size_t>(y) * MaskStride(width) + x / 8] & (0x80 >> (x % 8))) != 0;
}

// The pointer leads into the map and stays valid while other icons are added, but not once this
// record is erased. Null is never a key, so it is simply not found.
IconRecord* FindIcon(HICON handle) {
    auto it = Icons().find(reinterpret_cast<uintptr_t>(handle));
    return it == Icons().end() ? nullptr : &it->second;
}

// Takes over the record and returns its new handle. Handles rise in steps of 4 and are not reused
// after DestroyIcon.
HICON AddIcon(IconRecord record) {
    static uintptr_t next = 0x40010;
    uintptr_t h = next;
    next += 4;
    Icons()[h] = std::move(record);
    return reinterpret_cast<HICON>(h);
}

std::vector<uint32_t> IconToBgra(const IconRecord& icon) {
    std::vector<uint32_t> out(static_cast<size_t>(icon.width) * icon.height, 0);
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x) {
            bool transparent = MaskBit(icon.andMask, icon.width, x, y);
            uint32_t& p = out[static_cast<size_t>(y) * icon.width + x];
            if (icon.monochrome) {
                bool white = MaskBit(icon.xorMask, icon.width, x, y);
                // Pixels the platform would invert (AND 1, XOR 1) have no host equivalent: transparent.
                p = transparent ? 0 : (white ? 0xFFFFFFFF : 0xFF000000);
            } else {
                uint32_t c = icon.color[static_cast<size_t>(y) * icon.width + x];
                // With alpha present, the mask only blanks pixels whose alpha is already 0, so
                // leftover colour there does not reach the host; elsewhere the pixel's own alpha
                // stands. Without alpha the mask alone decides, and visible pixels become fully
                // opaque.
                if (icon.colorHasAlpha) p = transparent && (c >> 24) == 0 ? 0 : c;
                else p = transparent ? 0 : (c | 0xFF000000);
            }
        }
    return out;
}

void ApplyCursor(HCURSOR h) {
    cursor.current = h;
    host::Backend& b = host::Current();
    // Repeated calls with the same cursor skip the conversion. The host is compared as well,
    // because a different backend has not yet been given the image.
    if (cursor.applied == h && cursor.appliedTo == &b) return;
    cursor.applied = h;
    cursor.appliedTo = &b;
    IconRecord* icon = FindIcon(h);
    // Null or an unknown handle means no cursor, so the pointer is hidden whatever the show count
    // is.
    if (!icon) {
        b.ShowCursor(false);
        return;
    }
    std::vector<uint32_t> image = IconToBgra(*icon);
    b.SetCursorImage(icon->width, icon->height, image.data(), icon->hotX, icon->hotY);
    // A new image must not bring back a cursor that ShowCursor has hidden.
    b.ShowCursor(cursor.showCount >= 0);
}

// Does nothing for an unknown icon or a window without a surface.
void SetSurfaceIcon(Window* w, HICON h) {
    IconRecord* icon = FindIcon(h);
    if (!icon || !w->surface) return;
    std::vector<uint32_t> image = IconToBgra(*icon);
    host::Current().SetIcon(w->surface, icon->width, icon->height, image.data());
}

}  // namespace user32

extern "C" {

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
    if (instance) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);  // the resources hold no cursors
        return nullptr;
    }
    // A name that is a string rather than an integer id cannot match a standard cursor.
    if (!IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    uintptr_t id = reinterpret_cast<uintptr_t>(name);
    if (id < 32512 || id > 32650) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Every standard cursor is drawn as the arrow.
    static HICON arrow = MakeArrow();
    // Created on the first successful call and shared, so later calls return the same handle and
    // DestroyCursor leaves it in place.
    return arrow;
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
    if (!instance) {
        HICON h = IS_INTRESOURCE(name) ? SystemIcon(reinterpret_cast<uintptr_t>(name)) : nullptr;
        if (!h) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return h;
    }
    // Maps each resource group to the handle already made for it, so repeated loads do not add new
    // records.
    static std::map<const res::IconGroupData*, HICON> loaded;
    const res::IconGroupData* group = res::FindIconGroup(name);
    if (!group) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // A first request creates a null entry here. FindIcon fails on null, so the image is built
    // now, and a load that failed earlier is tried again.
    HICON& h = loaded[group];
    if (!FindIcon(h)) h = FromResource(*group);
    return h;
}

// Hands out newly created bitmaps, not the record's own data, so the caller has to delete them.
BOOL WINAPI GetIconInfo(HICON handle, PICONINFO info) {
    IconRecord* icon = FindIcon(handle);
    if (!icon || !info) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *info = ICONINFO{};
    info->fIcon = icon->isIcon;
    info->xHotspot = static_cast<DWORD>(icon->hotX);
    info->yHotspot = static_cast<DWORD>(icon->hotY);
    int stride = MaskStride(icon->width);
    // CreateBitmap takes rows padded to 16 bits; ours are padded to 32, so repack.
    int wordStride = ((icon->width + 15) / 16) * 2;
    // Copies the start of each row and drops the padding. At width 16 a stored row has 4 bytes and
    // only the first 2 are taken; at width 48 it is 6 of 8.
    auto pack = [&](const std::vector<uint8_t>& mask, std::vector<uint8_t>& out) {
        for (int y = 0; y < icon->height; ++y)
            out.insert(out.end(), mask.begin() + static_cast<size_t>(y) * stride,
                       mask.begin() + static_cast<size_t>(y) * stride + wordStride);
    };
    std::vector<uint8_t> bits;
    pack(icon->andMask, bits);
    if (icon->monochrome) {
        // One bitmap twice the height: the AND mask above the XOR mask.
        pack(icon->xorMask, bits);
        // hbmColor stays null here, which is how CreateIconIndirect recognises a monochrome image.
        info->hbmMask = CreateBitmap(icon->width, icon->height * 2, 1, 1, bits.data());
    } else {
        info->hbmMask = CreateBitmap(icon->width, icon->height, 1, 1, bits.data());
        std::vector<uint32_t> color = icon->color;
        // CreateIconIndirect takes any non-zero top byte as a sign of alpha, so these bytes are
        // cleared for images that rely on the mask.
        if (!icon->colorHasAlpha)
            for (uint32_t& c : color) c &= 0x00FFFFFF;
        info->hbmColor = CreateBitmap(icon->width, icon->height, 1, 32, color.data());
    }
    // Either all the needed bitmaps are returned or none: a half-finished pair is deleted and the
    // structure reset.
    if (!info->hbmMask || (!icon->monochrome && !info->hbmColor)) {
        if (info->hbmMask) DeleteObject(info->hbmMask);
        if (info->hbmColor) DeleteObject(info->hbmColor);
        *info = ICONINFO{};
        return FALSE;
    }
    return TRUE;
}

// Reads the caller's bitmaps into a new record and neither keeps nor deletes them. The record is
// not shared, so DestroyIcon really removes it.
HICON WINAPI CreateIconIndirect(PICONINFO info) {
    if (!info || !info->hbmMask) return nullptr;
    int mw = 0, mh = 0;
    std::vector<uint32_t> mask = ReadBitmap(info->hbmMask, mw, mh);
    if (mask.empty()) return nullptr;
    IconRecord r;
    r.isIcon = info->fIcon != FALSE;
    r.hotX = static_cast<int>(info->xHotspot);
    r.hotY = static_cast<int>(info->yHotspot);
    r.width = mw;
    r.monochrome = info->hbmColor == nullptr;
    // Without a colour bitmap the mask holds both halves, so a 32x64 mask describes a 32x32 image.
    r.height = r.monochrome ? mh / 2 : mh;
    if (r.width <= 0 || r.height <= 0) return nullptr;
    r.andMask.assign(static_cast<size_t>(MaskStride(r.width)) * r.height, 0);
    // Copying the still empty AND mask gives the XOR mask the same size, with all bits 0.
    if (r.monochrome) r.xorMask = r.andMask;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            // ReadBitmap yields 32-bit pixels, so any colour other than black counts as a set mask
            // bit. The top byte is ignored.
            if (mask[static_cast<size_t>(y) * mw + x] & 0xFFFFFF) SetBit(r.andMask, r.width, x, y, true);
            if (r.monochrome && (mask[static_cast<size_t>(y + r.height) * mw + x] & 0xFFFFFF))
                SetBit(r.xorMask, r.width, x, y, true);
        }
    if (!r.monochrome) {
        int cw = 0, ch = 0;
        r.color = ReadBitmap(info->hbmColor, cw, ch);
        // Mask and colours are later indexed with the same width and height, so their sizes must
        // agree.
        if (cw != r.width || ch != r.height) return nullptr;
        // One non-zero alpha byte is enough to treat the whole image as having alpha; if all are
        // zero, the mask decides.
        for (uint32_t c : r.color)
            if (c >> 24) r.colorHasAlpha = true;
    }
    return AddIcon(std::move(r));
}

// Reports success for shared icons too, although they stay in the table.
BOOL WINAPI DestroyIcon(HICON handle) {
    IconRecord* icon = FindIcon(handle);
    if (!icon) return FALSE;
    if (!icon->shared) Icons().erase(reinterpret_cast<uintptr_t>(handle));
    return TRUE;
}

BOOL WINAPI DestroyCursor(HCURSOR handle) { return DestroyIcon(handle); }

// An unknown handle is treated as null and hides the cursor.
HCURSOR WINAPI SetCursor(HCURSOR h) {
    HCURSOR old = cursor.current;
    ApplyCursor(FindIcon(h) ? h : nullptr);
    return old;
}

HCURSOR WINAPI GetCursor(void) { return cursor.current; }

// Calls add up: after two hides the count is -2, and two shows are needed before the cursor
// appears. It also stays hidden while no valid cursor is set.
int WINAPI ShowCursor(BOOL show) {
    cursor.showCount += show ? 1 : -1;
    host::Current().ShowCursor(cursor.showCount >= 0 && FindIcon(cursor.current));
    return cursor.showCount;
}

BOOL WINAPI ClipCursor(const RECT* rect) {
    if (!rect) {
        cursor.clipped = false;
        host::Current().ConfineCursor(nullptr);
        return TRUE;
    }
    cursor.clipped = true;
    cursor.clip = *rect;
    // The host takes a position and a size, so the edges 10,20,110,70 become 10,20,100,50.
    host::Rect r{rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top};
    host::Current().ConfineCursor(&r);
    return TRUE;
}

BOOL WINAPI GetClipCursor(LPRECT rect) {
    if (!rect) return FALSE;
    // Without a clip the cursor can go anywhere, so the whole virtual screen is reported.
    if (cursor.clipped) *rect = cursor.clip;
    else SetRect(rect, GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                 GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                 GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN));
    return TRUE;
}

BOOL WINAPI GetCursorPos(LPPOINT point) {
    if (!point) return FALSE;
    // The host fills plain ints, while the fields of POINT are LONG, hence the copies.
    int x = 0, y = 0;
    host::Current().CursorPosition(x, y);
    point->x = x;
    point->y = y;
    return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y) {
    if (cursor.clipped) {
        // The right and bottom edges are exclusive: with a clip from 0 to 100, x = 250 becomes 99.
        // The lower bound is applied last and wins if the rectangle is empty.
        x = std::max(static_cast<int>(cursor.clip.left), std::min(x, static_cast<int>(cursor.clip.right) - 1));
        y = std::max(static_cast<int>(cursor.clip.top), std::min(y, static_cast<int>(cursor.clip.bottom) - 1));
    }
    host::Current().WarpCursor(x, y);
    return TRUE;
}

}  // extern "C"
