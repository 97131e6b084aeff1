// The summary of a target that the page lists: identity, size, the statistics of each gate the
// target lists, how the compiler's gates map onto the target's, and the statistics of the
// qubits' coherence times and readout errors. Also the whole answer of the target command.
#pragma once

#include <vector>

#include "targets/json_values.hpp"
#include "targets/target.hpp"

namespace vop::targets {

// null for no values; else {"min", "median" (the upper middle for an even count), "max", "of"}
// over the values sorted in IEEE-754 total order.
Json value_summary(std::vector<double> values);

// {"name", "hash", "source", "calibration", "qubits", "pairs", "gates", "native", "t1_us",
// "t2_us", "readout_error"}. Never fails: a costing refused is {"refused": message} as "native".
Json describe_target(const Target& target);

// {"summary", "view", "document"}: what the target command answers for a target.
Json target_answer(const Target& target);

}  // namespace vop::targets
