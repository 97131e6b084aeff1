// The lane kernels on four lanes of binary64 (AVX2, built without FMA).
#include "sim/statevector/lanes.hpp"

namespace vop {

const SvLaneKernels* sv_lanes_avx2() {
#if defined(__AVX2__)
    static constexpr SvLaneKernels table = lane_table<4>(SvIsa::avx2, "avx2");
    return &table;
#else
    return nullptr;
#endif
}

}  // namespace vop
