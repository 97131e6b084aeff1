// The lane kernels on eight lanes of binary64 (AVX-512F; contraction off, so no FMA).
#include "sim/statevector/lanes.hpp"

namespace vop {

const SvLaneKernels* sv_lanes_avx512() {
#if defined(__AVX512F__)
    static constexpr SvLaneKernels table = lane_table<8>(SvIsa::avx512, "avx512");
    return &table;
#else
    return nullptr;
#endif
}

}  // namespace vop
