/*
 * Runs the shared rewrite rules over a gate span with call-local state.
 */
#include "equiv/rewrite/simplify.hpp"

namespace vop::equiv {

AppliedRewrites simplify_ops(std::span<const Op> ops, double allowance_limit) {
    RewriteMemo memo;
    return apply_rewrites(ops, memo, allowance_limit);
}

}  // namespace vop::equiv
