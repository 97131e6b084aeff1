// Union-find decoding of a code's checks: checks are nodes (the boundary after them), each
// qubit in one or two checks an edge. Clusters around fired checks grow in half-edge steps and
// merge until every cluster is even or touches the boundary; peeling a spanning forest of the
// grown edges picks the qubits to flip. Needs every qubit in at most two checks.
#pragma once

#include <optional>

#include "qec/codes/gf2.hpp"

namespace vop::qec {

// One byte per qubit, or nothing when some qubit lies in three or more checks. Syndrome bytes
// past the checks are ignored, missing ones count 0.
std::optional<Bits> decode_code_union_find(const Code& code, const Bits& syndrome);

}  // namespace vop::qec
