// Readers of the enumeration tree for tests: lists as vectors, lookups, and the invariants.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "enumeration/DeviceEnumerator.h"

// Turns the enumerator's GrowArray lists into vectors that tests can compare and loop over, and
// checks the shape of a whole tree. Combinations feeds both FindCombination and
// ExpectTreeInvariants. The vectors are copies, but the pointers in them refer to the tree's own
// records.
inline std::vector<DWORD> Values(const GrowArray* list) {
    std::vector<DWORD> result;
    for (UINT i = 0; i < list->Count(); i++) result.push_back(DwordAt(list, i));
    return result;
}

inline std::vector<DeviceCombination*> Combinations(const DeviceRecord* device) {
    std::vector<DeviceCombination*> result;
    for (UINT i = 0; i < device->combinations->Count(); i++) result.push_back(CombinationAt(device->combinations, i));
    return result;
}

inline DeviceCombination* FindCombination(const DeviceRecord* device, D3DFORMAT adapterFormat,
                                          D3DFORMAT backBufferFormat, bool windowed) {
    // The first match in list order wins; nullptr means that no combination has all three
    // properties.
    for (DeviceCombination* c : Combinations(device))
        if (c->adapterFormat == adapterFormat && c->backBufferFormat == backBufferFormat && c->isWindowed == windowed)
            return c;
    return nullptr;
}

// The invariants every successfully built (or partly built) tree keeps.
inline void ExpectTreeInvariants(const DeviceEnumerator& enumerator) {
    // No adapter list means there is nothing to check, so this passes.
    if (enumerator.adapterRecords == nullptr) return;
    for (UINT a = 0; a < enumerator.adapterRecords->Count(); a++) {
        AdapterRecord* adapter = AdapterAt(enumerator.adapterRecords, a);
        // A failed ASSERT leaves this helper only, and the calling test goes on.
        ASSERT_GT(adapter->deviceRecords->Count(), 0u);
        for (UINT d = 0; d < adapter->deviceRecords->Count(); d++) {
            DeviceRecord* device = DeviceAt(adapter->deviceRecords, d);
            ASSERT_GT(device->combinations->Count(), 0u);
            for (DeviceCombination* c : Combinations(device)) {
                EXPECT_EQ(c->adapterOrdinal, adapter->adapterOrdinal);
                EXPECT_EQ(c->deviceType, device->deviceType);
                EXPECT_GT(c->multisampleTypes->Count(), 0u);
                // Equal lengths let one index serve both lists.
                EXPECT_EQ(c->multisampleTypes->Count(), c->multisampleQualityCounts->Count());
                EXPECT_GT(c->vertexProcessingTypes->Count(), 0u);
                EXPECT_GT(c->presentIntervals->Count(), 0u);
                // Without a depth buffer request, an empty format list is valid.
                if (enumerator.wantsDepthBuffer) {
                    EXPECT_GT(c->depthStencilFormats->Count(), 0u);
                }
            }
        }
    }
}
