/*
 * Runs both programs once from |0...0> through the comparison the rungs share, then grades the
 * pair by the distance of the two final states. Program shape, qubit count and width are settled
 * first, before any gate list is built or state run. A difference, a refusal or a cancellation
 * comes back from the comparison already decided; only a pair that passes it is graded here.
 */
#include "equiv/ladder/same_state.hpp"

#include <numbers>

#include "core/double_text.hpp"
#include "equiv/ladder/ladder.hpp"
#include "equiv/ladder/rungs.hpp"

namespace vop::equiv {

Json check_same_state(const qasm::Program& first, const qasm::Program& second, const StopAsked& stop_asked) {
    if (first.steps || second.steps) {
        return unchecked_outcome(
            "a program measures in the middle, resets after a gate or acts on what it measured; this check compares "
            "the states of programs whose measurements all come at the end");
    }
    const std::uint32_t n = first.num_qubits;
    if (second.num_qubits != n) {
        return equivalence_outcome("different", "shape",
                                   "one has " + std::to_string(n) + " qubits and the other " +
                                       std::to_string(second.num_qubits));
    }
    if (n > random_rung_max_qubits) {
        return unchecked_outcome(std::to_string(n) + " qubits: wider than this check runs (" +
                                 std::to_string(random_rung_max_qubits) + " qubits)");
    }
    auto a = first.sv_ops();
    auto b = second.sv_ops();
    if (!a || !b) return unchecked_outcome("a gate does not apply to the state vector");
    // The preparation is empty, so the run starts from |0…0⟩ itself; the label is only for
    // messages.
    const RungInput zero[1] = {{{}, "|0…0⟩"}};
    InputComparison compared = compare_on_inputs(n, *a, *b, zero, "state", false, stop_asked);
    // Past this return the one input has run to its end, so distances holds its entry and front()
    // is valid.
    if (compared.decided) return std::move(*compared.decided);
    const double distance = compared.distances.front();
    // The allowance grows with both lists: 100 and 150 operations give 2.5e-10, and from 1000 in
    // all it stays at 1e-9.
    const double tolerance = rounding_tolerance(a->size() + b->size());
    const double phase = compared.reference / std::numbers::pi;
    if (distance <= tolerance) {
        return with_distance(
            equivalence_outcome("equivalent", "state", "from |0…0⟩ both give the same state up to a global phase", phase),
            distance);
    }
    return with_distance(
        equivalence_outcome("approximately equivalent", "state",
                            "from |0…0⟩ both give the same state up to a global phase to within the overlap floor "
                            "0.99999999, but not to the rounding of doubles: the states are " +
                                double_exponent_text(distance, 1) + " apart, more than the " +
                                double_exponent_text(tolerance, 1) + " rounding allows",
                            phase),
        distance);
}

}  // namespace vop::equiv
