// CopyStringBounded over strncpy semantics with a guaranteed terminator.
#include "foundation/StringCopy.h"

#include <string.h>

HRESULT CopyStringBounded(char* destination, const char* source, int capacity) {
    if (destination == nullptr || source == nullptr || capacity < 1) return E_INVALIDARG;
    strncpy(destination, source, static_cast<size_t>(capacity));
    destination[capacity - 1] = '\0';
    return S_OK;
}
