// Subtree reconfiguration of a finished plan: below each internal node a subtree of a few
// leaves is contracted again in its cheapest order, found by dynamic programming over subsets
// of its leaves; rounds repeat while the total keeps falling. And the pool of the four
// cheapest plans the trials keep.
#pragma once

#include <vector>

#include "sim/tn/plan.hpp"

namespace vop::tn {

// A plan whose total is the given one's or lower. Uses no random state.
ContractionPlan tn_reconfigure(const PlanContext& context, const ContractionPlan& plan);

// Inserts the plan among the four cheapest by total, or drops it; equal totals keep the older
// first.
void tn_keep_best(std::vector<ContractionPlan>& pool, ContractionPlan plan);

}  // namespace vop::tn
