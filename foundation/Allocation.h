// The one allocation seam of the application's containers and records: a replaceable
// pair of functions, so that tests can fail the Nth allocation and count what is freed.
#pragma once

#include <stddef.h>

#include <new>

// Returns a block of at least `bytes` bytes, or null when none can be had. Never throws.
typedef void* (*AllocateFunction)(size_t bytes);
// Releases a block returned by the matching AllocateFunction; null is ignored.
typedef void (*ReleaseFunction)(void* block);

void* AllocateBlock(size_t bytes);
void ReleaseBlock(void* block);

// Replaces the allocator (both functions together); two nulls restore malloc and free.
// Every block must be released through the allocator that returned it, so the swap is
// made only while no block is outstanding (in practice: around a test).
void SetAllocator(AllocateFunction allocate, ReleaseFunction release);

// Base of every heap object of the application's data structures: `new (std::nothrow) T`
// goes through AllocateBlock and yields null on failure; plain `new T` does not compile,
// so a failed allocation is always observable and never an exception.
struct HookedAllocation {
    static void* operator new(size_t bytes, const std::nothrow_t&) noexcept { return AllocateBlock(bytes); }
    static void operator delete(void* block) noexcept { ReleaseBlock(block); }
    static void operator delete(void* block, const std::nothrow_t&) noexcept { ReleaseBlock(block); }
};
