#include "pipeline/pass/simplify.hpp"

#include <string>

#include "equiv/rewrite/simplify.hpp"

namespace vop {

PassOutput simplify_pass(std::span<const qasm::Op> ops) {
    if (ops.size() > simplify_max_gates) {
        return skip_pass(ops, std::to_string(ops.size()) + " gates, more than the rewriting pass takes (" +
                                  std::to_string(simplify_max_gates) + ")");
    }
    equiv::AppliedRewrites rewritten = equiv::simplify_ops(ops);
    PassResult out;
    out.ops = std::move(rewritten.ops);
    out.check["how"] = "rewrites, each checked on the qubits it touches by tableau or on every basis state";
    out.check["verdict"] = "exact";
    out.check["steps"] = static_cast<std::uint64_t>(rewritten.applied.size());
    return out;
}

}  // namespace vop
