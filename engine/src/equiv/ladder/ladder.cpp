/*
 * Compares two programs by a chain of early returns, where each rung either answers or falls
 * through to the next. The shape tests come first because the later rungs use one qubit count for
 * both programs and compare gates alone. The state-vector operations are built once and serve both
 * the exact and the random rung, with the rewrite proof tried between them.
 */
#include "equiv/ladder/ladder.hpp"

#include "equiv/ladder/rungs.hpp"
#include "equiv/rewrite/proof.hpp"
#include "forms/clifford_ops.hpp"
#include "sim/tableau/tableau.hpp"

namespace vop::equiv {

// The work is 4^n times the total operations: 2^n basis inputs, each over 2^n amplitudes. At 8
// qubits that is 65536 per operation, so 3051 operations in all are admitted and 3052 are not. The
// width test bounds the shift, and the 128-bit type keeps the sum and product from wrapping.
bool exact_rung_admits(std::uint32_t n, std::uint64_t first_ops, std::uint64_t second_ops) {
    if (n > exact_rung_max_qubits) return false;
    const unsigned __int128 work =
        (static_cast<unsigned __int128>(1) << (2 * n)) * (static_cast<unsigned __int128>(first_ops) + second_ops);
    return work <= exact_rung_max_work;
}

Json check_equivalence(const qasm::Program& first, const qasm::Program& second, const StopAsked& stop_asked) {
    if (first.steps || second.steps) {
        return unchecked_outcome(
            "a program measures in the middle, resets after a gate or acts on what it measured; this check compares "
            "the gates of programs whose measurements all come at the end");
    }
    if (first.num_qubits != second.num_qubits) {
        return equivalence_outcome("different", "shape",
                                   "one has " + std::to_string(first.num_qubits) + " qubits and the other " +
                                       std::to_string(second.num_qubits));
    }
    const std::uint32_t n = first.num_qubits;
    // Equal gates are not enough: the same unitary measured into other bits gives other results.
    if (measurement_map(first) != measurement_map(second)) {
        return equivalence_outcome("different", "shape", "they write different qubits to the bits");
    }
    // If either list is not Clifford or a tableau cannot be made, control falls through to the
    // rungs below.
    if (auto a = qasm::clifford_ops(first.ops)) {
        if (auto b = qasm::clifford_ops(second.ops)) {
            auto ta = tableau_of_gates(n, a->gates);
            auto tb = tableau_of_gates(n, b->gates);
            if (ta && tb) {
                if (*ta == *tb) {
                    return equivalence_outcome("equivalent", "tableau",
                                               "both are Clifford circuits with the same tableau: the same unitary up "
                                               "to a global phase, at any number of qubits");
                }
                Json differ =
                    equivalence_outcome("different", "tableau", "both are Clifford circuits, and their tableaus differ");
                // Measured on the state vector where the basis rung would run.
                auto sa = n <= random_rung_max_qubits ? first.sv_ops() : Result<std::vector<SvOp>>(fail(""));
                auto sb = sa ? second.sv_ops() : Result<std::vector<SvOp>>(fail(""));
                if (sa && sb && exact_rung_admits(n, sa->size(), sb->size())) {
                    const Json measured = check_on_basis_states(n, *sa, *sb);
                    // Only the distance is taken over; the tableaus have already settled the
                    // verdict.
                    if (measured.contains("distance")) differ["distance"] = measured["distance"];
                }
                return differ;
            }
        }
    }
    // The state-vector operations, made once for both state-vector rungs; wider programs need none.
    Result<std::vector<SvOp>> ops_a = fail(""), ops_b = fail("");
    if (n <= random_rung_max_qubits) {
        ops_a = first.sv_ops();
        ops_b = second.sv_ops();
    }
    const bool have_ops = ops_a.ok() && ops_b.ok();
    if (have_ops && exact_rung_admits(n, ops_a->size(), ops_b->size()))
        return check_on_basis_states(n, *ops_a, *ops_b, stop_asked);
    if (auto proof = prove_by_rewrites(first, second, stop_asked)) return std::move(*proof);
    // Asked again here so that a stop during the proof is reported as a cancel, not as one of the
    // reasons below.
    if (stop_now(stop_asked)) return unchecked_outcome(stopped_message);
    // Must precede the test of the operations: wider programs never had them built, and would
    // otherwise be told that a gate does not apply.
    if (n > random_rung_max_qubits) {
        return unchecked_outcome(std::to_string(n) + " qubits and not both Clifford: wider than this check runs (" +
                                 std::to_string(random_rung_max_qubits) + " qubits)");
    }
    if (!have_ops) return unchecked_outcome("a gate does not apply to the state vector");
    // A local copy of the fixed seed, since drawing inputs advances the stream; each call thus
    // tests the same states.
    std::uint64_t stream = random_input_seed;
    const auto inputs = random_product_inputs(n, stream, 0, random_input_count);
    return check_on_random_inputs(n, *ops_a, *ops_b, inputs, stop_asked);
}

}  // namespace vop::equiv
