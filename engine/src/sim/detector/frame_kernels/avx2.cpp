// The detector sampler's kernels built for AVX2 with the popcount instruction, without FMA.
#include "sim/detector/frame_kernels/body.hpp"

namespace vop::detector::kernels {

const FrameKernels* frame_kernels_avx2() {
#if defined(__AVX2__)
    static constexpr FrameKernels set = kernel_set("avx2");
    return &set;
#else
    return nullptr;
#endif
}

}  // namespace vop::detector::kernels
