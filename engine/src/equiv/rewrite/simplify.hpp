// The compile pipeline's "simplify" pass over a gate list: the local rewrite rules run to the
// end with a fresh memo, spending at most `allowance_limit` on rewrites that are not exact (as
// `apply_rewrites` does). It does not fail.
#pragma once

#include <limits>
#include <span>

#include "equiv/rewrite/rules.hpp"

namespace vop::equiv {

AppliedRewrites simplify_ops(std::span<const Op> ops,
                             double allowance_limit = std::numeric_limits<double>::infinity());

}  // namespace vop::equiv
