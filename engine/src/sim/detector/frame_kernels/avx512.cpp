// The detector sampler's kernels built for AVX-512 (F and DQ) with the popcount instruction, without FMA.
#include "sim/detector/frame_kernels/body.hpp"

namespace vop::detector::kernels {

const FrameKernels* frame_kernels_avx512() {
#if defined(__AVX512DQ__)
    static constexpr FrameKernels set = kernel_set("avx512");
    return &set;
#else
    return nullptr;
#endif
}

}  // namespace vop::detector::kernels
