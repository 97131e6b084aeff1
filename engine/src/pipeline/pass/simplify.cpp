/*
 * Runs the local rewrites of equiv::simplify_ops over the whole list within the allowance, then
 * sums the distances of the applied rewrites into the check and the result. A list that is too
 * long is handed to skip_pass before any rewriting starts.
 */
#include "pipeline/pass/simplify.hpp"

#include <cmath>
#include <string>

#include "equiv/rewrite/simplify.hpp"

namespace vop {

PassOutput simplify_pass(std::span<const qasm::Op> ops, double allowance) {
    // The limit itself is still accepted: 20000 gates are rewritten, 20001 are not.
    if (ops.size() > simplify_max_gates) {
        return skip_pass(ops, std::to_string(ops.size()) + " gates, more than the rewriting pass takes (" +
                                  std::to_string(simplify_max_gates) + ")");
    }
    equiv::AppliedRewrites rewritten = equiv::simplify_ops(ops, allowance);
    // The rewrites compose by the triangle inequality: what each let go adds up.
    double distance = 0.0;
    for (const equiv::Rewrite& rewrite : rewritten.applied) distance += rewrite.distance;
    PassResult out;
    out.ops = std::move(rewritten.ops);
    out.check["how"] = "rewrites, each checked on the qubits it touches by tableau or on every basis state";
    out.check["verdict"] = distance > 0.0 ? "approximate" : "exact";
    out.check["steps"] = static_cast<std::uint64_t>(rewritten.applied.size());
    if (distance != 0.0) {
        out.check["distance"] = std::isfinite(distance) ? nlohmann::ordered_json(distance) : nlohmann::ordered_json();
    }
    out.distance = distance;
    return out;
}

}  // namespace vop
