// The detector sampler's kernels built for any processor (the portable popcount).
#include "sim/detector/frame_kernels/body.hpp"

namespace vop::detector::kernels {

const FrameKernels* frame_kernels_portable() {
    static constexpr FrameKernels set = kernel_set("portable");
    return &set;
}

}  // namespace vop::detector::kernels
