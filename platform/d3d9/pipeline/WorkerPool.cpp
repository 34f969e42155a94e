// Persistent worker threads. A job is published as one 64-bit word (generation, task count,
// next task); threads claim tasks by compare-and-swap on it, so a thread holding a stale view
// claims nothing, and the caller waits only for the tasks, never for threads to leave. Idle threads
// spin for a while (long enough to catch the next flush of a frame) and then sleep on a futex.
#include "WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace d3d9pipe {
namespace {

constexpr uint32_t POOL_MAX_THREADS = 64;
// The job word: generation in the top 16 bits, then the task count and the next task in 24
// bits each; larger jobs run as several.
constexpr uint32_t POOL_TASK_BITS = 24;
constexpr uint64_t POOL_TASK_MASK = (uint64_t(1) << POOL_TASK_BITS) - 1;
constexpr uint32_t POOL_MAX_TASKS = uint32_t(POOL_TASK_MASK);

inline uint32_t NextOf(uint64_t word) { return uint32_t(word & POOL_TASK_MASK); }
inline uint32_t CountOf(uint64_t word) { return uint32_t((word >> POOL_TASK_BITS) & POOL_TASK_MASK); }
// How long an idle thread spins before it sleeps: longer than the gap between the flushes of
// one frame and the next (recording a frame, Present), short enough to give the processors
// back soon after the drawing stops.
constexpr auto POOL_SPIN_TIME = std::chrono::microseconds(300);
// The caller spins this long for the others' tasks before it sleeps.
constexpr auto POOL_JOIN_SPIN_TIME = std::chrono::microseconds(200);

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

// Sleeping on a 32-bit atomic until it may have changed from expected, and waking its sleepers.
#if defined(__linux__)
void WaitWhileEqual(std::atomic<uint32_t>& word, uint32_t expected) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}
void WakeWaiters(std::atomic<uint32_t>& word, int count) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}
#else
std::mutex& SleepMutex() {
    static std::mutex m;
    return m;
}
std::condition_variable& SleepCondition() {
    static std::condition_variable c;
    return c;
}
void WaitWhileEqual(std::atomic<uint32_t>& word, uint32_t expected) {
    std::unique_lock<std::mutex> lock(SleepMutex());
    if (word.load() == expected) SleepCondition().wait_for(lock, std::chrono::milliseconds(1));
}
void WakeWaiters(std::atomic<uint32_t>&, int) {
    std::lock_guard<std::mutex> lock(SleepMutex());
    SleepCondition().notify_all();
}
#endif

// Spins until done() or the time has passed; true when done() held.
template <class Done>
bool SpinFor(std::chrono::microseconds limit, Done&& done) {
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t i = 1;; ++i) {
        if (done()) return true;
        CpuRelax();
        if ((i & 63) == 0 && std::chrono::steady_clock::now() - start > limit) return done();
    }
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
        for (uint32_t first = 0; first < count; first += POOL_MAX_TASKS) {
            firstTask_ = first;
            RunPart(std::min(count - first, POOL_MAX_TASKS), task, job);
        }
    }

private:
    void RunPart(uint32_t count, PoolTask task, void* job) {
        // The job's fields, then the word that publishes them (release): a thread that claims
        // a task by compare-and-swap on the word sees them.
        task_ = task;
        job_ = job;
        remaining_.store(count, std::memory_order_relaxed);
        const uint64_t generation = ((word_.load(std::memory_order_relaxed) >> (2 * POOL_TASK_BITS)) + 1) & 0xFFFF;
        word_.store(generation << (2 * POOL_TASK_BITS) | uint64_t(count) << POOL_TASK_BITS, std::memory_order_release);
        wakeSequence_.fetch_add(1, std::memory_order_seq_cst);
        const uint32_t sleeping = sleepers_.load(std::memory_order_seq_cst);
        if (sleeping) WakeWaiters(wakeSequence_, int(std::min(sleeping, count - 1)));
        Drain();
        // Wait for the tasks others claimed.
        auto done = [&] { return remaining_.load(std::memory_order_acquire) == 0; };
        if (SpinFor(POOL_JOIN_SPIN_TIME, done)) return;
        callerSleeping_.store(1, std::memory_order_seq_cst);
        for (uint32_t left; (left = remaining_.load(std::memory_order_seq_cst)) != 0;) WaitWhileEqual(remaining_, left);
        callerSleeping_.store(0, std::memory_order_relaxed);
    }

    // Claims and runs tasks of the current job until none are left.
    void Drain() {
        uint64_t word = word_.load(std::memory_order_acquire);
        for (;;) {
            const uint32_t next = NextOf(word);
            if (next >= CountOf(word)) return;
            if (!word_.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel, std::memory_order_acquire))
                continue;
            // The claim holds the job open: its fields stay until its tasks are all done.
            task_(job_, firstTask_ + next);
            if (remaining_.fetch_sub(1, std::memory_order_seq_cst) == 1 &&
                callerSleeping_.load(std::memory_order_seq_cst))
                WakeWaiters(remaining_, 1);
            word = word_.load(std::memory_order_acquire);
        }
    }

    bool JobWaiting() const {
        const uint64_t word = word_.load(std::memory_order_acquire);
        return NextOf(word) < CountOf(word);
    }

    void Worker() {
        while (!stop_.load(std::memory_order_acquire)) {
            Drain();
            auto wake = [&] { return JobWaiting() || stop_.load(std::memory_order_acquire); };
            if (SpinFor(POOL_SPIN_TIME, wake)) continue;
            const uint32_t sequence = wakeSequence_.load(std::memory_order_seq_cst);
            sleepers_.fetch_add(1, std::memory_order_seq_cst);
            if (!wake()) WaitWhileEqual(wakeSequence_, sequence);
            sleepers_.fetch_sub(1, std::memory_order_seq_cst);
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
        stop_.store(true, std::memory_order_seq_cst);
        wakeSequence_.fetch_add(1, std::memory_order_seq_cst);
        WakeWaiters(wakeSequence_, INT_MAX);
        for (std::thread& t : workers_) t.join();
        workers_.clear();
    }

    std::mutex runMutex_;  // one job at a time; guards threads_ and workers_
    uint32_t threads_;
    std::vector<std::thread> workers_;

    PoolTask task_ = nullptr;
    void* job_ = nullptr;
    uint32_t firstTask_ = 0;                    // task index of the job's part
    std::atomic<uint64_t> word_{0};             // generation, task count, next task
    std::atomic<uint32_t> remaining_{0};        // tasks not finished
    std::atomic<uint32_t> wakeSequence_{0};     // bumped per job: sleeping threads wait on it
    std::atomic<uint32_t> sleepers_{0};
    std::atomic<uint32_t> callerSleeping_{0};
    std::atomic<bool> stop_{false};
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
