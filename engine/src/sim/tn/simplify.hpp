// Network simplification before the order search: legs that carry one value are projected
// onto it, scalars are folded into one tensor, and tensors of at most two legs are absorbed by
// a neighbour when the result has no more legs than the neighbour had.
#pragma once

#include "core/result.hpp"
#include "sim/tn/network.hpp"

namespace vop::tn {

// Changes the tensor list only; ids, dims and coords stay. Fails only when a contraction's
// threads fail.
Status tn_simplify(TensorNetwork& network);

// The projections alone, the first step of tn_simplify. The steps after them read the tensors'
// index lists and never their entries, so networks that have the same index lists here (and
// the same dims and open indices) simplify to the same index lists.
void tn_project_single_values(TensorNetwork& network);

}  // namespace vop::tn
