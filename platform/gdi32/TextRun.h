// One line of single-byte text laid out with a font face and drawn into a pixel target:
// the shared core of ExtTextOutA, TextOutA and DrawTextA.
#pragma once

#include "DeviceContext.h"
#include "FontFace.h"

namespace gdi32 {

struct TextRun {
    const unsigned char* chars = nullptr;
    int count = 0;
    const INT* dx = nullptr;   // per-character advances; null: the font's
    int underlineIndex = -1;   // a character to underline (a mnemonic), -1 for none
    bool prefixOnly = false;   // draw only that underline
};

// Width in pixels of count characters: the sum of their advances (or of dx).
int RunWidth(FontFace& face, const unsigned char* chars, int count, const INT* dx);

struct RunStyle {
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    bool opaque = false;     // fill the run's cell with the background colour first
    bool underline = false;  // the font's underline and strike-out
    bool strikeOut = false;
};

// Draws a run whose cell starts at device pixel (x, top), clipped to the target's clip.
void DrawRun(const PixelTarget& target, FontFace& face, int x, int top, const TextRun& run, const RunStyle& style);

}  // namespace gdi32
