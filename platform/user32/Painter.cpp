// Drawing user32's own parts with gdi32.
#include "Painter.h"

#include "Icons.h"

namespace user32 {

namespace {

// Created on the first call and shared from then on, so no Painter may delete it. The negative
// height asks for 12-pixel characters, not a 12-pixel cell.
HFONT UiFont() {
    static HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                    CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, "Arial");
    return font;
}

}  // namespace

// The first marked character wins. "Save && E&xit" gives "Save & Exit" with index 8, the x. An '&'
// at the very end marks nothing and stays in the text.
std::string StripMnemonic(const std::string& text, int* mnemonic) {
    std::string out;
    if (mnemonic) *mnemonic = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            // The character is not appended yet, so the current length of out is the index it will
            // get.
            if (text[i] != '&' && mnemonic && *mnemonic < 0) *mnemonic = static_cast<int>(out.size());
        }
        out += text[i];
    }
    return out;
}

// Without a tab the whole text becomes the label. Text is read again after label is written, so
// label must not be the same string as text.
void SplitAtTab(const std::string& text, std::string& label, std::string& accelerator) {
    size_t tab = text.find('\t');
    label = text.substr(0, tab);
    accelerator = tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

Painter::Painter(HDC dc, HFONT font) : dc_(dc) {
    if (!font) font = UiFont();
    // The previous font is kept for the destructor to select again; a font passed in must
    // therefore live as long as the Painter.
    if (dc_ && font) oldFont_ = SelectObject(dc_, font);
    if (dc_) SetBkMode(dc_, TRANSPARENT);
}

Painter::~Painter() {
    if (dc_ && oldFont_) SelectObject(dc_, oldFont_);
}

void Painter::Fill(const RECT& r, COLORREF color) {
    if (!dc_) return;
    HBRUSH b = CreateSolidBrush(color);
    FillRect(dc_, &r, b);
    DeleteObject(b);
}

void Painter::Frame(const RECT& r, COLORREF color) {
    Fill({r.left, r.top, r.right, r.top + 1}, color);
    Fill({r.left, r.bottom - 1, r.right, r.bottom}, color);
    Fill({r.left, r.top, r.left + 1, r.bottom}, color);
    Fill({r.right - 1, r.top, r.right, r.bottom}, color);
}

// Empty text is zero wide but still one line high, so a layout row built from it keeps its height.
SIZE Painter::Measure(const std::string& plainText) {
    SIZE s{0, 0};
    if (dc_ && !plainText.empty()) GetTextExtentPoint32A(dc_, plainText.c_str(), static_cast<int>(plainText.size()), &s);
    if (plainText.empty()) s.cy = LineHeight();
    return s;
}

int Painter::LineHeight() {
    SIZE s{0, 14};
    if (dc_) GetTextExtentPoint32A(dc_, "Ag", 2, &s);
    return s.cy > 0 ? s.cy : 14;
}

void Painter::Text(int x, int y, const std::string& plainText, COLORREF color) {
    if (!dc_ || plainText.empty()) return;
    SetTextColor(dc_, color);
    ExtTextOutA(dc_, x, y, 0, nullptr, plainText.c_str(), static_cast<UINT>(plainText.size()), nullptr);
}

void Painter::Label(int x, int y, const std::string& text, COLORREF color) {
    int mnemonic = -1;
    std::string plain = StripMnemonic(text, &mnemonic);
    Text(x, y, plain, color);
    if (mnemonic >= 0) {
        // The underline lies between the widths of two prefixes: for "E&xit" it runs from the end
        // of "E" to the end of "Ex".
        int left = x + Measure(plain.substr(0, mnemonic)).cx;
        int right = x + Measure(plain.substr(0, mnemonic + 1)).cx;
        int base = y + LineHeight() - 1;
        Fill({left, base, right, base + 1}, color);
    }
}

void Painter::FocusFrame(const RECT& r, COLORREF color) {
    if (!dc_ || r.right <= r.left || r.bottom <= r.top) return;
    // One phase around the whole frame, so corners join as on the platform.
    int phase = 0;
    auto dot = [&](int x, int y) {
        if ((phase++ & 1) == 0) SetPixel(dc_, x, y, color);
    };
    // Each side starts one pixel past the corner the side before it ended on, so no pixel of a
    // frame at least two pixels each way is counted twice. A 4 by 3 frame takes 4 + 2 + 3 + 1 = 10
    // steps.
    for (int x = r.left; x < r.right; ++x) dot(x, r.top);
    for (int y = r.top + 1; y < r.bottom; ++y) dot(r.right - 1, y);
    for (int x = r.right - 2; x >= r.left; --x) dot(x, r.bottom - 1);
    for (int y = r.bottom - 2; y > r.top; --y) dot(r.left, y);
}

void Painter::Edge(const RECT& r, bool sunken) {
    COLORREF outerLight = GetSysColor(sunken ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
    COLORREF outerDark = GetSysColor(sunken ? COLOR_BTNHIGHLIGHT : COLOR_3DDKSHADOW);
    COLORREF innerLight = GetSysColor(sunken ? COLOR_3DDKSHADOW : COLOR_3DLIGHT);
    COLORREF innerDark = GetSysColor(sunken ? COLOR_3DLIGHT : COLOR_BTNSHADOW);
    auto frame = [&](RECT f, COLORREF light, COLORREF dark) {
        // The light lines stop a pixel short and the dark ones run full length, so the top right
        // and bottom left corners are dark.
        Fill({f.left, f.top, f.right - 1, f.top + 1}, light);
        Fill({f.left, f.top, f.left + 1, f.bottom - 1}, light);
        Fill({f.left, f.bottom - 1, f.right, f.bottom}, dark);
        Fill({f.right - 1, f.top, f.right, f.bottom}, dark);
    };
    frame(r, outerLight, outerDark);
    frame({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, innerLight, innerDark);
}

void Painter::Icon(int x, int y, HICON icon) {
    IconRecord* rec = FindIcon(icon);
    if (!rec || !dc_) return;
    std::vector<uint32_t> px = IconToBgra(*rec);
    for (int j = 0; j < rec->height; ++j)
        for (int i = 0; i < rec->width; ++i) {
            uint32_t p = px[static_cast<size_t>(j) * rec->width + i];
            uint32_t a = p >> 24;
            if (!a) continue;
            // Only a translucent pixel needs what lies under it; an opaque one skips the read.
            COLORREF under = a < 255 ? GetPixel(dc_, x + i, y + j) : 0;
            // Adding 127 rounds to the nearest value: 200 over 100 at alpha 128 gives (25600 +
            // 12700 + 127) / 255 = 150.
            auto mix = [&](uint32_t over, uint32_t back) { return (over * a + back * (255 - a) + 127) / 255; };
            BYTE r = static_cast<BYTE>(mix((p >> 16) & 0xFF, GetRValue(under)));
            BYTE g = static_cast<BYTE>(mix((p >> 8) & 0xFF, GetGValue(under)));
            BYTE b = static_cast<BYTE>(mix(p & 0xFF, GetBValue(under)));
            SetPixel(dc_, x + i, y + j, RGB(r, g, b));
        }
}

}  // namespace user32
