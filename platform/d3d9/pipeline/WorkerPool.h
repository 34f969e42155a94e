// The process's persistent worker threads: a job is a number of tasks that the calling thread
// and the workers take in turn until all are done.
#pragma once

#include <cstdint>

namespace d3d9pipe {

using PoolTask = void (*)(void* job, uint32_t task);

// Runs task(job, i) for every i below count and returns when all have finished. With one
// thread (FILTERDEMO_D3D_THREADS=1 or SetWorkerCount(1)) the calling thread runs them alone.
// One job runs at a time; callers from several threads take turns.
void RunOnPool(uint32_t count, PoolTask task, void* job);

// Threads that rasterise, the calling thread included: FILTERDEMO_D3D_THREADS when set (1 to
// 64), otherwise one per processor. SetWorkerCount changes it (0 restores the default).
uint32_t WorkerCount();
void SetWorkerCount(uint32_t threads);

}  // namespace d3d9pipe
