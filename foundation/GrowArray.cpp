// GrowArray: append, read by index, membership and clearing over one doubling block.
#include "foundation/GrowArray.h"

#include <string.h>

namespace {

// Elements lie back to back in one block that Add allocates on first use and replaces with a
// larger one when full; reads compute a slot's address from the index and the element size. For
// references the slot holds the pointer's own bytes, so reading and searching branch on the kind.
// Capacity is 0 exactly while storage is null.
const UINT GROWARRAY_FIRST_CAPACITY = 16;

}  // namespace

GrowArray::GrowArray(GrowArrayKind kind_, INT elementSize_)
    : kind(kind_),
      storage(nullptr),
      elementSize(kind_ == StoreReferences ? static_cast<INT>(sizeof(void*)) : elementSize_),
      count(0),
      capacity(0) {}

GrowArray::~GrowArray() {
    if (storage != nullptr) ReleaseBlock(storage);
}

HRESULT GrowArray::Add(const void* item) {
    if (elementSize <= 0) return E_FAIL;
    if (kind == StoreValues && item == nullptr) return E_INVALIDARG;  // nothing to copy from
    const size_t size = static_cast<size_t>(elementSize);

    if (storage == nullptr || capacity < count + 1) {
        const UINT newCapacity = capacity == 0 ? GROWARRAY_FIRST_CAPACITY : capacity * 2;
        // Doubling 0x80000000 wraps to 0 in 32 bits, which this comparison catches before a block
        // is requested.
        if (newCapacity < capacity) return E_OUTOFMEMORY;  // the count would overflow 32 bits
        BYTE* block = static_cast<BYTE*>(AllocateBlock(static_cast<size_t>(newCapacity) * size));
        if (block == nullptr) return E_OUTOFMEMORY;
        if (storage != nullptr) {
            memcpy(block, storage, static_cast<size_t>(count) * size);
            ReleaseBlock(storage);
        }
        // The members change only after allocation and copying are done, so a failed growth leaves
        // the old block in use.
        storage = block;
        capacity = newCapacity;
    }

    BYTE* slot = storage + static_cast<size_t>(count) * size;
    if (kind == StoreReferences)
        memcpy(slot, &item, sizeof(item));
    else
        memcpy(slot, item, size);
    count += 1;
    return S_OK;
}

void* GrowArray::GetAt(UINT index) const {
    BYTE* slot = storage + static_cast<size_t>(index) * static_cast<size_t>(elementSize);
    if (kind == StoreReferences) {
        void* pointer;
        memcpy(&pointer, slot, sizeof(pointer));
        return pointer;
    }
    return slot;
}

bool GrowArray::Contains(const void* item) const {
    if (kind == StoreValues && item == nullptr) return false;
    for (UINT i = 0; i < count; i++) {
        if (kind == StoreReferences) {
            // References compare by address; equal contents behind two different pointers do not
            // match.
            if (GetAt(i) == item) return true;
        } else if (memcmp(GetAt(i), item, static_cast<size_t>(elementSize)) == 0) {
            return true;
        }
    }
    return false;
}
