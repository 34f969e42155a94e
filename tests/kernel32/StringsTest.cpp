// kernel32 string helpers, wsprintfA and MulDiv.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// Runs the string, formatting, arithmetic and process calls with fixed input and compares the
// return value, the buffer written, or both. The tests share no state of their own, so they can
// run in any order.
TEST(WsprintfTest, FormatsTheDocumentedConversions) {
    char buf[1100];
    const struct {
        std::string expected;
        int length;
    } results[] = {
        {"60 fps (1020x180), X8R8G8B8", 27},
    };
    EXPECT_EQ(wsprintfA(buf, "%d fps (%dx%d), %s", 60, 1020, 180, "X8R8G8B8"), results[0].length);
    EXPECT_EQ(std::string(buf), results[0].expected);

    // Each call overwrites buf, so the result is handed back as a std::string copy.
    auto f = [&](const char* fmt, auto... args) {
        wsprintfA(buf, fmt, args...);
        return std::string(buf);
    };
    EXPECT_EQ(f("%d|%i|%u", -5, 7, 4000000000u), "-5|7|4000000000");
    EXPECT_EQ(f("%x|%X|%#x|%08lx", 255, 255, 255, 0xBEEFu), "ff|FF|0xff|0000beef");
    EXPECT_EQ(f("%5d|%-5d|%05d|%+d", 42, 42, -42, 42), "   42|42   |-0042|+42");
    EXPECT_EQ(f("%.3s|%6s|%-6s|", "abcdef", "ab", "ab"), "abc|    ab|ab    |");
    // The smallest int is written as a subtraction because 2147483648 does not fit an int before
    // the minus sign applies.
    EXPECT_EQ(f("%c%c|%%|%ld|%lu", 'o', 'k', -2147483647 - 1, 4294967295u), "ok|%|-2147483648|4294967295");
    EXPECT_EQ(f("%.4d|%s", 7, static_cast<const char*>(nullptr)), "0007|(null)");
    // A lone percent sign at the end of the format prints nothing, but the blank before it stays.
    EXPECT_EQ(f("%d %", 1), "1 ");
}

TEST(WsprintfTest, OutputStopsAt1024CharactersIncludingTheTerminator) {
    std::string longText(2000, 'x');
    char buf[2100];
    // The limit of 1024 counts the terminator, which leaves 1023 characters; buf is larger, so a
    // longer result would show.
    EXPECT_EQ(wsprintfA(buf, "%s", longText.c_str()), 1023);
    EXPECT_EQ(std::string(buf), std::string(1023, 'x'));
}

TEST(StringsTest, BoundedCopyAlwaysTerminates) {
    char buf[8] = "zzzzzzz";
    // The count includes the terminator: 5 leaves room for four characters.
    lstrcpynA(buf, "abcdefghij", 5);
    EXPECT_STREQ(buf, "abcd");
    lstrcpynA(buf, "ab", 8);
    EXPECT_STREQ(buf, "ab");
    EXPECT_EQ(lstrlenA(nullptr), 0);
    EXPECT_EQ(lstrlenA("abc"), 3);
    char cat[16] = "ab";
    lstrcatA(cat, "cd");
    // cat holds "abcd" here, so cat + 4 is its terminator and the copy appends.
    EXPECT_STREQ(lstrcpyA(cat + 4, "!"), "!");
    EXPECT_STREQ(cat, "abcd!");
    EXPECT_EQ(lstrcmpiA("ABC", "abc"), 0);
    EXPECT_LT(lstrcmpA("abc", "abd"), 0);
}

// Halves round away from zero: 5/2 gives 3 and -5/2 gives -3, while 7/3 gives 2. A zero divisor or
// a quotient beyond int gives -1. In the last case only the product overflows 32 bits, so it must
// be held in a wider type.
TEST(MulDivTest, RoundsToNearestAndFailsOnOverflowOrZero) {
    const struct {
        int a, b, c, expected;
    } cases[] = {{12, 96, 72, 16}, {-12, 96, 72, -16}, {5, 1, 2, 3},   {-5, 1, 2, -3},
                 {7, 1, 3, 2},     {1, 1, 0, -1},      {0x7FFFFFFF, 2, 1, -1}, {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}};
    for (const auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(ProcessTest, LastErrorAndModuleHandle) {
    SetLastError(1234);
    EXPECT_EQ(GetLastError(), 1234u);
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
    EXPECT_EQ(GetModuleHandleA(nullptr), GetModuleHandleA(nullptr));
    EXPECT_EQ(GetModuleHandleA("other.dll"), nullptr);
    ::testing::internal::CaptureStderr();
    OutputDebugStringA("trace line\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "trace line\n");
}

}  // namespace
