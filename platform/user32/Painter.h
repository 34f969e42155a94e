// Drawing user32's own parts (menu bar, menus, message boxes, dialog controls) with gdi32.
#pragma once

#include <windows.h>

#include <string>

namespace user32 {

// Text without its mnemonic markers ("&x" -> "x", "&&" -> "&"); index of the marked
// character in the result, or -1.
std::string StripMnemonic(const std::string& text, int* mnemonic = nullptr);

// Splits a menu item text at its tab: label before, accelerator text after.
void SplitAtTab(const std::string& text, std::string& label, std::string& accelerator);

class Painter {
public:
    // Draws in the UI font, or in the given font (a control's WM_SETFONT font).
    explicit Painter(HDC dc, HFONT font = nullptr);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    HDC dc() const { return dc_; }
    void Fill(const RECT& r, COLORREF color);
    void Frame(const RECT& r, COLORREF color);
    SIZE Measure(const std::string& plainText);
    int LineHeight();
    // Draws text with a mnemonic marker at (x, y), the marked character underlined.
    void Label(int x, int y, const std::string& text, COLORREF color);
    void Text(int x, int y, const std::string& plainText, COLORREF color);
    // Draws an icon's pixels blended over what is there.
    void Icon(int x, int y, HICON icon);
    // A dotted one-pixel frame, every other pixel, as keyboard focus is shown.
    void FocusFrame(const RECT& r, COLORREF color);
    // Raised (buttons) or sunken (fields, pressed buttons) two-pixel 3-D border.
    void Edge(const RECT& r, bool sunken);

private:
    HDC dc_;
    HGDIOBJ oldFont_ = nullptr;
};

}  // namespace user32
