// The fast path's block routines compiled for AVX-512 (F, BW, DQ, VL).
#include "BlockRaster.h"
#include "CpuDispatch.h"
#include "PixelBlock.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
// Clang ignores GCC's target pragma; its own form gives every function below the same target.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"))), apply_to = function)
#else
#pragma GCC target("avx512f,avx512bw,avx512dq,avx512vl")
#endif

namespace d3d9pipe {
namespace {

#define BLOCK_VECTOR_LANES 16
#include "BlockKernels.inc"

}  // namespace

const BlockRoutines BLOCK_ROUTINES_AVX512 = {Textured, Shader, SampleBlockLanes};

}  // namespace d3d9pipe
#if defined(__clang__)
#pragma clang attribute pop
#endif
#endif
