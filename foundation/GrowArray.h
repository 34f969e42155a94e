// GrowArray: the application's one container, an append-only list that stores either
// fixed-size value blocks or plain pointers, growing 16, 32, 64, ... elements.
#pragma once

#include <windows.h>

#include "foundation/Allocation.h"

// How a GrowArray stores its elements; fixed at construction.
enum GrowArrayKind : INT {
    StoreValues = 0,      // elements are copied in, elementSize bytes each
    StoreReferences = 1,  // elements are pointers; the objects behind them are not owned
};

class GrowArray : public HookedAllocation {
public:
    // For StoreReferences the given size is ignored and the size of a pointer is stored.
    GrowArray(GrowArrayKind kind, INT elementSize);
    ~GrowArray();
    GrowArray(const GrowArray&) = delete;
    GrowArray& operator=(const GrowArray&) = delete;

    // Appends a copy of the elementSize bytes at `item` (values) or the pointer `item`
    // itself (references). S_OK; E_FAIL when the element size is not positive;
    // E_OUTOFMEMORY when the block cannot grow (the array is then unchanged); E_INVALIDARG
    // for a null value pointer.
    HRESULT Add(const void* item);
    // Values: the address of element `index` inside the block, valid until the next
    // growing Add. References: the stored pointer. `index` must be below Count().
    void* GetAt(UINT index) const;
    UINT Count() const { return count; }
    // Values: an element equal in all its bytes; references: the identical pointer.
    bool Contains(const void* item) const;
    // Forgets every element but keeps the block for later additions.
    void Clear() { count = 0; }

    GrowArrayKind Kind() const { return kind; }
    INT ElementSize() const { return elementSize; }
    UINT Capacity() const { return capacity; }

private:
    GrowArrayKind kind;
    BYTE* storage;  // null until the first successful Add
    INT elementSize;
    UINT count;
    UINT capacity;  // 0 or 16 * 2^k
};
