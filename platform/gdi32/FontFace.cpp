// Font faces on fontconfig and FreeType: lookup, sizing by GDI's height rules, metrics
// from the OS/2 table as GDI reports them, and glyph coverage maps.
#include "FontFace.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace gdi32 {

namespace {

// FreeType and fontconfig, set up once. FreeType is kept for the life of the process (faces
// may be released by static destructors in any order); fontconfig, needed only to find
// faces, is finalised at exit, since its caches otherwise read as leaks to leak checkers.
struct Libraries {
    FT_Library freetype = nullptr;
    bool fontconfig = false;
    Libraries() {
        // A failed init leaves this null, which makes Open return null before any face is looked
        // up.
        if (FT_Init_FreeType(&freetype) != 0) freetype = nullptr;
        fontconfig = FcInit() == FcTrue;
        // Registered only after a successful FcInit, so FcFini never runs without a matching init.
        if (fontconfig) std::atexit(FinishFontconfig);
    }
    static void FinishFontconfig();
};

Libraries& Libs() {
    // Allocated on the heap and never deleted, so no destructor runs at exit and the FreeType
    // handle stays valid for faces released late.
    static Libraries* libs = new Libraries;
    return *libs;
}

void Libraries::FinishFontconfig() {
    Libs().fontconfig = false;  // a face asked for after this falls back to none
    FcFini();
}

// Besides the file to open, this keeps the weight and slant fontconfig really found, which Open
// compares with the request to decide on synthetic bold or slant.
struct Match {
    std::string file;
    int index = 0;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    std::string family;
};

// Asks fontconfig for the best face for a family, weight and slant.
bool MatchFace(const char* familyName, int weight, bool italic, bool fixedPitch, Match& out) {
    if (!Libs().fontconfig) return false;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyName));
    // LOGFONT weights (400 regular, 700 bold) are on the OpenType scale, while fontconfig has its
    // own (80 and 200), so the value must be converted.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (fixedPitch) FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must precede FcFontMatch: the first applies the configured aliases, the
    // second fills in properties still unset. FcFontMatch then returns the closest face, not
    // necessarily the family asked for.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
    if (ok) {
        // The strings belong to the match pattern, so they are copied before FcPatternDestroy
        // releases it.
        out.file = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &out.index) != FcResultMatch) out.index = 0;
        if (FcPatternGetInteger(match, FC_WEIGHT, 0, &out.weight) != FcResultMatch) out.weight = FC_WEIGHT_REGULAR;
        if (FcPatternGetInteger(match, FC_SLANT, 0, &out.slant) != FcResultMatch) out.slant = FC_SLANT_ROMAN;
        if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family)
            out.family = reinterpret_cast<const char*>(family);
    }
    FcPatternDestroy(match);
    return ok;
}

