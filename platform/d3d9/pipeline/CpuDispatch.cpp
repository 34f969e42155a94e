// Picks the block routines for the processor once, honouring FILTERDEMO_D3D_CPU.
#include "CpuDispatch.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace d3d9pipe {
namespace {

// Maps an instruction set level to its table of block routines and keeps the active level in one
// atomic shared by all threads. The first use of that atomic detects the processor and reads the
// environment override; later calls load it or, through ForceCpuLevel, replace it. Levels are
// ordered, so comparing with the supported level tells whether the processor can run one.
const BlockRoutines* RoutinesFor(CpuLevel level) {
#if defined(__x86_64__) || defined(__i386__)
    if (level == CpuLevel::Avx512) return &BLOCK_ROUTINES_AVX512;
    if (level == CpuLevel::Avx2) return &BLOCK_ROUTINES_AVX2;
#endif
    (void)level;
    return &BLOCK_ROUTINES_BASELINE;
}

CpuLevel InitialLevel() {
    CpuLevel level = SupportedCpuLevel();
    const char* forced = std::getenv("FILTERDEMO_D3D_CPU");
    if (forced) {
        // The name must match exactly, lower case included; an unknown or unsupported one is
        // reported and the detected level stays.
        for (CpuLevel l : {CpuLevel::Baseline, CpuLevel::Avx2, CpuLevel::Avx512})
            if (std::strcmp(forced, CpuLevelName(l)) == 0 && l <= level) return l;
        std::fprintf(stderr,
                     "filterdemo: ignoring FILTERDEMO_D3D_CPU=%s (expected baseline, avx2 or avx512, up to %s here)\n",
                     forced, CpuLevelName(level));
    }
    return level;
}

std::atomic<CpuLevel>& Active() {
    // A function-local static is initialised once, on first use, even when several threads arrive
    // together.
    static std::atomic<CpuLevel> active{InitialLevel()};
    return active;
}

}  // namespace

const char* CpuLevelName(CpuLevel level) {
    switch (level) {
    case CpuLevel::Avx512: return "avx512";
    case CpuLevel::Avx2: return "avx2";
    default: return "baseline";
    }
}

CpuLevel SupportedCpuLevel() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    // All four AVX-512 subsets are required: a processor with avx512f alone goes on to the avx2
    // test.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl"))
        return CpuLevel::Avx512;
    if (__builtin_cpu_supports("avx2")) return CpuLevel::Avx2;
#endif
    return CpuLevel::Baseline;
}

bool ForceCpuLevel(CpuLevel level) {
    if (level > SupportedCpuLevel()) return false;
    Active().store(level);
    return true;
}

CpuLevel ActiveCpuLevel() { return Active().load(); }

const BlockRoutines& ActiveBlockRoutines() { return *RoutinesFor(Active().load()); }

}  // namespace d3d9pipe
