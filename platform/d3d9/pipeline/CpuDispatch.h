// Runtime choice of the instruction set the block routines run on: the best the processor
// offers, or a lower one forced by FILTERDEMO_D3D_CPU or by a test.
#pragma once

#include "DrawContext.h"

namespace d3d9pipe {

enum class CpuLevel : uint8_t {
    Baseline = 0,  // SSE2 on x86-64, plain vector code elsewhere
    Avx2 = 1,
    Avx512 = 2,
};

const char* CpuLevelName(CpuLevel level);

// The highest level this processor runs.
CpuLevel SupportedCpuLevel();

// Selects the level the fast path uses from now on; false (nothing changes) when the processor
// lacks it. Draws in flight finish with the routines they started with.
bool ForceCpuLevel(CpuLevel level);

CpuLevel ActiveCpuLevel();

const BlockRoutines& ActiveBlockRoutines();

// One table per instruction set (the ones the build has).
extern const BlockRoutines BLOCK_ROUTINES_BASELINE;
#if defined(__x86_64__) || defined(__i386__)
extern const BlockRoutines BLOCK_ROUTINES_AVX2;
extern const BlockRoutines BLOCK_ROUTINES_AVX512;
#endif

}  // namespace d3d9pipe
