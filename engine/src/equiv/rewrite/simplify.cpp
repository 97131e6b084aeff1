#include "equiv/rewrite/simplify.hpp"

namespace vop::equiv {

AppliedRewrites simplify_ops(std::span<const Op> ops) {
    RewriteMemo memo;
    return apply_rewrites(ops, memo);
}

}  // namespace vop::equiv
