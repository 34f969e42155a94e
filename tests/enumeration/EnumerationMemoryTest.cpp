// Enumeration when the Nth allocation fails, for every N: E_OUTOFMEMORY, a consistent
// partial tree, and nothing left allocated once the enumerator is destroyed.
#include <gtest/gtest.h>

#include "ScriptedRuntime.h"
#include "TreeHelpers.h"
#include "enumeration/DeviceEnumerator.h"
#include "foundation/CountingAllocator.h"

namespace {

ScriptedRuntime* TwoAdapterMachine() {
    ScriptedRuntime* runtime = new ScriptedRuntime();
    runtime->adapters.push_back(ScriptedRuntime::TypicalAdapter());
    runtime->adapters.push_back(ScriptedRuntime::TypicalAdapter());
    runtime->checkMultisample = [](UINT, D3DDEVTYPE, D3DFORMAT, bool, D3DMULTISAMPLE_TYPE type) -> long {
        return type == D3DMULTISAMPLE_NONE ? 1 : (type == D3DMULTISAMPLE_2_SAMPLES ? 2 : -1);
    };
    // Conflicts exist for D32 so that list is filled as well.
    runtime->checkDeviceFormat = [](UINT, D3DDEVTYPE, D3DFORMAT, DWORD, D3DRESOURCETYPE, D3DFORMAT) { return true; };
    return runtime;
}

size_t CountAllocations(ScriptedRuntime& runtime) {
    CountingAllocator allocator;
    {
        DeviceEnumerator enumerator;
        enumerator.SetRuntime(&runtime);
        enumerator.wantsDepthBuffer = true;
        EXPECT_EQ(enumerator.Enumerate(), S_OK);
    }
    EXPECT_EQ(allocator.outstanding, 0);
    return allocator.allocations;
}

TEST(EnumerationMemory, EveryFailedAllocationIsReportedAndNothingLeaks) {
    std::unique_ptr<ScriptedRuntime> runtime(TwoAdapterMachine());
    const size_t total = CountAllocations(*runtime);
    ASSERT_GT(total, 50u);

    size_t sawPartialTree = 0;
    for (size_t failAt = 1; failAt <= total; failAt++) {
        CountingAllocator allocator;
        allocator.FailAllocation(failAt);
        {
            DeviceEnumerator enumerator;
            enumerator.SetRuntime(runtime.get());
            enumerator.wantsDepthBuffer = true;
            ASSERT_EQ(enumerator.Enumerate(), E_OUTOFMEMORY) << "allocation " << failAt;
            ASSERT_EQ(allocator.failures, 1u);
            ExpectTreeInvariants(enumerator);  // whatever was kept is complete
            if (enumerator.adapterRecords != nullptr && enumerator.adapterRecords->Count() == 1) sawPartialTree++;
        }
        ASSERT_EQ(allocator.outstanding, 0) << "leak after failing allocation " << failAt;
    }
    EXPECT_GT(sawPartialTree, 0u);  // failures during the second adapter keep the first
}

TEST(EnumerationMemory, FailedRecordCreationDestroysTheHalfBuiltRecord) {
    std::unique_ptr<ScriptedRuntime> runtime(TwoAdapterMachine());
    // Allocation 1 and 2 are the enumerator's two lists, 3 the format list's block,
    // 4 the first adapter record and 5, 6 its lists: failing 6 leaves a record with one list.
    CountingAllocator allocator;
    allocator.FailAllocation(6);
    {
        DeviceEnumerator enumerator;
        enumerator.SetRuntime(runtime.get());
        EXPECT_EQ(enumerator.Enumerate(), E_OUTOFMEMORY);
        EXPECT_EQ(enumerator.adapterRecords->Count(), 0u);
        EXPECT_EQ(allocator.outstanding, 3);  // only the enumerator's own lists and block remain
    }
    EXPECT_EQ(allocator.outstanding, 0);
}

TEST(EnumerationMemory, DestroyingACombinationWithAMissingListReleasesTheOthers) {
    CountingAllocator allocator;
    DeviceCombination* combination = new (std::nothrow) DeviceCombination();
    ASSERT_NE(combination, nullptr);
    combination->depthStencilFormats = new (std::nothrow) GrowArray(StoreValues, 4);
    combination->multisampleTypes = new (std::nothrow) GrowArray(StoreValues, 4);
    combination->conflicts = new (std::nothrow) GrowArray(StoreValues, 8);
    combination->vertexProcessingTypes = new (std::nothrow) GrowArray(StoreValues, 4);
    combination->presentIntervals = new (std::nothrow) GrowArray(StoreValues, 4);
    EXPECT_EQ(allocator.outstanding, 6);
    delete combination;  // the third list was never created
    EXPECT_EQ(allocator.outstanding, 0);
}

}  // namespace
