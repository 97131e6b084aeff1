// The detector sampler's kernels built with the popcount instruction.
#include "sim/detector/frame_kernels/body.hpp"

namespace vop::detector::kernels {

const FrameKernels* frame_kernels_popcnt() {
#if defined(__POPCNT__)
    static constexpr FrameKernels set = kernel_set("popcnt");
    return &set;
#else
    return nullptr;
#endif
}

}  // namespace vop::detector::kernels
