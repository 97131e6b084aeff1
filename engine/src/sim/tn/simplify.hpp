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

}  // namespace vop::tn
