// Fonts: face lookup, GDI height rules, metrics and extents, grey-level and monochrome coverage.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <set>

#include "gdi32/DibCanvas.h"

namespace {

const int ARIAL_12PT_AT_96DPI = -16;  // -MulDiv(12, 96, 72)

TEST(Fonts, ArialTwelvePointBoldHasSaneMetrics) {
    DibCanvas c(8, 8);
    c.Use(MakeFont(ARIAL_12PT_AT_96DPI, FW_BOLD, ANTIALIASED_QUALITY));
    ASSERT_NE(c.font, nullptr);
    char face[LF_FACESIZE] = {};
    ASSERT_GT(GetTextFaceA(c.dc, sizeof face, face), 0);
    EXPECT_STREQ(face, "Liberation Sans");  // fontconfig's metric-compatible stand-in for Arial

    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(c.dc, &tm));
    EXPECT_GE(tm.tmHeight, 18);
    EXPECT_LE(tm.tmHeight, 19);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 16);  // negative height = character height
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    EXPECT_GT(tm.tmAveCharWidth, 0);
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_TRUETYPE);

    SIZE label{}, space{};
    ASSERT_TRUE(GetTextExtentPoint32A(c.dc, "BICUBLC", 7, &label));
    EXPECT_GE(label.cx, 55);
    EXPECT_LE(label.cx, 75);
    EXPECT_EQ(label.cy, tm.tmHeight);
    ASSERT_TRUE(GetTextExtentPoint32A(c.dc, " ", 1, &space));
    EXPECT_GT(space.cx, 0);
    EXPECT_EQ(space.cy, tm.tmHeight);

    // Bold is wider than regular weight; extents add up character by character.
    DibCanvas regular(8, 8);
    regular.Use(MakeFont(ARIAL_12PT_AT_96DPI, FW_NORMAL, ANTIALIASED_QUALITY));
    SIZE thin{}, b{}, i{};
    GetTextExtentPoint32A(regular.dc, "BICUBLC", 7, &thin);
    EXPECT_LT(thin.cx, label.cx);
    GetTextExtentPoint32A(c.dc, "B", 1, &b);
    GetTextExtentPoint32A(c.dc, "I", 1, &i);
    SIZE bi{};
    GetTextExtentPoint32A(c.dc, "BI", 2, &bi);
    EXPECT_EQ(bi.cx, b.cx + i.cx);
}

TEST(Fonts, PositiveHeightIsTheCellHeightAndZeroGivesTheDefaultSize) {
    DibCanvas c(8, 8);
    for (int cell : {12, 18, 40}) {
        c.Use(MakeFont(cell, FW_NORMAL, ANTIALIASED_QUALITY));
        TEXTMETRICA tm{};
        ASSERT_TRUE(GetTextMetricsA(c.dc, &tm));
        EXPECT_EQ(tm.tmHeight, cell);
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, cell);
    }
    c.Use(MakeFont(0, FW_NORMAL, ANTIALIASED_QUALITY));
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(c.dc, &tm));
    EXPECT_GE(tm.tmHeight, 12);
    EXPECT_LE(tm.tmHeight, 20);
}

