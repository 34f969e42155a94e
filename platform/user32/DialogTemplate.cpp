// Reading a compiled dialog template into a pixel layout.
#include "DialogTemplate.h"

#include <map>

namespace user32 {

namespace {

// Dialog fonts by face and size, made once: every dialog of a template draws with the same
// font, and making a face again would lose its glyph cache.
struct FontKey {
    std::string face;
    uint16_t points;
    bool operator<(const FontKey& o) const {
        // Face names compare without regard to case, so "Arial" and "ARIAL" share one entry; the
        // point size only decides between equal faces.
        int c = lstrcmpiA(face.c_str(), o.face.c_str());
        return c < 0 || (c == 0 && points < o.points);
    }
};

// The handle stays in the map for later dialogs, so a caller must not delete it. A failed creation
// is not stored, so the next call tries again.
HFONT DialogFont(const char* face, uint16_t points) {
    static std::map<FontKey, HFONT> fonts;
    FontKey key{face, points};
    auto it = fonts.find(key);
    if (it != fonts.end()) return it->second;
    HDC dc = GetDC(nullptr);
    int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ReleaseDC(nullptr, dc);
    // A negative height asks for the character height instead of the cell height. A point is 1/72
    // inch, so 8 points at 96 dpi give MulDiv(8, 96, 72) = 11, passed as -11.
    HFONT font = CreateFontA(-MulDiv(points, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH | FF_SWISS,
                             face);
    if (font) fonts[key] = font;
    return font;
}

}  // namespace

SIZE BaseUnitsOf(HFONT font) {
    SIZE base{8, 16};
    HDC dc = GetDC(nullptr);
    if (!dc) return base;
    // With a null font nothing is selected and the DC's own default font is measured.
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    static const char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE extent{};
    TEXTMETRICA tm{};
    if (GetTextExtentPoint32A(dc, LETTERS, 52, &extent) && GetTextMetricsA(dc, &tm) && tm.tmHeight > 0) {
        // Rounds the average of the 52 letters in integers: a width of 338 gives 338 / 26 = 13,
        // then (13 + 1) / 2 = 7, where 338 / 52 is 6.5.
        base.cx = (extent.cx / 26 + 1) / 2;
        base.cy = tm.tmHeight;
    }
    if (old) SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    if (base.cx < 1) base.cx = 1;
    return base;
}

RECT DialogUnitsToPixels(const RECT& dlu, SIZE base) {
    return {MulDiv(dlu.left, base.cx, 4), MulDiv(dlu.top, base.cy, 8), MulDiv(dlu.right, base.cx, 4),
            MulDiv(dlu.bottom, base.cy, 8)};
}

// The layout is emptied first and filled only after the checks and the font have succeeded, so a
// false return leaves it empty.
bool ReadDialogTemplate(const res::DialogData& data, DialogLayout& layout, std::string& error) {
    layout = DialogLayout{};
    if (data.count > 0 && !data.controls) {
        error = "the template lists controls but has no control table";
        return false;
    }
    if (data.cx < 0 || data.cy < 0) {
        error = "the template has a negative size";
        return false;
    }
    for (uint32_t i = 0; i < data.count; ++i) {
        const res::DialogControlData& c = data.controls[i];
        if (!c.className || !c.className[0]) {
            error = "control " + std::to_string(i) + " has no class";
            return false;
        }
        if (c.cx < 0 || c.cy < 0) {
            error = "control " + std::to_string(i) + " has a negative size";
            return false;
        }
    }

    HFONT font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    if ((data.style & DS_SETFONT) && data.fontName) {
        if (data.fontSize == 0) {
            error = "the template's font has no size";
            return false;
        }
        font = DialogFont(data.fontName, data.fontSize);
        if (!font) {
            error = std::string("the dialog font \"") + data.fontName + "\" cannot be made";
            return false;
        }
    }

    layout.style = data.style;
    layout.exStyle = data.exStyle;
    if (data.style & DS_MODALFRAME) layout.exStyle |= WS_EX_DLGMODALFRAME;
    layout.caption = data.caption ? data.caption : "";
    layout.font = font;
    layout.baseUnits = BaseUnitsOf(font);
    // Edges are converted, not sizes, so rectangles that touch in dialog units also touch in
    // pixels. The same width can then differ by a pixel: with base.cx 7, units 1 to 2 become
    // pixels 2 to 4, but units 2 to 3 become 4 to 5.
    RECT r = DialogUnitsToPixels({data.x, data.y, data.x + data.cx, data.y + data.cy}, layout.baseUnits);
    layout.origin = {r.left, r.top};
    layout.clientSize = {r.right - r.left, r.bottom - r.top};
    layout.items.reserve(data.count);
    for (uint32_t i = 0; i < data.count; ++i) {
        const res::DialogControlData& c = data.controls[i];
        DialogItemLayout item;
        item.className = c.className;
        item.text = c.text ? c.text : "";
        item.id = c.id;
        item.style = c.style | WS_CHILD;
        item.exStyle = c.exStyle;
        item.rect = DialogUnitsToPixels({c.x, c.y, c.x + c.cx, c.y + c.cy}, layout.baseUnits);
        layout.items.push_back(std::move(item));
    }
    return true;
}

}  // namespace user32
