// Choosing the detector sampler's kernels once from the processor's report.
#include <atomic>

#include "sim/detector/frame_kernels/kernels.hpp"

namespace vop::detector::kernels {

namespace {

// What each set needs of the processor beyond the build having it.
bool processor_runs(const FrameKernels* set) {
    if (set == nullptr) return false;
    if (set == frame_kernels_portable()) return true;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();  // in case this runs before the library's own constructors
    const bool popcnt = __builtin_cpu_supports("popcnt") != 0;
    if (set == frame_kernels_popcnt()) return popcnt;
    if (set == frame_kernels_avx2()) return popcnt && __builtin_cpu_supports("avx2");
    if (set == frame_kernels_avx512()) {
        return popcnt && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
    }
#endif
    return false;
}

const FrameKernels* best() {
    static const FrameKernels* const chosen = [] {
        for (const FrameKernels* set : {frame_kernels_avx512(), frame_kernels_avx2(), frame_kernels_popcnt()}) {
            if (processor_runs(set)) return set;
        }
        return frame_kernels_portable();
    }();
    return chosen;
}

std::atomic<const FrameKernels*> forced{nullptr};

}  // namespace

const FrameKernels& frame_kernels() {
    const FrameKernels* set = forced.load(std::memory_order_relaxed);
    return set != nullptr ? *set : *best();
}

std::vector<const FrameKernels*> available_frame_kernels() {
    std::vector<const FrameKernels*> out;
    for (const FrameKernels* set :
         {frame_kernels_portable(), frame_kernels_popcnt(), frame_kernels_avx2(), frame_kernels_avx512()}) {
        if (processor_runs(set)) out.push_back(set);
    }
    return out;
}

void force_frame_kernels(const FrameKernels* kernels) { forced.store(kernels, std::memory_order_relaxed); }

}  // namespace vop::detector::kernels
