// DrawTextA: formatted text in a rectangle: '&' mnemonic prefixes, line breaks, word
// wrapping, tab expansion, end ellipsis, alignment, clipping and DT_CALCRECT.
#include <cstring>
#include <string>
#include <vector>

#include "DeviceContext.h"
#include "FontFace.h"
#include "TextRun.h"

namespace gdi32 {

namespace {

// One output line on its way from Shape, through Wrap and EndEllipsis, to DrawRun. The two vectors
// run in parallel, one advance per character, and width is kept equal to the sum of the advances.
// underlineIndex points into chars, with -1 for no mnemonic.
struct Line {
    std::vector<unsigned char> chars;
    std::vector<INT> advances;
    int underlineIndex = -1;
    int width = 0;
};

// One source line with its prefixes resolved and its advances measured (tabs become
// blanks whose advance reaches the next tab stop).
Line Shape(FontFace& face, const unsigned char* text, int count, UINT format, int tabWidth) {
    Line line;
    // With prefixes on, "S&ave" becomes "Save" with underlineIndex 1, and "&&" yields one plain
    // '&'. If several characters are marked, the last one wins.
    const bool prefixes = !(format & DT_NOPREFIX);
    for (int i = 0; i < count; ++i) {
        unsigned char c = text[i];
        if (prefixes && c == '&') {
            if (i + 1 >= count) break;  // a trailing '&' shows nothing
            ++i;
            c = text[i];
            // Taken before the character is appended, so the current size is the index it will
            // get. DT_HIDEPREFIX still removes the '&' but records no underline.
            if (c != '&' && !(format & DT_HIDEPREFIX)) line.underlineIndex = static_cast<int>(line.chars.size());
        }
        int advance;
        // With stops every 64 pixels, a tab at 70 advances 58 to reach 128, and a tab exactly at
        // 64 advances a full 64. The tabWidth test also prevents a division by zero. Since the tab
        // is stored as a blank, Wrap can break at it.
        if (c == '\t' && (format & DT_EXPANDTABS) && tabWidth > 0) {
            advance = tabWidth - line.width % tabWidth;
            c = ' ';
        } else {
            advance = face.Advance(c);
        }
        line.chars.push_back(c);
        line.advances.push_back(advance);
        line.width += advance;
    }
    return line;
}

// Takes the half-open range begin..end and moves the underline index to the part's own start, or
// leaves it at -1 when the marked character fell outside. Blanks made from tabs keep the width
// measured on the unbroken line.
Line Slice(const Line& line, size_t begin, size_t end) {
    Line part;
    part.chars.assign(line.chars.begin() + begin, line.chars.begin() + end);
    part.advances.assign(line.advances.begin() + begin, line.advances.begin() + end);
    if (line.underlineIndex >= static_cast<int>(begin) && line.underlineIndex < static_cast<int>(end))
        part.underlineIndex = line.underlineIndex - static_cast<int>(begin);
    for (INT a : part.advances) part.width += a;
    return part;
}

// Breaks a line at spaces so that each part fits maxWidth; a word wider than that stays whole.
void Wrap(const Line& line, int maxWidth, std::vector<Line>& out) {
    // Each pass emits one part and moves start forward. If the chosen break is start itself, that
    // character is a space and the skipping loop at the end passes it, so the loop cannot stall.
    size_t start = 0;
    const size_t n = line.chars.size();
    while (start < n) {
        int width = 0;
        size_t end = start, lastBreak = 0;
        bool haveBreak = false;
        while (end < n) {
            // Spaces may overrun the limit because they are trimmed later. With 10-pixel
            // characters and a limit of 50, "aa bb cc" fills 50 at the second 'b'; the next space
            // is let through and becomes the break, giving "aa bb" and "cc". Without this
            // exception the line would break after "aa". Requiring end > start accepts at least
            // one character even when maxWidth is zero.
            if (width + line.advances[end] > maxWidth && end > start && line.chars[end] != ' ') {
                if (haveBreak) end = lastBreak;
                break;
            }
            width += line.advances[end];
            if (line.chars[end] == ' ') {
                lastBreak = end;
                haveBreak = true;
            }
            ++end;
        }
        if (end < n && !haveBreak) {
            // No space to break at: the word runs on to its end.
            while (end < n && line.chars[end] != ' ') ++end;
        }
        // Blanks at the break are left out of the width, so they do not shift centred or
        // right-aligned text.
        size_t visibleEnd = end;
        while (visibleEnd > start && line.chars[visibleEnd - 1] == ' ') --visibleEnd;
        out.push_back(Slice(line, start, visibleEnd));
        start = end;
        while (start < n && line.chars[start] == ' ') ++start;
    }
}

// Shortens a line to fit maxWidth with "..." at its end.
void EndEllipsis(FontFace& face, Line& line, int maxWidth) {
    // With 10-pixel characters, 5-pixel dots and a limit of 50, a 60-pixel line drops three
    // characters and ends 30 + 15 = 45 wide. If the limit is below the dots alone, all the text
    // goes and the dots overrun it.
    if (line.width <= maxWidth) return;
    const int dots = face.Advance('.') * 3;
    while (!line.chars.empty() && line.width + dots > maxWidth) {
        line.width -= line.advances.back();
        line.chars.pop_back();
        line.advances.pop_back();
    }
    // Must run before the dots are added, or the underline of a removed character could land on a
    // dot.
    if (line.underlineIndex >= static_cast<int>(line.chars.size())) line.underlineIndex = -1;
    for (int i = 0; i < 3; ++i) {
        line.chars.push_back('.');
        line.advances.push_back(face.Advance('.'));
    }
    line.width += dots;
}

}  // namespace

}  // namespace gdi32

