// Persistent worker threads woken per job; they spin briefly before sleeping so that the
// several flushes of one frame do not pay a wake-up each.
#include "WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace d3d9pipe {
namespace {

constexpr uint32_t POOL_MAX_THREADS = 64;
// Pause instructions a thread spins for before it sleeps (some tens of microseconds): enough
// to catch the next flush of a frame without a wake-up, little enough to leave the processors
// to others on a busy machine.
constexpr uint32_t POOL_SPIN = 2000;

// FILTERDEMO_D3D_THREADS: decimal digits only, 1 to 64; anything else is ignored with a warning.
uint32_t DefaultThreads() {
    if (const char* text = std::getenv("FILTERDEMO_D3D_THREADS")) {
        uint32_t n = 0;
        bool ok = *text != '\0';
        for (const char* p = text; *p && ok; ++p) {
            ok = *p >= '0' && *p <= '9' && n <= POOL_MAX_THREADS;
            n = n * 10 + uint32_t(*p - '0');
        }
        if (ok && n >= 1 && n <= POOL_MAX_THREADS) return n;
        std::fprintf(stderr, "filterdemo: ignoring FILTERDEMO_D3D_THREADS=%s (expected a thread count from 1 to %u)\n",
                     text, POOL_MAX_THREADS);
    }
    return std::clamp<uint32_t>(std::thread::hardware_concurrency(), 1, POOL_MAX_THREADS);
}

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

class Pool {
public:
    Pool() : threads_(DefaultThreads()) {}
    ~Pool() { Stop(); }

    uint32_t Threads() {
        std::lock_guard<std::mutex> lock(runMutex_);
        return threads_;
    }

    void SetThreads(uint32_t n) {
        std::lock_guard<std::mutex> lock(runMutex_);
        Stop();
        threads_ = n == 0 ? DefaultThreads() : std::min(n, POOL_MAX_THREADS);
    }

    void Run(uint32_t count, PoolTask task, void* job) {
        if (count == 0) return;
        std::lock_guard<std::mutex> lock(runMutex_);
        if (threads_ <= 1 || count == 1) {
            for (uint32_t i = 0; i < count; ++i) task(job, i);
            return;
        }
        Start();
        {
            std::lock_guard<std::mutex> l(mutex_);
            task_ = task;
            job_ = job;
            count_ = count;
            next_.store(0, std::memory_order_relaxed);
            remaining_.store(count, std::memory_order_relaxed);
            generation_.fetch_add(1, std::memory_order_release);
        }
        // Wake no more sleepers than there are tasks for (spinning workers join by themselves).
        if (count >= threads_) {
            wake_.notify_all();
        } else {
            for (uint32_t i = 1; i < count; ++i) wake_.notify_one();
        }
        Work(task, job, count);
        // Wait for the tasks others took, and for every worker that joined to leave the job
        // (under the mutex, where workers join), so that the next job's fields are free.
        for (uint32_t spin = 0; spin < POOL_SPIN && remaining_.load(std::memory_order_acquire) != 0; ++spin) CpuRelax();
        std::unique_lock<std::mutex> l(mutex_);
        done_.wait(l, [&] { return remaining_.load(std::memory_order_acquire) == 0 && active_ == 0; });
    }

private:
    void Work(PoolTask task, void* job, uint32_t count) {
        for (uint32_t i = next_.fetch_add(1, std::memory_order_relaxed); i < count;
             i = next_.fetch_add(1, std::memory_order_relaxed)) {
            task(job, i);
            if (remaining_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                std::lock_guard<std::mutex> l(mutex_);
                done_.notify_all();
            }
        }
    }

    void Worker() {
        uint64_t seen = generation_.load(std::memory_order_acquire);
        for (;;) {
            // Spin for a moment on the generation, then sleep until the next job.
            for (uint32_t spin = 0; spin < POOL_SPIN && generation_.load(std::memory_order_acquire) == seen &&
                                    !stop_.load(std::memory_order_acquire);
                 ++spin)
                CpuRelax();
            PoolTask task;
            void* job;
            uint32_t count;
            {
                std::unique_lock<std::mutex> l(mutex_);
                wake_.wait(l, [&] { return stop_.load() || generation_.load() != seen; });
                if (stop_.load()) return;
                seen = generation_.load();
                // A job that has ended is left alone: its fields may already be the next one's.
                if (remaining_.load() == 0) continue;
                ++active_;
                task = task_;
                job = job_;
                count = count_;
            }
            Work(task, job, count);
            std::lock_guard<std::mutex> l(mutex_);
            if (--active_ == 0) done_.notify_all();
        }
    }

    void Start() {
        if (!workers_.empty()) return;
        stop_.store(false);
        try {
            for (uint32_t i = 1; i < threads_; ++i) workers_.emplace_back([this] { Worker(); });
        } catch (const std::system_error&) {
            // Fewer threads than asked: those started and the caller share the tasks.
        }
    }

    void Stop() {
        {
            std::lock_guard<std::mutex> l(mutex_);
            stop_.store(true);
        }
        wake_.notify_all();
        for (std::thread& t : workers_) t.join();
        workers_.clear();
    }

    std::mutex runMutex_;  // one job at a time; guards threads_ and workers_
    uint32_t threads_;
    std::vector<std::thread> workers_;

    std::mutex mutex_;  // guards the job fields and the condition variables
    std::condition_variable wake_, done_;
    std::atomic<uint64_t> generation_{0};
    std::atomic<bool> stop_{false};
    PoolTask task_ = nullptr;
    void* job_ = nullptr;
    uint32_t count_ = 0;
    uint32_t active_ = 0;  // workers inside the current job
    std::atomic<uint32_t> next_{0};
    std::atomic<uint32_t> remaining_{0};
};

Pool& ThePool() {
    static Pool pool;
    return pool;
}

}  // namespace

void RunOnPool(uint32_t count, PoolTask task, void* job) { ThePool().Run(count, task, job); }

uint32_t WorkerCount() { return ThePool().Threads(); }

void SetWorkerCount(uint32_t threads) { ThePool().SetThreads(threads); }

}  // namespace d3d9pipe
