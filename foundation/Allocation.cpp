// The replaceable allocator behind AllocateBlock and ReleaseBlock (malloc and free by default).
#include "foundation/Allocation.h"

#include <stdlib.h>

namespace {

// Routes allocation and release through two function pointers that SetAllocator changes as a pair.
void* DefaultAllocate(size_t bytes) { return malloc(bytes); }
void DefaultRelease(void* block) { free(block); }

AllocateFunction currentAllocate = DefaultAllocate;
ReleaseFunction currentRelease = DefaultRelease;

}  // namespace

// A zero request becomes one byte, because malloc(0) may return null, which callers would take for
// failure.
void* AllocateBlock(size_t bytes) { return currentAllocate(bytes == 0 ? 1 : bytes); }

void ReleaseBlock(void* block) {
    if (block != nullptr) currentRelease(block);
}

void SetAllocator(AllocateFunction allocate, ReleaseFunction release) {
    // One null is enough to restore both defaults, so a custom function is not paired with a
    // default one.
    if (allocate == nullptr || release == nullptr) {
        currentAllocate = DefaultAllocate;
        currentRelease = DefaultRelease;
        return;
    }
    currentAllocate = allocate;
    currentRelease = release;
}
