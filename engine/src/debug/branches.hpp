// The branch tree of a program: every outcome of its measurements in the middle (and of its
// resets on the pure forms), the weight of each path, and at each leaf the distribution of the
// classical register that the final measurements give. A noiseless Clifford program is walked
// with a stabilizer tableau beside the state, whose outcomes are exactly 1 or 1/2 (exact
// weights as text); any other with the state's own probabilities. The walk is depth first,
// outcome 0 first, on an explicit stack, copying the state only where both outcomes are
// explored; at most 1024 leaves.
#pragma once

#include <cstdint>
#include <string>

#include "debug/session.hpp"

namespace vop::debug {

inline constexpr std::uint64_t branch_leaf_limit = 1024;
// Most branching steps on one path: the answer nests four levels for each, and a deeper
// document would overflow the stack of whoever writes or reads it.
inline constexpr std::uint64_t branch_depth_limit = 4096;

Result<Json> branches(const Json& args);

// "1", "1/2", ... "1/4611686018427387904", then "2^-63" and on.
std::string exact_weight_text(std::uint32_t halvings);

}  // namespace vop::debug
