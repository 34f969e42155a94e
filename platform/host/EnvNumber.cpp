// Strict number parsing for environment variables; see host/EnvNumber.h.
#include "host/EnvNumber.h"

namespace host {
namespace {

// Turns text into bounded unsigned numbers through one digit loop, ReadDigits, which the decimal
// and hexadecimal readers share. Each reader returns where it stopped, so callers can check for a
// separator or the end. ParseDecimal and ParseFault write their outputs only after the whole
// string has passed.
int DigitValue(char c, int base) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
    return d < base ? d : -1;
}

const char* ReadDigits(const char* text, int base, uint64_t max, uint64_t& value) {
    if (!text) return nullptr;
    uint64_t v = 0;
    const char* p = text;
    for (int d; (d = DigitValue(*p, base)) >= 0; ++p) {
        // Tests before multiplying, so v cannot wrap. With base 10 and max 300, v = 30 accepts
        // digit 0 (300 / 10 = 30) but refuses 1 (299 / 10 = 29).
        if (uint64_t(d) > max || v > (max - uint64_t(d)) / uint64_t(base)) return nullptr;
        v = v * uint64_t(base) + uint64_t(d);
    }
    if (p == text) return nullptr;
    value = v;
    return p;
}

}  // namespace

const char* ReadDecimal(const char* text, uint64_t max, uint64_t& value) { return ReadDigits(text, 10, max, value); }

const char* ReadHexadecimal(const char* text, uint64_t max, uint64_t& value) {
    if (text && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
    return ReadDigits(text, 16, max, value);
}

bool ParseDecimal(const char* text, uint64_t min, uint64_t max, uint64_t& value) {
    uint64_t v = 0;
    const char* end = ReadDecimal(text, max, v);
    if (!end || *end || v < min) return false;
    value = v;
    return true;
}

bool ParseFault(const char* text, uint32_t& count, uint32_t& code) {
    // c starts as the caller's code, so "N" alone writes that same value back.
    uint64_t n = 0, c = code;
    const char* end = ReadDecimal(text, UINT32_MAX, n);
    if (!end || n == 0) return false;
    if (*end == ':') {
        end = ReadHexadecimal(end + 1, UINT32_MAX, c);
        if (!end || c < 0x80000000u) return false;
    }
    if (*end) return false;
    count = static_cast<uint32_t>(n);
    code = static_cast<uint32_t>(c);
    return true;
}

}  // namespace host
