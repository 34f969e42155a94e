// Reading a compiled dialog template: checking it and turning its dialog units into pixels
// through the dialog font's base units.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "user32/Resources.h"

namespace user32 {

struct DialogItemLayout {
    std::string className;
    std::string text;
    int id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{};  // in the dialog's client coordinates
};

struct DialogLayout {
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string caption;
    POINT origin{};    // the template's position, in pixels
    SIZE clientSize{};  // in pixels
    HFONT font = nullptr;  // the template's FONT (made once per face and size, kept), or the system font
    SIZE baseUnits{};  // horizontal and vertical base units of the font
    std::vector<DialogItemLayout> items;
};

// Base units of a font by the platform's rule: the average width of the 52 letters
// (rounded) and the cell height.
SIZE BaseUnitsOf(HFONT font);

// Dialog units to pixels: x * base.cx / 4, y * base.cy / 8.
RECT DialogUnitsToPixels(const RECT& dlu, SIZE base);

// Checks a template and lays it out; false with a reason when it is malformed (no control
// table for its controls, a control without a class, a negative size) or its font cannot
// be made.
bool ReadDialogTemplate(const res::DialogData& data, DialogLayout& layout, std::string& error);

}  // namespace user32
