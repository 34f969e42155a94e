// CopyStringBounded: a length-limited copy that always leaves a terminated string.
#pragma once

#include <windows.h>

// Copies at most `capacity` characters of `source` into `destination`, zero-fills the rest
// of the buffer when the source is shorter, and stores a terminating zero at
// destination[capacity - 1]. S_OK, or E_INVALIDARG for a null pointer or a capacity below 1.
HRESULT CopyStringBounded(char* destination, const char* source, int capacity);
