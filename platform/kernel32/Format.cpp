// wsprintfA and wvsprintfA: the platform's small formatter (no floating point), output
// limited to 1024 characters including the terminator.
#include <windows.h>

#include <cstring>
#include <string>

namespace {

// Turns a format string and its arguments into text in the caller's buffer. wsprintfA only gathers
// its arguments for wvsprintfA, which parses each conversion into a Conversion record and sends
// integers through Digits and EmitNumber. The text grows in a std::string and reaches dst in one
// copy at the end, cut to fit the limit. No buffer size is passed in, so the caller must supply
// room for the whole result.
constexpr size_t WSPRINTF_LIMIT = 1024;  // characters, terminator included

struct Conversion {
    bool left = false, plus = false, space = false, zero = false, alt = false;
    int width = 0;
    // -1 means no precision was given, which differs from 0: "%d" of 0 prints "0", while "%.0d" of
    // 0 prints no digits.
    int precision = -1;
};

void Pad(std::string& out, size_t count, char c) { out.append(count, c); }

// Emits a number's digits with sign/prefix, precision and width applied.
void EmitNumber(std::string& out, const Conversion& s, const std::string& prefix, std::string digits) {
    if (s.precision >= 0) {
        if (s.precision == 0 && digits == "0") digits.clear();
        // Precision counts digits alone, not the sign: "%.5d" of -42 gives "-00042".
        if (static_cast<int>(digits.size()) < s.precision) digits.insert(0, s.precision - digits.size(), '0');
    }
    size_t len = prefix.size() + digits.size();
    size_t width = static_cast<size_t>(s.width);
    // Tested before the zero flag, so '-' wins over '0': "%-05d" of 42 gives "42" and three
    // blanks.
    if (s.left) {
        out += prefix;
        out += digits;
        if (len < width) Pad(out, width - len, ' ');
    } else if (s.zero && s.precision < 0) {
        // The prefix goes out before the zeros so that the sign stays in front: "%05d" of -42 has
        // len 3, so two zeros follow the '-' and the result is "-0042".
        out += prefix;
        if (len < width) Pad(out, width - len, '0');
        out += digits;
    } else {
        if (len < width) Pad(out, width - len, ' ');
        out += prefix;
        out += digits;
    }
}

// Takes the lowest digit first and inserts each one at the front: 26 in base 16 yields "a", then
// "1a". The do-while makes 0 come out as "0" rather than empty; base may be at most 16, the size
// of the digit set.
std::string Digits(unsigned long long v, unsigned base, bool upper) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string d;
    do {
        d.insert(d.begin(), set[v % base]);
        v /= base;
    } while (v);
    return d;
}

}  // namespace

extern "C" {

int WINAPI wvsprintfA(LPSTR dst, LPCSTR format, va_list args) {
    if (!dst) return 0;
    if (!format) {
        dst[0] = '\0';
        return 0;
    }
    std::string out;
    // The size check only stops new work once the limit is reached; a single conversion can still
    // overshoot it, hence the trim after the loop.
    for (const char* p = format; *p && out.size() < WSPRINTF_LIMIT; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        const char* start = p++;
        Conversion s;
        for (;; ++p) {
            if (*p == '-') s.left = true;
            else if (*p == '+') s.plus = true;
            else if (*p == ' ') s.space = true;
            else if (*p == '0') s.zero = true;
            else if (*p == '#') s.alt = true;
            else break;
        }
        while (*p >= '0' && *p <= '9') s.width = s.width * 10 + (*p++ - '0');
        if (*p == '.') {
            ++p;
            s.precision = 0;
            while (*p >= '0' && *p <= '9') s.precision = s.precision * 10 + (*p++ - '0');
        }
        if (*p == 'l' || *p == 'h') ++p;  // size prefixes: every integer is 32 bits here
        switch (*p) {
            case 'd':
            case 'i': {
                // The platform's long is 32 bits wide, so %ld takes the same argument as %d.
                long long v = va_arg(args, int);
                std::string prefix = v < 0 ? "-" : s.plus ? "+" : s.space ? " " : "";
                // Adding 1 before negating keeps the negation in range even for the lowest value:
                // -5 becomes -4, then 4, then 5.
                unsigned long long mag = v < 0 ? static_cast<unsigned long long>(-(v + 1)) + 1 : v;
                EmitNumber(out, s, prefix, Digits(mag, 10, false));
                break;
            }
            case 'u':
            case 'x':
            case 'X': {
                unsigned long long v = va_arg(args, unsigned int);
                std::string prefix;
                // Zero gets no prefix: "%#x" of 255 gives "0xff", but of 0 just "0".
                if (*p != 'u' && s.alt && v) prefix = *p == 'x' ? "0x" : "0X";
                EmitNumber(out, s, prefix, Digits(v, *p == 'u' ? 10 : 16, *p == 'X'));
                break;
            }
            case 'c': {
                char c = static_cast<char>(va_arg(args, int));
                if (!s.left && s.width > 1) Pad(out, s.width - 1, ' ');
                out += c;
                if (s.left && s.width > 1) Pad(out, s.width - 1, ' ');
                break;
            }
            case 's': {
                const char* str = va_arg(args, const char*);
                if (!str) str = "(null)";
                size_t n = std::strlen(str);
                // Precision caps the characters taken, and padding is worked out from the capped
                // length: "%5.3s" of "abcdef" gives two blanks and "abc".
                if (s.precision >= 0 && static_cast<size_t>(s.precision) < n) n = s.precision;
                size_t width = static_cast<size_t>(s.width);
                if (!s.left && n < width) Pad(out, width - n, ' ');
                out.append(str, n);
                if (s.left && n < width) Pad(out, width - n, ' ');
                break;
            }
            case '%':
                out += '%';
                break;
            case '\0':
                // Stepping back lets the loop's ++p land on the terminator again; otherwise the
                // scan would run past the end of the format.
                --p;  // a lone '%' at the end is dropped
                break;
            default:
                // Unknown conversions are copied as written.
                out.append(start, p + 1);
                break;
        }
    }
    if (out.size() > WSPRINTF_LIMIT - 1) out.resize(WSPRINTF_LIMIT - 1);
    std::memcpy(dst, out.data(), out.size());
    dst[out.size()] = '\0';
    return static_cast<int>(out.size());
}

int WINAPIV wsprintfA(LPSTR dst, LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    int n = wvsprintfA(dst, format, args);
    va_end(args);
    return n;
}

}  // extern "C"
