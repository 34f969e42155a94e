// Font creation (CreateFontA, CreateFontIndirectA, the stock fonts) and the font queries
// of a DC (GetTextMetricsA, GetTextFaceA, GetTextExtentPoint32A).
#include "Fonts.h"

#include <cstring>

#include "DeviceContext.h"
#include "FontFace.h"
#include "TextRun.h"

namespace gdi32 {

// Turns a LOGFONT into a font object and answers a DC's questions about its current font.
// CreateFontA packs its arguments into a LOGFONT and hands them to CreateFontIndirectA, which goes
// through MakeFont to FontFace::Open and registers the result for a handle. StockLogFont only
// supplies descriptions, which the stock object code passes to MakeFont. The query calls find the
// DC, take its current font and read the metrics or family name computed when the face was opened.
// They fail without writing anything when there is no DC or font.
std::unique_ptr<Font> MakeFont(const LOGFONTA& logFont) {
    auto face = FontFace::Open(logFont);
    if (!face) return nullptr;
    auto font = std::make_unique<Font>();
    font->logFont = logFont;
    font->face = std::move(face);
    return font;
}

// Starts from a 13-pixel variable-pitch sans font and changes only what the index requires, so an
// index not listed gets that default. Negative heights ask for an em height rather than a cell
// height.
LOGFONTA StockLogFont(int index) {
    LOGFONTA lf{};
    lf.lfHeight = -FONT_DEFAULT_EM_PIXELS;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = ANSI_CHARSET;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    const char* face = "sans-serif";
    switch (index) {
    case DEFAULT_GUI_FONT:
    case ANSI_VAR_FONT: lf.lfHeight = -11; break;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
        lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
        face = "monospace";
        break;
    default: break;  // SYSTEM_FONT, DEVICE_DEFAULT_FONT
    }
    // The structure was zeroed, so copying at most LF_FACESIZE - 1 characters leaves the name
    // terminated.
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

}  // namespace gdi32

using namespace gdi32;

extern "C" {

// Works on a copy so that the name can be cut to a terminated string without touching the caller's
// structure. When no face can be made, nothing is registered and the result is null.
HFONT WINAPI CreateFontIndirectA(const LOGFONTA* logFont) {
    if (!logFont) return nullptr;
    LOGFONTA lf = *logFont;
    lf.lfFaceName[LF_FACESIZE - 1] = '\0';
    auto font = MakeFont(lf);
    return font ? static_cast<HFONT>(Register(std::move(font))) : nullptr;
}

HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                         DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    // Any nonzero flag is stored as 1, so the byte-sized field can't lose a value such as 0x100 to
    // truncation.
    lf.lfItalic = italic ? 1 : 0;
    lf.lfUnderline = underline ? 1 : 0;
    lf.lfStrikeOut = strikeOut ? 1 : 0;
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    // A null name leaves the field empty, which makes FontFace::Open go straight to the generic
    // family for the pitch.
    if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA metrics) {
    DeviceContext* dc = FindDC(hdc);
    Font* font = dc ? CurrentFont(*dc) : nullptr;
    if (!font || !metrics) return FALSE;
    const FontMetrics& m = font->face->Metrics();
    // Filled locally and copied out in one step at the end, after all the checks have passed.
    TEXTMETRICA tm{};
    tm.tmHeight = m.height;
    tm.tmAscent = m.ascent;
    tm.tmDescent = m.descent;
    tm.tmInternalLeading = m.internalLeading;
    tm.tmExternalLeading = m.externalLeading;
    tm.tmAveCharWidth = m.aveCharWidth;
    tm.tmMaxCharWidth = m.maxCharWidth;
    tm.tmWeight = m.weight;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = m.italic ? 1 : 0;
    tm.tmUnderlined = font->logFont.lfUnderline;
    tm.tmStruckOut = font->logFont.lfStrikeOut;
    // TMPF_FIXED_PITCH has the reverse of its apparent meaning in the Windows API: the bit is set
    // for variable-pitch fonts. The family bits come from the request, the pitch from the face
    // actually loaded.
    tm.tmPitchAndFamily = static_cast<BYTE>((font->logFont.lfPitchAndFamily & 0xF0) | TMPF_VECTOR | TMPF_TRUETYPE |
                                            (m.fixedPitch ? 0 : TMPF_FIXED_PITCH));
    tm.tmCharSet = font->logFont.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : font->logFont.lfCharSet;
    *metrics = tm;
    return TRUE;
}

// Reports the family that fontconfig resolved, which can differ from the name requested. Without a
// buffer it returns the size needed, terminator included.
int WINAPI GetTextFaceA(HDC hdc, int count, LPSTR faceName) {
    DeviceContext* dc = FindDC(hdc);
    Font* font = dc ? CurrentFont(*dc) : nullptr;
    if (!font) return 0;
    const std::string& name = font->face->FamilyName();
    if (!faceName) return static_cast<int>(name.size()) + 1;
    if (count <= 0) return 0;
    // One byte is kept for the terminator. An 11-character name with a count of 8 copies 7
    // characters and returns 7, and a count of 1 writes just the terminator.
    const size_t n = name.size() < static_cast<size_t>(count - 1) ? name.size() : static_cast<size_t>(count - 1);
    std::memcpy(faceName, name.data(), n);
    faceName[n] = '\0';
    return static_cast<int>(n);
}

BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, LPSIZE size) {
    DeviceContext* dc = FindDC(hdc);
    Font* font = dc ? CurrentFont(*dc) : nullptr;
    // A null text is accepted when count is 0.
    if (!font || !size || count < 0 || (count > 0 && !text)) return FALSE;
    size->cx = RunWidth(*font->face, reinterpret_cast<const unsigned char*>(text), count, nullptr);
    // The height is that of the font's cell, whatever the characters are.
    size->cy = font->face->Metrics().height;
    return TRUE;
}

}  // extern "C"
