// GrowArray: growth sequence, both storage kinds, membership, clearing and failed growth.
#include <gtest/gtest.h>

#include <d3d9.h>

#include "CountingAllocator.h"
#include "foundation/GrowArray.h"

namespace {

// Pins down growth, storage and failure for both kinds of GrowArray: StoreValues copies elements
// of a given byte size, StoreReferences keeps the pointers themselves. Tests that watch memory
// install a CountingAllocator, which lists the size of each block and can make a chosen growth
// fail. It is declared before the arrays, so that it outlives them and their blocks go back
// through the same hook.
TEST(GrowArray, GrowsFrom16To32KeepingOrder) {
    CountingAllocator allocator;
    {
        GrowArray values(StoreValues, 4);
        for (DWORD i = 0; i < 16; i++) ASSERT_EQ(values.Add(&i), S_OK);
        EXPECT_EQ(values.Capacity(), 16u);
        ASSERT_EQ(allocator.sizes.size(), 1u);
        EXPECT_EQ(allocator.sizes[0], 16u * 4u);

        DWORD seventeenth = 16;
        ASSERT_EQ(values.Add(&seventeenth), S_OK);
        EXPECT_EQ(values.Capacity(), 32u);
        EXPECT_EQ(values.Count(), 17u);
        ASSERT_EQ(allocator.sizes.size(), 2u);
        EXPECT_EQ(allocator.sizes[1], 32u * 4u);
        EXPECT_EQ(allocator.outstanding, 1);  // the old block was released
        for (DWORD i = 0; i < 17; i++) EXPECT_EQ(*static_cast<DWORD*>(values.GetAt(i)), i);
    }
    EXPECT_EQ(allocator.outstanding, 0);
}

TEST(GrowArray, ValueElementsLieContiguously) {
    GrowArray modes(StoreValues, sizeof(D3DDISPLAYMODE));
    D3DDISPLAYMODE a = {640, 480, 60, D3DFMT_X8R8G8B8}, b = {800, 600, 75, D3DFMT_R5G6B5};
    modes.Add(&a);
    modes.Add(&b);
    // Four fields of 4 bytes each make a 16-byte stride, so the block can be read as a plain
    // D3DDISPLAYMODE array.
    EXPECT_EQ(static_cast<BYTE*>(modes.GetAt(1)) - static_cast<BYTE*>(modes.GetAt(0)), 16);
    EXPECT_EQ(static_cast<D3DDISPLAYMODE*>(modes.GetAt(0))[1].Width, 800u);
}

TEST(GrowArray, ZeroSizedValueArrayRejectsAdditions) {
    GrowArray broken(StoreValues, 0);
    DWORD item = 1;
    EXPECT_EQ(broken.Add(&item), E_FAIL);
    EXPECT_EQ(broken.Count(), 0u);
    GrowArray negative(StoreValues, -4);
    EXPECT_EQ(negative.Add(&item), E_FAIL);
}

// A value array has to read the element's bytes, so null is an error; a reference array stores
// null like another pointer.
TEST(GrowArray, NullValuePointerIsRejectedButNullReferencesAreElements) {
    GrowArray values(StoreValues, 4);
    EXPECT_EQ(values.Add(nullptr), E_INVALIDARG);
    EXPECT_FALSE(values.Contains(nullptr));
    EXPECT_EQ(values.Count(), 0u);
    GrowArray refs(StoreReferences, 0);
    EXPECT_EQ(refs.Add(nullptr), S_OK);
    EXPECT_TRUE(refs.Contains(nullptr));
}

TEST(GrowArray, ReferenceArrayStoresPointersWhateverTheGivenSize) {
    // Size 0, which makes a value array refuse additions, is ignored here.
    GrowArray refs(StoreReferences, 0);
    EXPECT_EQ(refs.ElementSize(), static_cast<INT>(sizeof(void*)));
    int first = 7, second = 7;
    ASSERT_EQ(refs.Add(&first), S_OK);
    EXPECT_EQ(refs.GetAt(0), &first);
    EXPECT_TRUE(refs.Contains(&first));
    EXPECT_FALSE(refs.Contains(&second));  // equal value, different object
}

TEST(GrowArray, ContainsComparesEveryByte) {
    GrowArray values(StoreValues, 8);
    // An empty array contains nothing. Only the 8 characters count as the element, not the
    // literal's terminator.
    EXPECT_FALSE(values.Contains("abcdefgh"));
    values.Add("abcdefgh");
    values.Add("12345678");
    EXPECT_TRUE(values.Contains("12345678"));
    // Differs in the last byte only, so a comparison that stopped early would fail here.
    EXPECT_FALSE(values.Contains("1234567x"));
}

TEST(GrowArray, ClearKeepsTheBlockForReuse) {
    CountingAllocator allocator;
    GrowArray values(StoreValues, 4);
    for (DWORD i = 0; i < 10; i++) values.Add(&i);
    values.Clear();
    EXPECT_EQ(values.Count(), 0u);
    EXPECT_EQ(values.Capacity(), 16u);
    // Sixteen elements refill the kept block exactly.
    for (DWORD i = 0; i < 16; i++) values.Add(&i);
    EXPECT_EQ(allocator.sizes.size(), 1u);  // no new allocation until the 17th element
    DWORD one = 1;
    values.Add(&one);
    EXPECT_EQ(allocator.sizes.size(), 2u);
}

TEST(GrowArray, FailedGrowthLeavesTheArrayUnchanged) {
    CountingAllocator allocator;
    GrowArray values(StoreValues, 4);
    allocator.FailAllocation(1);
    DWORD item = 5;
    EXPECT_EQ(values.Add(&item), E_OUTOFMEMORY);
    EXPECT_EQ(values.Count(), 0u);
    // Capacity must stay 0, or a later Add would write to a block that was never allocated.
    EXPECT_EQ(values.Capacity(), 0u);

    // This call also restarts the count: the first Add makes allocation 1, the 17th makes
    // allocation 2.
    allocator.FailAllocation(2);  // the first growth succeeds, the second fails
    for (DWORD i = 0; i < 16; i++) ASSERT_EQ(values.Add(&i), S_OK);
    EXPECT_EQ(values.Add(&item), E_OUTOFMEMORY);
    EXPECT_EQ(values.Count(), 16u);
    EXPECT_EQ(values.Capacity(), 16u);
    // The old block is still in place with its last element intact.
    EXPECT_EQ(*static_cast<DWORD*>(values.GetAt(15)), 15u);
}

TEST(GrowArray, HeapArraysAreCreatedWithoutExceptions) {
    CountingAllocator allocator;
    allocator.FailAllocation(1);
    // The object itself comes from the allocation hook, and failure gives null instead of
    // throwing.
    EXPECT_EQ(new (std::nothrow) GrowArray(StoreValues, 4), nullptr);
    // This is allocation 2, so it succeeds.
    GrowArray* list = new (std::nothrow) GrowArray(StoreValues, 4);
    ASSERT_NE(list, nullptr);
    delete list;
    // The list never grew, so delete had just the object's own block to return.
    EXPECT_EQ(allocator.outstanding, 0);
}

}  // namespace
