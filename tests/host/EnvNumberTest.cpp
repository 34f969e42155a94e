// Numbers in FILTERDEMO_* variables: digits only, within the variable's limit, and fault
// values that name failure codes only.
#include <gtest/gtest.h>

#include "host/EnvNumber.h"

namespace {

// ParseDecimal's two limits are inclusive: with 1 and 999, "999" is taken while "0" and "1000" are
// refused. The whole text has to be digits, so a blank, a sign or a suffix on either side fails
// it.
TEST(EnvNumber, DecimalsAreDigitsOnlyWithinTheirRange) {
    struct Case {
        const char* text;
        bool accepted;
        uint64_t value;
    };
    const Case cases[] = {
        {"5", true, 5},           {"999", true, 999},   {"1000", false, 0}, {"0", false, 0},
        {" 5", false, 0},         {"5 ", false, 0},     {"-1", false, 0},   {"+5", false, 0},
        {"", false, 0},           {"0x10", false, 0},   {"5K", false, 0},
        {"99999999999999999999999", false, 0},  // past 2^64: no wrap-around into range
        {"18446744073709552615", false, 0},
    };
    for (const Case& c : cases) {
        // No row has 77 as its value, so finding 77 afterwards proves that a refused text left the
        // caller's variable unwritten.
        uint64_t value = 77;
        EXPECT_EQ(host::ParseDecimal(c.text, 1, 999, value), c.accepted) << '"' << c.text << '"';
        EXPECT_EQ(value, c.accepted ? c.value : 77u) << '"' << c.text << '"';
    }
    // With UINT64_MAX as the limit no uint64_t can compare above it, so 2^64 is refused only if
    // the parser notices the overflow while it adds digits.
    uint64_t value = 0;
    EXPECT_TRUE(host::ParseDecimal("18446744073709551615", 0, UINT64_MAX, value));
    EXPECT_EQ(value, UINT64_MAX);
    EXPECT_FALSE(host::ParseDecimal("18446744073709551616", 0, UINT64_MAX, value));
}

// A success code as the injected result would make the call succeed without its outputs
// (CreateDevice returning S_OK and no device).
TEST(EnvNumber, FaultsTakeACountAndAFailureCodeOnly) {
    struct Case {
        const char* text;
        bool accepted;
        uint32_t count;
        uint32_t code;
    };
    // The code after the colon is hexadecimal, 0x optional, and needs its top bit set: 8007000E
    // passes, 7FFFFFFF does not. "1:180004005" has nine digits; cut to 32 bits it would become
    // 80004005 and look like a failure code.
    const Case cases[] = {
        {"3", true, 3, 0x80004005},
        {"2:8876017C", true, 2, 0x8876017C},
        {"1:0x8007000E", true, 1, 0x8007000E},
        {"4294967295", true, 4294967295u, 0x80004005},
        {"1:0", false, 0, 0},
        {"1:1", false, 0, 0},
        {"1:7FFFFFFF", false, 0, 0},
        {"0", false, 0, 0},
        {"-1", false, 0, 0},
        {" 5", false, 0, 0},
        {"4294967296", false, 0, 0},
        {"1:", false, 0, 0},
        {"1:-80004005", false, 0, 0},
        {"1:180004005", false, 0, 0},
        {"1:80004005 ", false, 0, 0},
        {"1x", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        // A text without a code must end with 0x80004005, which is also the starting value here.
        uint32_t count = 77, code = 0x80004005;
        EXPECT_EQ(host::ParseFault(c.text, count, code), c.accepted) << '"' << c.text << '"';
        EXPECT_EQ(count, c.accepted ? c.count : 77u) << '"' << c.text << '"';
        EXPECT_EQ(code, c.accepted ? c.code : 0x80004005u) << '"' << c.text << '"';
    }
}

}  // namespace
