// The wide shader kernels built for the baseline target (SSE2 on x86-64): they run on every CPU.
#include "ShaderWide.h"

namespace d3d9pipe {
namespace wide_portable {
#include "ShaderWideKernels.inc"
}  // namespace wide_portable

const WideKernels WIDE_KERNELS_PORTABLE = wide_portable::KERNELS;

}  // namespace d3d9pipe

