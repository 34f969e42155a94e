// The fast path's block routines compiled for AVX2 (no FMA: results must match the other levels).
#include "BlockRaster.h"
#include "CpuDispatch.h"
#include "PixelBlock.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
// Clang ignores GCC's target pragma; its own form gives every function below the same target.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif

namespace d3d9pipe {
namespace {

#define BLOCK_VECTOR_LANES 8
#include "BlockKernels.inc"

}  // namespace

const BlockRoutines BLOCK_ROUTINES_AVX2 = {Textured, Shader, SampleBlockLanes};

}  // namespace d3d9pipe
#if defined(__clang__)
#pragma clang attribute pop
#endif
#endif
