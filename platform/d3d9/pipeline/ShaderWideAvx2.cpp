// The wide shader kernels built with AVX2 (only this file); picked where the CPU has it.
#include "ShaderWide.h"
#if defined(FILTERDEMO_WIDE_AVX2)
namespace d3d9pipe {
namespace wide_avx2 {
#include "ShaderWideKernels.inc"
}  // namespace wide_avx2

const WideKernels WIDE_KERNELS_AVX2 = wide_avx2::KERNELS;

}  // namespace d3d9pipe
#else
namespace d3d9pipe {
const WideKernels WIDE_KERNELS_AVX2 = {};  // not built for this target: the level is never picked
}  // namespace d3d9pipe
#endif
