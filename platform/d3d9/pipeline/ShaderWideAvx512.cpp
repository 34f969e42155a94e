// The wide shader kernels built with AVX-512F (only this file); picked where the CPU has it.
#include "ShaderWide.h"
#if defined(FILTERDEMO_WIDE_AVX512)
namespace d3d9pipe {
namespace wide_avx512 {
#include "ShaderWideKernels.inc"
}  // namespace wide_avx512

const WideKernels WIDE_KERNELS_AVX512 = wide_avx512::KERNELS;

}  // namespace d3d9pipe
#else
namespace d3d9pipe {
const WideKernels WIDE_KERNELS_AVX512 = {};  // not built for this target: the level is never picked
}  // namespace d3d9pipe
#endif
