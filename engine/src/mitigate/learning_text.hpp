// The sentence pec and pea write in "details" on how their noise model was learned.
#pragma once

namespace vop::mitigate {

inline constexpr const char* learning_text =
    "cycle benchmarking of each gate's twirled noise, simulated with learn_shots shots per depth at depths 1, 2, 4, "
    "8 and 16, and the rates recovered by non-negative least squares";

}  // namespace vop::mitigate