// The generic family fontconfig should fall back to for a LOGFONT's pitch and family.
const char* GenericFamily(BYTE pitchAndFamily) {
    // The high four bits hold the family and the low two the pitch. Roman wins over a fixed pitch,
    // so FF_ROMAN with FIXED_PITCH gives serif, whereas FF_SWISS with FIXED_PITCH reaches the
    // default case and gives monospace.
    switch (pitchAndFamily & 0xF0) {
    case FF_ROMAN: return "serif";
    case FF_MODERN: return "monospace";
    default: return (pitchAndFamily & 0x03) == FIXED_PITCH ? "monospace" : "sans-serif";
    }
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int RoundToInt(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

// Owns the FreeType face, so each early return in Open after the face is stored here also closes
// it.
struct FontFace::Impl {
    FT_Face face = nullptr;
    FT_Int32 loadFlags = FT_LOAD_DEFAULT;
    bool mono = false;
    bool synthBold = false;
    int boldStrength = 0;  // pixels added to every glyph's width and advance
    ~Impl() {
        if (face) FT_Done_Face(face);
    }
};

uint32_t CodePointOf(unsigned char c) {
    // Windows-1252 differs from Latin-1 in 0x80..0x9F; undefined codes map to themselves.
    static const uint16_t HIGH_CODES[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    // Byte 0x93 takes entry 0x13 of the table, 0x201C; byte 0xE9 lies outside the range and stays
    // 0xE9.
    return c >= 0x80 && c < 0xA0 ? HIGH_CODES[c - 0x80] : c;
}

// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
FontFace::~FontFace() = default;

std::unique_ptr<FontFace> FontFace::Open(const LOGFONTA& lf) {
    Libraries& libs = Libs();
    if (!libs.freetype) return nullptr;

    // Zero or a negative weight means regular, and larger values are capped at 1000.
    const int weight = lf.lfWeight <= 0 ? FW_NORMAL : std::min<LONG>(lf.lfWeight, 1000);
    const bool italic = lf.lfItalic != 0;
    const bool fixedPitch = (lf.lfPitchAndFamily & 0x03) == FIXED_PITCH;
    // One byte longer than lfFaceName and zeroed, so a name that fills the whole field still ends
    // in a null.
    char name[LF_FACESIZE + 1] = {};
    std::memcpy(name, lf.lfFaceName, LF_FACESIZE);
    // The platform's logical dialog faces stand for Arial (fontconfig maps that to its metric twin).
    for (const char* logical : {"MS Shell Dlg", "MS Shell Dlg 2", "MS Sans Serif"})
        if (strcasecmp(name, logical) == 0) std::strcpy(name, "Arial");

    // The named face first (fontconfig maps Arial to a metric-compatible face), then the
    // generic family; a face that cannot be loaded or is not scalable is passed over.
    const char* candidates[3] = {name[0] ? name : nullptr, GenericFamily(lf.lfPitchAndFamily), "sans-serif"};
    auto impl = std::make_unique<Impl>();
    // Rewritten by each successful lookup. After the loop it describes the face that was loaded,
    // which the weight, slant and family uses below rely on.
    Match match;
    for (const char* candidate : candidates) {
        if (!candidate || !MatchFace(candidate, weight, italic, fixedPitch, match)) continue;
        FT_Face face = nullptr;
        if (FT_New_Face(libs.freetype, match.file.c_str(), match.index, &face) != 0) continue;
        // The em size is a divisor in all the scaling below, so zero must be refused here.
        if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
            FT_Done_Face(face);
            continue;
        }
        impl->face = face;
        break;
    }
    if (!impl->face) return nullptr;
    FT_Face face = impl->face;
    // LoadGlyph looks glyphs up by Unicode code point, so a Unicode charmap is preferred; a face
    // without one uses its first charmap.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 && face->num_charmaps > 0)
        FT_Set_Charmap(face, face->charmaps[0]);

    // Vertical extent of the cell in font units: the OS/2 Windows metrics when present.
    const double unitsPerEm = face->units_per_EM;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType's descender is negative below the baseline, so it is negated to match the positive
    // usWinDescent.
    double cellAscent = face->ascender, cellDescent = -face->descender;
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        cellAscent = os2->usWinAscent;
        cellDescent = os2->usWinDescent;
    }
    // The cell height is a divisor for positive heights. The substitute values add up to exactly
    // one em.
    if (cellAscent + cellDescent <= 0) {
        cellAscent = unitsPerEm * 0.8;
        cellDescent = unitsPerEm * 0.2;
    }

    // Negative height: the em height; positive: the cell height; zero: the default size.
    const int64_t requested = lf.lfHeight;
    // 64 bits wide so that negating the lowest LONG cannot overflow. With 2048 units per em and a
    // cell of 1854 + 434 units, height 20 gives 20 * 2048 / 2288, an em of 18 pixels, while height
    // -20 gives an em of 20.
    int64_t em = FONT_DEFAULT_EM_PIXELS;
    if (requested < 0) em = -requested;
    if (requested > 0) em = std::max<int64_t>(1, std::llround(requested * unitsPerEm / (cellAscent + cellDescent)));
    if (em > FONT_MAX_EM_PIXELS || requested > FONT_MAX_EM_PIXELS * 2) return nullptr;

    const double scale = static_cast<double>(em) / unitsPerEm;
    int64_t xEm = em;
    if (lf.lfWidth != 0) {
        const double naturalAverage = (os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : unitsPerEm / 2) * scale;
        // Stretches only the horizontal em, so that the average character gets the requested
        // width: at em 16 with a natural average of 8, lfWidth 12 gives 24. The sign of lfWidth is
        // ignored.
        xEm = std::max<int64_t>(1, std::llround(em * std::abs(static_cast<double>(lf.lfWidth)) / naturalAverage));
        if (xEm > FONT_MAX_EM_PIXELS * 4) return nullptr;
    }
    if (FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(xEm), static_cast<FT_UInt>(em)) != 0) return nullptr;
    const double xScale = static_cast<double>(xEm) / unitsPerEm;

    impl->mono = lf.lfQuality == NONANTIALIASED_QUALITY;
    // Embedded bitmaps are turned off so glyphs come from outlines, which can be emboldened and
    // sheared. The hinting target must agree with the render mode Glyph picks from the same mono
    // flag.
    impl->loadFlags = FT_LOAD_NO_BITMAP | (impl->mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    // Bold is faked only when a semibold or heavier weight was asked for and the matched face is
    // lighter. An em of 48 adds 2 pixels, and small sizes add at least 1.
    impl->synthBold = weight >= FW_SEMIBOLD && match.weight < FC_WEIGHT_DEMIBOLD;
    if (impl->synthBold) impl->boldStrength = std::max(1, RoundToInt(em / 24.0));
    // A face that is already italic or oblique is not slanted again. The transform stays on the
    // face and applies to each later glyph load; horizontal advances keep their width.
    if (italic && match.slant == FC_SLANT_ROMAN) {
        FT_Matrix shear{0x10000, 0x3600, 0, 0x10000};  // x += 0.21 y
        FT_Set_Transform(face, &shear, nullptr);
    }

    std::unique_ptr<FontFace> font(new FontFace);
    FontMetrics& m = font->metrics;
    // A positive height is reported exactly as requested, unaffected by the rounding of the em.
    // For the cell of 1854 + 434 units at height 20, the descent is 3.79, rounded to 4, and the
    // ascent is 16.
    if (requested > 0) {
        m.height = static_cast<int>(requested);
        m.descent = RoundToInt(requested * cellDescent / (cellAscent + cellDescent));
    } else {
        m.height = RoundToInt((cellAscent + cellDescent) * scale);
        m.descent = RoundToInt(cellDescent * scale);
    }
    // Found by subtraction rather than rounded separately, so ascent + descent equals height
    // exactly.
    m.ascent = m.height - m.descent;
    m.internalLeading = std::max(0, m.height - static_cast<int>(em));
    const double lineGap = face->height - (face->ascender - face->descender);
    // The line gap counts only as far as the Windows cell has not already used it up. With a line
    // height of 2400, ascender 1900, descender -400 and a cell of 2350 units, this is 100 - (2350
    // - 2300) = 50.
    const double extra = lineGap - ((cellAscent + cellDescent) - (face->ascender - face->descender));
    m.externalLeading = std::max(0, RoundToInt(extra * scale));
    m.aveCharWidth = os2 && os2->xAvgCharWidth > 0 ? RoundToInt(os2->xAvgCharWidth * xScale) : 0;
    m.maxCharWidth = RoundToInt(face->max_advance_width * xScale) + impl->boldStrength;
    // Weight and italic report the request, not the matched face, since the difference is
    // synthesised.
    m.weight = weight;
    m.italic = italic;
    m.fixedPitch = FT_IS_FIXED_WIDTH(face);
    m.underlineThickness = std::max(1, RoundToInt(face->underline_thickness * scale));
    // FreeType gives the centre of the underline, negative below the baseline, so half the
    // thickness is taken off to reach its top row: 3 pixels down and 2 thick gives 2.
    m.underlineOffset = std::max(1, RoundToInt(-face->underline_position * scale - m.underlineThickness / 2.0));
    // Moves the underline up to stay within the descent where it can, but never closer than one
    // row below the baseline.
    if (m.underlineOffset + m.underlineThickness > m.descent)
        m.underlineOffset = std::max(1, m.descent - m.underlineThickness);
    if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
        m.strikeoutThickness = std::max(1, RoundToInt(os2->yStrikeoutSize * scale));
        m.strikeoutOffset = RoundToInt(os2->yStrikeoutPosition * scale) + m.strikeoutThickness / 2;
    } else {
        m.strikeoutThickness = m.underlineThickness;
        m.strikeoutOffset = RoundToInt(em * 0.3);
    }
    font->family = match.family;
    font->impl = std::move(impl);
    // Must follow the move of impl, because Advance loads the glyph through it. This also covers
    // an average width that rounded to 0.
    if (m.aveCharWidth == 0) m.aveCharWidth = font->Advance('x');
    return font;
}

