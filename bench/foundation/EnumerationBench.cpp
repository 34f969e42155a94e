// Cost and allocation count of a whole enumeration of a scripted two-adapter machine with
// depth buffers and multisampling, the largest trees the candidate lists allow in practice.
#include <benchmark/benchmark.h>

#include "enumeration/DeviceEnumerator.h"
#include "enumeration/ScriptedRuntime.h"
#include "foundation/CountingAllocator.h"

namespace {

void BM_EnumerateTwoAdapters(benchmark::State& state) {
    ScriptedRuntime runtime;
    for (int a = 0; a < 2; a++) {
        ScriptedAdapter adapter = ScriptedRuntime::TypicalAdapter();
        for (UINT w : {640u, 800u, 1024u, 1280u, 1600u})
            for (UINT r : {60u, 75u, 85u})
                for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5})
                    adapter.modes.push_back({w, w * 3 / 4, r, f});
        runtime.adapters.push_back(adapter);
    }
    runtime.checkMultisample = [](UINT, D3DDEVTYPE, D3DFORMAT, bool, D3DMULTISAMPLE_TYPE type) -> long {
        return type == D3DMULTISAMPLE_NONE || type == D3DMULTISAMPLE_2_SAMPLES || type == D3DMULTISAMPLE_4_SAMPLES
                   ? 1
                   : -1;
    };
    CountingAllocator allocator;
    for (auto _ : state) {
        DeviceEnumerator enumerator;
        enumerator.SetRuntime(&runtime);
        enumerator.wantsDepthBuffer = true;
        benchmark::DoNotOptimize(enumerator.Enumerate());
    }
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(allocator.allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EnumerateTwoAdapters);

}  // namespace
