// The fast path's block routines compiled for the baseline instruction set (SSE2 on x86-64, plain vector code elsewhere).
#include "BlockRaster.h"
#include "CpuDispatch.h"
#include "PixelBlock.h"

#include <cstring>

namespace d3d9pipe {
namespace {

#define BLOCK_VECTOR_LANES 4
#include "BlockKernels.inc"

}  // namespace

const BlockRoutines BLOCK_ROUTINES_BASELINE = {Textured, Shader, SampleBlockLanes};

}  // namespace d3d9pipe