TEST(Fonts, NonzeroWidthSetsTheAverageCharacterWidth) {
    DibCanvas c(8, 8);
    for (int width : {5, 12}) {
        c.Use(CreateFontA(-16, width, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial"));
        TEXTMETRICA tm{};
        ASSERT_TRUE(GetTextMetricsA(c.dc, &tm));
        EXPECT_NEAR(tm.tmAveCharWidth, width, 1) << width;
        EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 16) << width;  // the height is unchanged
    }
}

// Draws the label white on black and returns the set of blue-byte coverage values.
std::set<unsigned> Coverage(DWORD quality) {
    DibCanvas c(96, 24);
    c.Use(MakeFont(ARIAL_12PT_AT_96DPI, FW_BOLD, quality));
    SetTextColor(c.dc, RGB(255, 255, 255));
    SetBkColor(c.dc, RGB(0, 0, 0));
    c.Clear(0xFFFFFFFFu);
    EXPECT_TRUE(ExtTextOutA(c.dc, 2, 2, ETO_OPAQUE, nullptr, "BICUBLC", 7, nullptr));
    std::set<unsigned> values;
    for (int y = 2; y < 20; ++y)
        for (int x = 2; x < 70; ++x) {
            const uint32_t p = c.At(x, y);
            EXPECT_EQ(p >> 24, 0u);  // GDI leaves 0 in the top byte
            EXPECT_EQ((p >> 8) & 0xFF, p & 0xFF);  // grey: all channels carry the coverage
            values.insert(p & 0xFF);
        }
    return values;
}

TEST(Fonts, AntialiasedQualityGivesGreyLevelsAndNonantialiasedOnlyBlackAndWhite) {
    const std::set<unsigned> grey = Coverage(ANTIALIASED_QUALITY);
    ASSERT_TRUE(grey.count(0));
    size_t partial = 0;
    for (unsigned v : grey) partial += v > 0 && v < 255;
    EXPECT_GE(partial, 8u);

    const std::set<unsigned> mono = Coverage(NONANTIALIASED_QUALITY);
    EXPECT_EQ(mono, (std::set<unsigned>{0, 255}));
}

TEST(Fonts, ItalicAndUnknownFacesStillGiveAFont) {
    DibCanvas c(8, 8);
    c.Use(MakeFont(ARIAL_12PT_AT_96DPI, FW_NORMAL, ANTIALIASED_QUALITY, "Arial", TRUE));
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(c.dc, &tm));
    EXPECT_EQ(tm.tmItalic, 1);

    // A face nobody has falls back to a sans face of the same size.
    c.Use(MakeFont(ARIAL_12PT_AT_96DPI, FW_NORMAL, ANTIALIASED_QUALITY, "No Such Face 123"));
    ASSERT_NE(c.font, nullptr);
    ASSERT_TRUE(GetTextMetricsA(c.dc, &tm));
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 16);
    LOGFONTA lf{};
    ASSERT_EQ(GetObjectA(c.font, sizeof lf, &lf), static_cast<int>(sizeof lf));
    EXPECT_STREQ(lf.lfFaceName, "No Such Face 123");
    EXPECT_EQ(lf.lfHeight, ARIAL_12PT_AT_96DPI);

    // Windows-1252 characters above 0x7F are drawn, e.g. the euro sign at 0x80.
    SIZE euro{};
    ASSERT_TRUE(GetTextExtentPoint32A(c.dc, "\x80", 1, &euro));
    EXPECT_GT(euro.cx, 0);
}

TEST(Fonts, BadArgumentsFail) {
    EXPECT_EQ(MakeFont(-100000, FW_NORMAL, ANTIALIASED_QUALITY), nullptr);  // beyond any rasteriser size
    EXPECT_EQ(MakeFont(100000, FW_NORMAL, ANTIALIASED_QUALITY), nullptr);
    EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);
    // A face name longer than LF_FACESIZE is cut, not overrun.
    const std::string longName(200, 'x');
    HFONT f = MakeFont(-12, FW_NORMAL, ANTIALIASED_QUALITY, longName.c_str());
    ASSERT_NE(f, nullptr);
    LOGFONTA lf{};
    GetObjectA(f, sizeof lf, &lf);
    EXPECT_EQ(std::strlen(lf.lfFaceName), static_cast<size_t>(LF_FACESIZE - 1));
    DeleteObject(f);

    DibCanvas c(8, 8);
    SIZE size{};
    EXPECT_FALSE(GetTextExtentPoint32A(nullptr, "A", 1, &size));
    EXPECT_FALSE(GetTextExtentPoint32A(c.dc, "A", 1, nullptr));
    EXPECT_FALSE(GetTextExtentPoint32A(c.dc, nullptr, 1, &size));
    EXPECT_FALSE(GetTextExtentPoint32A(c.dc, "A", -1, &size));
    TEXTMETRICA tm{};
    EXPECT_FALSE(GetTextMetricsA(nullptr, &tm));
    // The DC's default font answers when no font was selected; an empty string has no width.
    ASSERT_TRUE(GetTextExtentPoint32A(c.dc, "", 0, &size));
    EXPECT_EQ(size.cx, 0);
    EXPECT_GT(size.cy, 0);
}

}  // namespace
