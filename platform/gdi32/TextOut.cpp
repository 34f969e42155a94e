// Text output: glyph runs blended into the target with the text colour, and the calls
// ExtTextOutA and TextOutA with their alignment, background and clipping rules.
#include "DeviceContext.h"
#include "FontFace.h"
#include "TextRun.h"

namespace gdi32 {

// A non-null dx replaces the font's advances for the whole run, and DrawRun moves its pen by the
// same rule, so measured and drawn widths agree. With dx of 5, 7 and 6 the width is 18; a count of
// 0 gives 0.
int RunWidth(FontFace& face, const unsigned char* chars, int count, const INT* dx) {
    int width = 0;
    for (int i = 0; i < count; ++i) width += dx ? dx[i] : face.Advance(chars[i]);
    return width;
}

void DrawRun(const PixelTarget& target, FontFace& face, int x, int top, const TextRun& run, const RunStyle& style) {
    if (!target.CanDraw()) return;
    const FontMetrics& m = face.Metrics();
    const int width = RunWidth(face, run.chars, run.count, run.dx);
    // The background goes down before the glyphs because they are blended over what the target
    // already holds; filling later would erase them.
    if (style.opaque) target.Fill(RECT{x, top, x + width, top + m.height}, PixelOf(style.bkColor));
    const uint32_t rgb = PixelOf(style.textColor);
    const int baseline = top + m.ascent;
    const RECT& clip = target.clip;
    int pen = x;
    for (int i = 0; i < run.count; ++i) {
        const unsigned char c = run.chars[i];
        const int advance = run.dx ? run.dx[i] : face.Advance(c);
        if (!run.prefixOnly) {
            const GlyphImage& g = face.Glyph(c);
            // g.top counts upward from the baseline to the glyph's first row, hence the
            // subtraction. With top 20, ascent 12 and g.top 9, the baseline is 32 and the glyph
            // starts at row 23.
            const int left = pen + g.left, glyphTop = baseline - g.top;
            // Only the part of the glyph inside the clip is visited.
            const int x0 = left < clip.left ? clip.left - left : 0;
            // With clip.right 100, left 96 and a glyph 8 wide, x1 is 4. A glyph wholly outside the
            // clip ends up with x1 at or below x0, so the loop does nothing.
            const int x1 = left + g.width > clip.right ? clip.right - left : g.width;
            const int y0 = glyphTop < clip.top ? clip.top - glyphTop : 0;
            const int y1 = glyphTop + g.rows > clip.bottom ? clip.bottom - glyphTop : g.rows;
            for (int gy = y0; gy < y1; ++gy) {
                const uint8_t* coverage = g.coverage.data() + static_cast<size_t>(gy) * g.width;
                for (int gx = x0; gx < x1; ++gx) target.Blend(left + gx, glyphTop + gy, rgb, coverage[gx]);
            }
        }
        // This sits outside the prefixOnly test so the mnemonic line is drawn even when the glyphs
        // are skipped.
        if (i == run.underlineIndex) {
            const int y = baseline + m.underlineOffset;
            target.Fill(RECT{pen, y, pen + advance, y + m.underlineThickness}, rgb);
        }
        // The pen moves under prefixOnly too, or the underline would land at the start of the run.
        pen += advance;
    }
    if (style.underline) {
        const int y = baseline + m.underlineOffset;
        target.Fill(RECT{x, y, x + width, y + m.underlineThickness}, rgb);
    }
    if (style.strikeOut) {
        const int y = baseline - m.strikeoutOffset;
        target.Fill(RECT{x, y, x + width, y + m.strikeoutThickness}, rgb);
    }
}

}  // namespace gdi32

using namespace gdi32;

extern "C" {

BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                        const INT* dx) {
    DeviceContext* dc = FindDC(hdc);
    // Null text is accepted with a count of 0, which lets a caller just fill the rectangle.
    if (!dc || (count > 0 && !text) || (options & ETO_GLYPH_INDEX)) return FALSE;
    if (count > 0x7FFFFFFF) return FALSE;
    Font* font = CurrentFont(*dc);
    if (!font && count > 0) return FALSE;

    PixelTarget target = TargetOf(*dc);
    if (rect) {
        const RECT deviceRect = ToDevice(*dc, *rect);
        if (options & ETO_OPAQUE) target.Fill(deviceRect, PixelOf(dc->bkColor));
        // Only the local target is narrowed here; the clip applies to this call alone.
        if (options & ETO_CLIPPED) target.clip = Intersect(target.clip, deviceRect);
    }
    if (count == 0) return TRUE;

    FontFace& face = *font->face;
    const FontMetrics& m = face.Metrics();
    // Unsigned bytes keep characters from 0x80 up as 128 to 255 instead of negative values.
    const unsigned char* chars = reinterpret_cast<const unsigned char*>(text);
    const int n = static_cast<int>(count);
    const int width = RunWidth(face, chars, n, dx);

    const bool updateCp = dc->textAlign & TA_UPDATECP;
    const POINT ref = updateCp ? ToDevice(*dc, dc->currentPosition.x, dc->currentPosition.y) : ToDevice(*dc, x, y);
    int left = ref.x;
    // TA_CENTER contains the TA_RIGHT bit, so it serves as the mask and the masked value is
    // compared whole. With ref.x 100 and width 31, centred text starts at 85 and right-aligned
    // text at 69.
    switch (dc->textAlign & TA_CENTER) {
    case TA_CENTER: left -= width / 2; break;
    case TA_RIGHT: left -= width; break;
    default: break;
    }
    int top = ref.y;
    switch (dc->textAlign & TA_BASELINE) {
    case TA_BASELINE: top -= m.ascent; break;
    case TA_BOTTOM: top -= m.height; break;
    default: break;
    }

    TextRun run;
    run.chars = chars;
    run.count = n;
    run.dx = dx;
    RunStyle style;
    style.textColor = dc->textColor;
    style.bkColor = dc->bkColor;
    style.opaque = dc->bkMode == OPAQUE;
    style.underline = font->logFont.lfUnderline != 0;
    style.strikeOut = font->logFont.lfStrikeOut != 0;
    DrawRun(target, face, left, top, run, style);

    if (updateCp) {
        // Left-aligned text moves the position right and right-aligned text moves it left, so the
        // next run continues from there; centred text leaves it alone.
        if ((dc->textAlign & TA_CENTER) == TA_LEFT) dc->currentPosition.x += width;
        if ((dc->textAlign & TA_CENTER) == TA_RIGHT) dc->currentPosition.x -= width;
    }
    return TRUE;
}

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR text, int count) {
    // A negative count would turn into a huge UINT in the cast below.
    if (count < 0) return FALSE;
    return ExtTextOutA(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

}  // extern "C"
