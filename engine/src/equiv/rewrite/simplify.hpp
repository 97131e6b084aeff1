// The compile pipeline's "simplify" pass over a gate list: the local rewrite rules run to the
// end with a fresh memo. It does not fail.
#pragma once

#include <span>

#include "equiv/rewrite/rules.hpp"

namespace vop::equiv {

AppliedRewrites simplify_ops(std::span<const Op> ops);

}  // namespace vop::equiv
