// The lane kernels on two lanes of binary64 (SSE2, the floor of x86-64).
#include "sim/statevector/lanes.hpp"

namespace vop {

const SvLaneKernels* sv_lanes_sse2() {
#if defined(__SSE2__)
    static constexpr SvLaneKernels table = lane_table<2>(SvIsa::sse2, "sse2");
    return &table;
#else
    return nullptr;
#endif
}

}  // namespace vop
