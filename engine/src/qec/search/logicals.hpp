// The exhaustive searches over a CSS code's supports. F is the detecting family, G the other.
// `lightest_logical` grows connected supports check by check from one root per orbit, each set
// of qubits reached by one order of growth only, and prunes a branch that can no longer beat the
// best weight; `lightest_error` grows the lightest flip set with a given syndrome the same way.
// Both are deterministic: the witness is the first lightest support reached.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "qec/codes/gf2.hpp"

namespace vop::qec {

// A basis of the logical operators of the type F cannot see: each has an even overlap with every
// member of G and none is a sum of members of F and of the operators before it. Their order
// numbers the operators for every caller.
Supports logical_operators(const Supports& F, const Supports& G, std::uint64_t n);

struct LightestLogical {
    std::optional<std::uint64_t> distance;
    Support witness;
    // Equal to `distance` when found, bound + 1 when not, absent when there is no logical.
    std::optional<std::uint64_t> no_logical_below;
    std::uint64_t nodes = 0;
};

// Orbits: disjoint, non-empty qubit lists covering the qubits; each orbit's first qubit is its
// root.
LightestLogical lightest_logical(const Supports& F, const Supports& G, std::uint64_t n, std::uint64_t bound,
                                 const std::vector<Support>& orbits);

// The lightest support whose flips violate exactly the checks marked in the syndrome (bytes past
// the checks are ignored, missing ones count 0), ascending, or nothing when every such support is
// heavier than max_weight.
std::optional<Support> lightest_error(const Supports& checks, std::uint64_t n, const Bits& syndrome,
                                      std::uint64_t max_weight);

}  // namespace vop::qec
