// Strict reading of the numbers in FILTERDEMO_* environment variables: digits only, no
// sign, blank or trailing text, and no value past the variable's limit.
#pragma once

#include <cstdint>

namespace host {

// Reads the decimal digits at the start of `text` into `value` and returns the first
// character after them; null when there is no digit or the number exceeds `max`.
const char* ReadDecimal(const char* text, uint64_t max, uint64_t& value);

// Reads the hexadecimal digits (an optional 0x first) at the start of `text`; null when
// there is no digit or the number exceeds `max`.
const char* ReadHexadecimal(const char* text, uint64_t max, uint64_t& value);

// A whole string that is a decimal number from `min` to `max`.
bool ParseDecimal(const char* text, uint64_t min, uint64_t max, uint64_t& value);

// A fault variable's value, "N" or "N:CODE": N from 1 to 4294967295 and CODE in hexadecimal
// with its top bit set (a failure HRESULT; a success would leave the failing call's
// outputs unset). `code` is unchanged when none is given; false, outputs unchanged, for
// anything else.
bool ParseFault(const char* text, uint32_t& count, uint32_t& code);

}  // namespace host
