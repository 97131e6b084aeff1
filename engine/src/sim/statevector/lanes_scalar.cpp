// The lane kernels one group at a time, in plain binary64: the reference of the others.
#include "sim/statevector/lanes.hpp"

namespace vop {

const SvLaneKernels* sv_lanes_scalar() {
    static constexpr SvLaneKernels table = lane_table<1>(SvIsa::scalar, "scalar");
    return &table;
}

}  // namespace vop
