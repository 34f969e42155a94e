// Cost of GrowArray appends (value and reference), membership scans, and refilling after Clear.
#include <benchmark/benchmark.h>

#include <d3d9.h>

#include "foundation/GrowArray.h"

namespace {

// Times the array's append, clear and search paths at several sizes. The append benchmarks build a
// new array in each iteration, so growing from empty and destroying the array are part of the
// result. The refill and search benchmarks keep one array outside the loop, which leaves
// construction out. Reading element 0 afterwards keeps the appended data in use.
void BM_GrowArrayAddValues(benchmark::State& state) {
    const DWORD count = static_cast<DWORD>(state.range(0));
    for (auto _ : state) {
        GrowArray values(StoreValues, sizeof(DWORD));
        for (DWORD i = 0; i < count; i++) values.Add(&i);
        benchmark::DoNotOptimize(values.GetAt(0));
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_GrowArrayAddValues)->Arg(16)->Arg(1024)->Arg(65536);

void BM_GrowArrayAddDisplayModes(benchmark::State& state) {
    const DWORD count = static_cast<DWORD>(state.range(0));
    D3DDISPLAYMODE mode = {640, 480, 60, D3DFMT_X8R8G8B8};
    for (auto _ : state) {
        // Elements here are 16 bytes against 4 for a DWORD, which shows how the append cost
        // depends on element size.
        GrowArray modes(StoreValues, sizeof(D3DDISPLAYMODE));
        for (DWORD i = 0; i < count; i++) modes.Add(&mode);
        benchmark::DoNotOptimize(modes.GetAt(0));
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_GrowArrayAddDisplayModes)->Arg(64)->Arg(4096);

void BM_GrowArrayAddReferences(benchmark::State& state) {
    const DWORD count = static_cast<DWORD>(state.range(0));
    int object = 0;
    for (auto _ : state) {
        GrowArray refs(StoreReferences, 0);
        for (DWORD i = 0; i < count; i++) refs.Add(&object);
        benchmark::DoNotOptimize(refs.GetAt(0));
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_GrowArrayAddReferences)->Arg(1024);

void BM_GrowArrayRefillAfterClear(benchmark::State& state) {
    // Kept across iterations so that later rounds refill an array that has already held 1024
    // values. The first round clears an empty one.
    GrowArray values(StoreValues, sizeof(DWORD));
    for (auto _ : state) {
        values.Clear();
        for (DWORD i = 0; i < 1024; i++) values.Add(&i);
        benchmark::DoNotOptimize(values.GetAt(0));
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_GrowArrayRefillAfterClear);

void BM_GrowArrayContainsMiss(benchmark::State& state) {
    const DWORD count = static_cast<DWORD>(state.range(0));
    GrowArray values(StoreValues, sizeof(DWORD));
    for (DWORD i = 0; i < count; i++) values.Add(&i);
    // The array holds 0..count - 1, so this value is not in it and the search cannot end early on
    // a match. With count 4 the values are 0..3 and the key is 5.
    const DWORD absent = count + 1;
    for (auto _ : state) benchmark::DoNotOptimize(values.Contains(&absent));
}
BENCHMARK(BM_GrowArrayContainsMiss)->Arg(4)->Arg(64);

}  // namespace
