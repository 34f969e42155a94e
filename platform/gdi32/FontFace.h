// A rasterisable font face for one LOGFONT: face lookup through fontconfig, FreeType
// outlines at the requested size, GDI-style metrics and a cache of glyph coverage maps.
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace gdi32 {

struct GlyphImage {
    int left = 0;   // pixels from the pen position to the first column
    int top = 0;    // pixels from the baseline up to the first row
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> coverage;  // width * rows, 0..255, rows top first
};

struct FontMetrics {
    int height = 0;  // ascent + descent: the cell height
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    int weight = FW_NORMAL;
    bool italic = false;
    bool fixedPitch = false;
    int underlineOffset = 0;  // pixels below the baseline to the underline's top row
    int underlineThickness = 1;
    int strikeoutOffset = 0;  // pixels above the baseline to the strike-out's top row
    int strikeoutThickness = 1;
};

class FontFace {
public:
    // The face fontconfig resolves for the LOGFONT (falling back to any sans face); null
    // when no scalable face can be loaded or the size is out of range.
    static std::unique_ptr<FontFace> Open(const LOGFONTA& logFont);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const FontMetrics& Metrics() const { return metrics; }
    const std::string& FamilyName() const { return family; }

    // Advance width in pixels of a Windows-1252 character.
    int Advance(unsigned char c);
    // Coverage map of a Windows-1252 character.
    const GlyphImage& Glyph(unsigned char c);

private:
    FontFace() = default;
    bool LoadGlyph(unsigned char c);

    struct Impl;
    std::unique_ptr<Impl> impl;
    FontMetrics metrics;
    std::string family;
    std::array<int, 256> advances{};
    std::array<bool, 256> haveAdvance{};
    std::array<std::unique_ptr<GlyphImage>, 256> glyphs;
};

// Unicode code point of a Windows-1252 byte.
uint32_t CodePointOf(unsigned char c);

// Largest em height, in pixels, a font may ask for.
constexpr int FONT_MAX_EM_PIXELS = 2048;
// Em height of a font created with height 0, and of the DC's default font.
constexpr int FONT_DEFAULT_EM_PIXELS = 13;

}  // namespace gdi32
