// Display texts of Direct3D 9 values and the bounded string copy.
#include <gtest/gtest.h>

#include <string.h>

#include <d3d9.h>

#include "foundation/Names.h"
#include "foundation/StringCopy.h"

namespace {

// Each row is looked up twice, with and without the prefix. The fallback text has no prefix and
// must come back whole both ways: cutting the seven characters of "D3DFMT_" from it would leave "
// format". Value 0 is a listed format named UNKNOWN, distinct from values the table lacks.
TEST(FormatName, FullAndShortTexts) {
    struct Case {
        UINT format;
        const char* full;
        const char* shortText;
    } cases[] = {
        {22, "D3DFMT_X8R8G8B8", "X8R8G8B8"},
        {20, "D3DFMT_R8G8B8", "R8G8B8"},
        {0, "D3DFMT_UNKNOWN", "UNKNOWN"},
        {117, "D3DFMT_CxV8U8", "CxV8U8"},
        {80, "D3DFMT_D16", "D16"},
        {MAKEFOURCC('D', 'X', 'T', '5'), "D3DFMT_DXT5", "DXT5"},
        {MAKEFOURCC('M', 'E', 'T', '1'), "D3DFMT_MULTI2_ARGB8", "MULTI2_ARGB8"},
        {37, "Unknown format", "Unknown format"},
        {82, "Unknown format", "Unknown format"},  // a Direct3D 9 format the table leaves out
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(FormatName(static_cast<D3DFORMAT>(c.format), true), c.full) << c.format;
        EXPECT_STREQ(FormatName(static_cast<D3DFORMAT>(c.format), false), c.shortText) << c.format;
    }
}

TEST(EnumerationNames, KnownAndUnknownValues) {
    using NameOf = const char* (*)(UINT);
    // DeviceTypeName takes the enum, so this captureless lambda wraps it to fit the UINT function
    // pointer the table stores.
    const NameOf deviceType = [](UINT value) { return DeviceTypeName(static_cast<D3DDEVTYPE>(value)); };
    // Rows sit on both sides of each range's end: 16 samples is named and 17 is not, vertex
    // processing 3 is named and 4 is not. Present intervals are single bits, so 3, which is 1 | 2,
    // has no name.
    const struct Case {
        NameOf name;
        UINT value;
        const char* text;
    } cases[] = {
        {deviceType, D3DDEVTYPE_HAL, "D3DDEVTYPE_HAL"},
        {deviceType, D3DDEVTYPE_SW, "D3DDEVTYPE_SW"},
        {deviceType, 0, "Unknown devType"},
        {MultisampleTypeName, 0, "D3DMULTISAMPLE_NONE"},
        {MultisampleTypeName, 1, "D3DMULTISAMPLE_NONMASKABLE"},
        {MultisampleTypeName, 2, "D3DMULTISAMPLE_2_SAMPLES"},
        {MultisampleTypeName, 16, "D3DMULTISAMPLE_16_SAMPLES"},
        {MultisampleTypeName, 17, "Unknown Multisample Type"},
        {VertexProcessingTypeName, 0, "SOFTWARE_VP"},
        {VertexProcessingTypeName, 3, "PURE_HARDWARE_VP"},
        {VertexProcessingTypeName, 4, "Unknown VertexProcessingType"},
        {PresentIntervalName, 0, "D3DPRESENT_INTERVAL_DEFAULT"},
        {PresentIntervalName, 4, "D3DPRESENT_INTERVAL_THREE"},
        {PresentIntervalName, 8, "D3DPRESENT_INTERVAL_FOUR"},
        {PresentIntervalName, 0x80000000u, "D3DPRESENT_INTERVAL_IMMEDIATE"},
        {PresentIntervalName, 3, "Unknown PresentInterval"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.name(c.value), c.text) << c.value;
}

TEST(CopyStringBounded, TruncatesTerminatesAndZeroFills) {
    char buffer[8];
    // Filling with 'x' first proves that the zeros checked below were written by the copy.
    memset(buffer, 'x', sizeof(buffer));
    ASSERT_EQ(CopyStringBounded(buffer, "abc", 8), S_OK);
    EXPECT_STREQ(buffer, "abc");
    for (int i = 3; i < 8; i++) EXPECT_EQ(buffer[i], '\0') << i;

    // Twelve characters into eight bytes leaves seven and the terminator; truncation still returns
    // S_OK, so a caller cannot detect it from the result.
    ASSERT_EQ(CopyStringBounded(buffer, "abcdefghijkl", 8), S_OK);
    EXPECT_STREQ(buffer, "abcdefg");

    char one[1] = {'x'};
    ASSERT_EQ(CopyStringBounded(one, "abc", 1), S_OK);
    EXPECT_EQ(one[0], '\0');
}

TEST(CopyStringBounded, RejectsNullPointersAndEmptyCapacity) {
    // These four bytes have no terminator, so the final check compares memory instead of strings.
    // It shows that a rejected call writes nothing, not even a terminating zero.
    char buffer[4] = {'k', 'e', 'e', 'p'};
    EXPECT_EQ(CopyStringBounded(nullptr, "a", 4), E_INVALIDARG);
    EXPECT_EQ(CopyStringBounded(buffer, nullptr, 4), E_INVALIDARG);
    EXPECT_EQ(CopyStringBounded(buffer, "a", 0), E_INVALIDARG);
    EXPECT_EQ(CopyStringBounded(buffer, "a", -1), E_INVALIDARG);
    EXPECT_EQ(memcmp(buffer, "keep", 4), 0);
}

}  // namespace