using namespace gdi32;

extern "C" {

int WINAPI DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format) {
    DeviceContext* dc = FindDC(hdc);
    Font* font = dc ? CurrentFont(*dc) : nullptr;
    if (!font || !rect) return 0;
    // Null text counts as empty, and doing this first keeps a negative count from reaching strlen
    // with a null pointer.
    if (!text) count = 0;
    if (count < 0) count = static_cast<int>(std::strlen(text));
    FontFace& face = *font->face;
    const FontMetrics& m = face.Metrics();

    int tabChars = 8;
    if (format & DT_TABSTOP) {
        tabChars = static_cast<int>((format >> 8) & 0xFF);
        // Must be cleared before the other flags are tested: a tab size of 4 puts 0x400 in format,
        // which would otherwise read as DT_CALCRECT.
        format &= ~0xFF00u;  // those bits hold the tab size
    }
    const int tabWidth = tabChars * m.aveCharWidth;
    const int lineHeight = m.height + ((format & DT_EXTERNALLEADING) ? m.externalLeading : 0);
    const int boxWidth = rect->right - rect->left;
    const unsigned char* chars = reinterpret_cast<const unsigned char*>(text);

    std::vector<Line> lines;
    if (format & DT_SINGLELINE) {
        lines.push_back(Shape(face, chars, count, format, tabWidth));
    } else {
        int start = 0;
        // Runs one step past the text so that the last line, which has no line break after it, is
        // emitted too.
        for (int i = 0; i <= count; ++i) {
            if (i < count && chars[i] != '\n' && chars[i] != '\r') continue;
            Line line = Shape(face, chars + start, i - start, format, tabWidth);
            // Wrap emits nothing for an empty line, so blank lines skip it to keep their height.
            if ((format & DT_WORDBREAK) && !line.chars.empty())
                Wrap(line, boxWidth, lines);
            else
                lines.push_back(std::move(line));
            // A CR LF pair counts as one break; without the extra step it would add a blank line.
            if (i + 1 < count && chars[i] == '\r' && chars[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (format & DT_END_ELLIPSIS)
        for (Line& line : lines) EndEllipsis(face, line, boxWidth);

    int top = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM) top = rect->bottom - lineHeight;
    }
    const int textHeight = static_cast<int>(lines.size()) * lineHeight;
    // For centred or bottom-aligned single lines the result reaches from the rectangle's top to
    // the text's bottom: top 10, bottom 40 and line height 16 put the text at 17 and return 23.
    const int result = (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)) ? top + lineHeight - rect->top
                                                                                      : textHeight;

    // Measuring ends here, before any drawing. Left and top stay fixed while right and bottom are
    // moved to enclose the widest line and all lines.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const Line& line : lines) widest = line.width > widest ? line.width : widest;
        rect->right = rect->left + widest;
        rect->bottom = rect->top + textHeight;
        return textHeight;
    }

    PixelTarget target = TargetOf(*dc);
    // Narrows only this local target, so the DC's own clip is unchanged after the call.
    if (!(format & DT_NOCLIP)) target.clip = Intersect(target.clip, ToDevice(*dc, *rect));
    RunStyle style;
    style.textColor = dc->textColor;
    style.bkColor = dc->bkColor;
    style.opaque = dc->bkMode == OPAQUE && !(format & DT_PREFIXONLY);
    style.underline = font->logFont.lfUnderline != 0;
    style.strikeOut = font->logFont.lfStrikeOut != 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        int left = rect->left;
        // A line wider than the box gets a negative offset and hangs over both sides, where the
        // clip cuts it unless DT_NOCLIP is set.
        if (format & DT_CENTER) left = rect->left + (boxWidth - line.width) / 2;
        else if (format & DT_RIGHT) left = rect->right - line.width;
        TextRun run;
        // The run borrows the line's buffers, so lines must stay alive and unchanged until DrawRun
        // returns.
        run.chars = line.chars.data();
        run.count = static_cast<int>(line.chars.size());
        run.dx = line.advances.data();
        run.underlineIndex = line.underlineIndex;
        run.prefixOnly = (format & DT_PREFIXONLY) != 0;
        const POINT origin = ToDevice(*dc, left, top + static_cast<int>(i) * lineHeight);
        DrawRun(target, face, origin.x, origin.y, run, style);
    }
    return result;
}

}  // extern "C"
