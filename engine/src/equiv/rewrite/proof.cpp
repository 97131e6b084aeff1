/*
 * Proves two programs equal by appending the inverse of the second to the first and rewriting the
 * whole to an empty gate list. prove_by_rewrites first turns away pairs the method does not cover,
 * then builds the combined list with inverse_ops and hands it to apply_rewrites. An empty result
 * means that no proof was found, not that the programs differ.
 */
#include "equiv/rewrite/proof.hpp"

#include <algorithm>
#include <limits>
#include <map>

#include "equiv/rewrite/rules.hpp"

namespace vop::equiv {

std::vector<std::pair<std::uint32_t, std::uint32_t>> measurement_map(const qasm::Program& program) {
    std::map<std::uint32_t, std::uint32_t> map;
    // A later measurement into the same bit replaces the earlier one, and the map sorts by bit, so
    // programs that list the same measurements in another order still compare equal.
    for (const qasm::MeasurementPair& m : program.measurements) map[m.bit] = m.qubit;
    return {map.begin(), map.end()};
}

std::vector<qasm::Op> inverse_ops(const std::vector<qasm::Op>& ops) {
    std::vector<qasm::Op> out;
    out.reserve(ops.size());
    // Inverting a product reverses it: h then s becomes sdg then h.
    for (auto it = ops.rbegin(); it != ops.rend(); ++it) {
        const qasm::Op& op = *it;
        switch (op.kind) {
            case GateKind::S: out.push_back(single_op_list(op, GateKind::Sdg, {})[0]); break;
            case GateKind::Sdg: out.push_back(single_op_list(op, GateKind::S, {})[0]); break;
            case GateKind::T: out.push_back(single_op_list(op, GateKind::Tdg, {})[0]); break;
            case GateKind::Tdg: out.push_back(single_op_list(op, GateKind::T, {})[0]); break;
            case GateKind::Sx: out.push_back(single_op_list(op, GateKind::Sxdg, {})[0]); break;
            case GateKind::Sxdg: out.push_back(single_op_list(op, GateKind::Sx, {})[0]); break;
            case GateKind::Rx: case GateKind::Ry: case GateKind::Rz: case GateKind::P: case GateKind::Cp:
            case GateKind::Crx: case GateKind::Cry: case GateKind::Crz: case GateKind::Rxx: case GateKind::Ryy:
            case GateKind::Rzz: {
                std::vector<double> params;
                if (!op.params.empty()) params.push_back(-op.params[0]);
                out.push_back(single_op_list(op, op.kind, std::move(params))[0]);
                break;
            }
            case GateKind::U:
            case GateKind::Cu: {
                std::vector<double> params = op.params;
                // The inverse of U(θ, φ, λ) is U(-θ, -λ, -φ): (0.1, 0.2, 0.3) becomes (-0.1, -0.3,
                // -0.2). Reading from op.params and not the copy keeps the swap from using a value
                // already overwritten.
                if (params.size() >= 3) {
                    params[0] = -op.params[0];
                    params[1] = -op.params[2];
                    params[2] = -op.params[1];
                }
                if (params.size() >= 4) params[3] = -op.params[3];
                out.push_back(single_op_list(op, op.kind, std::move(params))[0]);
                break;
            }
            // Four iswaps in a row are the identity, so three of them undo one.
            case GateKind::Iswap:
                for (int k = 0; k < 3; ++k) out.push_back(op);
                break;
            // A kind without a case is taken as its own inverse, as x and cx are. A new kind for
            // which that does not hold needs a case above, or the combined list would no longer
            // stand for the first program times the second's inverse.
            default: out.push_back(op); break;
        }
    }
    return out;
}

std::optional<Json> prove_by_rewrites(const qasm::Program& first, const qasm::Program& second,
                                      const StopAsked& stop_asked) {
    if (first.steps || second.steps) return std::nullopt;
    if (first.num_qubits != second.num_qubits) return std::nullopt;
    if (measurement_map(first) != measurement_map(second)) return std::nullopt;
    // The limit counts the gates of both programs together, before inversion, which can lengthen
    // the list.
    if (first.ops.size() + second.ops.size() > proof_max_gates) return std::nullopt;
    std::vector<qasm::Op> combined = first.ops;
    std::vector<qasm::Op> inverse = inverse_ops(second.ops);
    combined.insert(combined.end(), std::make_move_iterator(inverse.begin()), std::make_move_iterator(inverse.end()));
    RewriteMemo memo;
    const AppliedRewrites rewritten =
        apply_rewrites(combined, memo, std::numeric_limits<double>::infinity(), stop_asked);
    // After a stop request the result is discarded even if the list is already empty.
    if (stop_now(stop_asked) || !rewritten.ops.empty()) return std::nullopt;
    // A rewrite that let a small angle go shows the two close, not equal: no proof.
    for (const Rewrite& rewrite : rewritten.applied) {
        if (rewrite.distance != 0.0) return std::nullopt;
    }
    const std::uint64_t steps = rewritten.applied.size();
    Json out = equivalence_outcome("equivalent", "rewrites",
                                   "the first followed by the second's inverse rewrites to nothing in " +
                                       std::to_string(steps) +
                                       " steps, each checked on the qubits it touches: the same unitary up to a "
                                       "global phase, at any number of qubits");
    out["steps"] = steps;
    return out;
}

}  // namespace vop::equiv
