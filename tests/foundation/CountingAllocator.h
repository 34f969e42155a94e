// A test allocator for the foundation's allocation hook: counts blocks, remembers sizes,
// and can fail the Nth allocation, so out-of-memory paths and leaks become visible.
#pragma once

#include <stdlib.h>

#include <vector>

#include "foundation/Allocation.h"

class CountingAllocator {
public:
    // Installs itself for the lifetime of the object.
    CountingAllocator() {
        Self() = this;
        SetAllocator(Allocate, Release);
    }
    ~CountingAllocator() {
        SetAllocator(nullptr, nullptr);
        Self() = nullptr;
    }

    // The allocation with this 1-based number fails (0: none does). Counts from now.
    void FailAllocation(size_t number) {
        failAt = number;
        allocations = 0;
    }

    size_t allocations = 0;  // attempts since construction or FailAllocation
    size_t failures = 0;
    long outstanding = 0;    // blocks handed out and not yet released
    std::vector<size_t> sizes;  // size of every successful allocation, in order

private:
    static CountingAllocator*& Self() {
        static CountingAllocator* self = nullptr;
        return self;
    }
    static void* Allocate(size_t bytes) {
        CountingAllocator* self = Self();
        self->allocations++;
        if (self->failAt != 0 && self->allocations == self->failAt) {
            self->failures++;
            return nullptr;
        }
        void* block = malloc(bytes);
        self->outstanding++;
        self->sizes.push_back(bytes);
        return block;
    }
    static void Release(void* block) {
        Self()->outstanding--;
        free(block);
    }
    size_t failAt = 0;
};