// Fills the face's single glyph slot, so a result must be used before the next load. A character
// the face lacks has index 0 and loads the face's missing-glyph shape.
bool FontFace::LoadGlyph(unsigned char c) {
    FT_Face face = impl->face;
    const FT_UInt index = FT_Get_Char_Index(face, CodePointOf(c));
    return FT_Load_Glyph(face, index, impl->loadFlags) == 0;
}

int FontFace::Advance(unsigned char c) {
    if (!haveAdvance[c]) {
        int advance = 0;
        // The advance is in 64ths of a pixel, and adding 32 rounds it: 500 becomes 532 >> 6 = 8. A
        // failed load is cached as 0.
        if (LoadGlyph(c)) advance = static_cast<int>((impl->face->glyph->advance.x + 32) >> 6) + impl->boldStrength;
        advances[c] = advance;
        haveAdvance[c] = true;
    }
    return advances[c];
}

// An image is made once per byte and not replaced afterwards, so the returned reference stays
// valid as long as the face object.
const GlyphImage& FontFace::Glyph(unsigned char c) {
    if (glyphs[c]) return *glyphs[c];
    auto image = std::make_unique<GlyphImage>();
    FT_GlyphSlot slot = impl->face->glyph;
    if (LoadGlyph(c)) {
        // Widens the outline by the same pixels Advance adds, leaving the height alone. It must
        // come before rendering, which turns the outline into a bitmap.
        if (impl->synthBold && slot->format == FT_GLYPH_FORMAT_OUTLINE)
            FT_Outline_EmboldenXY(&slot->outline, impl->boldStrength * 64, 0);
        if (FT_Render_Glyph(slot, impl->mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& bm = slot->bitmap;
            image->left = slot->bitmap_left;
            image->top = slot->bitmap_top;
            image->width = static_cast<int>(bm.width);
            image->rows = static_cast<int>(bm.rows);
            image->coverage.assign(static_cast<size_t>(image->width) * image->rows, 0);
            for (int y = 0; y < image->rows; ++y) {
                // Coverage rows run top first. With a negative pitch the buffer is read from its
                // last row back: for 3 rows and pitch -4, row 0 starts at byte 8.
                const unsigned char* src = bm.pitch >= 0 ? bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch
                                                         : bm.buffer + static_cast<ptrdiff_t>(image->rows - 1 - y) * -bm.pitch;
                uint8_t* dst = image->coverage.data() + static_cast<size_t>(y) * image->width;
                for (int x = 0; x < image->width; ++x) {
                    // The leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1.
                    if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                        dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
                    else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
                        dst[x] = static_cast<uint8_t>(bm.num_grays == 256 || bm.num_grays < 2
                                                          ? src[x]
                                                          : src[x] * 255 / (bm.num_grays - 1));
                }
            }
        }
    }
    // Stored even when loading or rendering failed; the empty 0 x 0 image then keeps the attempt
    // from being repeated.
    glyphs[c] = std::move(image);
    return *glyphs[c];
}

}  // namespace gdi32
