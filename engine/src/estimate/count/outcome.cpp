/*
 * Turns raw logical counts into the layout and the error shares an estimate works from.
 * `check_counts` refuses step or T-state sums that pass 64 bits and counts with nothing to run,
 * while the tile count it takes from `layout_tiles` saturates instead. `split_budget` stands apart
 * because a rotation's precision must be known before its T count can be.
 */
#include "estimate/count/outcome.hpp"

#include <cmath>

#include "core/double_text.hpp"
#include "core/saturating.hpp"

namespace vop::estimate {

namespace {

constexpr double synthesis_floor = 1e-15;
constexpr const char* overflow_message = "the counts overflow 64 bits [QE07]";

bool checked_add(std::uint64_t a, std::uint64_t b, std::uint64_t& out) { return !__builtin_add_overflow(a, b, &out); }
bool checked_mul(std::uint64_t a, std::uint64_t b, std::uint64_t& out) { return !__builtin_mul_overflow(a, b, &out); }

}  // namespace

std::uint64_t ceil_sqrt(unsigned __int128 x) {
    // The double root can be off by rounding, so it is only a starting guess; the loops correct it
    // up, then down, with exact 128-bit squares. For x = 80 the result is 9, as 64 < 80 <= 81.
    std::uint64_t e = saturating_u64(std::sqrt(static_cast<double>(x)));
    const auto square = [](std::uint64_t v) { return static_cast<unsigned __int128>(v) * v; };
    while (square(e) < x) ++e;
    while (e > 0 && square(e - 1) >= x) --e;
    return e;
}

std::uint64_t layout_tiles(std::uint64_t logical_qubits) {
    // Widened before the multiply, since 8L can pass 64 bits. Ten qubits give 20 + 9 + 1 = 30
    // tiles.
    const std::uint64_t root = ceil_sqrt(static_cast<unsigned __int128>(logical_qubits) * 8);
    return sat_add(sat_add(sat_mul(2, logical_qubits), root), 1);
}

Result<LogicalLayout> check_counts(std::uint64_t logical_qubits, std::uint64_t measurements, std::uint64_t rotations,
                                   std::uint64_t rotation_steps, std::uint64_t t_gates, std::uint64_t toffolis,
                                   std::uint64_t rotation_t, std::uint64_t t_per_rotation) {
    std::uint64_t toffoli_steps = 0, min_steps = 0, toffoli_states = 0, t_states = 0;
    // Two measurements, one rotation, three T gates, 12 rotation steps and one Toffoli give 2 + 1
    // + 3 + 12 + 3 = 21 steps.
    if (!checked_mul(3, toffolis, toffoli_steps) || !checked_add(measurements, rotations, min_steps) ||
        !checked_add(min_steps, t_gates, min_steps) || !checked_add(min_steps, rotation_steps, min_steps) ||
        !checked_add(min_steps, toffoli_steps, min_steps)) {
        return fail(overflow_message);
    }
    // Those same counts, with a `rotation_t` of 12, need 12 + 4 + 3 = 19 T states.
    if (!checked_mul(4, toffolis, toffoli_states) || !checked_add(rotation_t, toffoli_states, t_states) ||
        !checked_add(t_states, t_gates, t_states)) {
        return fail(overflow_message);
    }
    if (logical_qubits == 0) return fail("the program has no qubits: nothing to estimate [QE05]");
    // Clifford gates add nothing to the steps, so a purely Clifford program without measurements
    // ends here.
    if (min_steps == 0) {
        return fail(
            "the program measures nothing and has no T gate, rotation or Toffoli: in this model it takes no logical "
            "step, and there is nothing to estimate [QE05]");
    }
    LogicalLayout layout;
    layout.tiles = layout_tiles(logical_qubits);
    layout.min_steps = min_steps;
    layout.t_states = t_states;
    layout.t_per_rotation = t_per_rotation;
    layout.synthesizes = rotations > 0;
    return layout;
}

Result<BudgetSplit> split_budget(double budget, std::uint64_t rotations, bool non_clifford) {
    const std::uint64_t parts = (rotations > 0 ? 1 : 0) + (non_clifford || rotations > 0 ? 2 : 1);
    BudgetSplit split;
    // Without rotations both shares stay 0 and the synthesis floor is not applied.
    if (rotations == 0) return split;
    split.synthesis = budget / static_cast<double>(parts);
    // With rotations the budget is cut in three: 0.003 over 10 rotations gives 0.001 for synthesis
    // and 0.0001 each.
    split.each = std::min(split.synthesis / static_cast<double>(rotations), 0.5);
    // Written as a negated comparison so that a NaN precision is refused too.
    if (!(split.each >= synthesis_floor)) {
        return fail("a synthesis budget of " + double_shortest_exponent_text(split.synthesis) + " shared by " +
                    std::to_string(rotations) + " rotations leaves " + double_shortest_exponent_text(split.each) +
                    " each, below the " + double_shortest_exponent_text(synthesis_floor) +
                    " a rotation is synthesised to; give a larger budget [QE04]");
    }
    return split;
}

Json finite_or_null(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

}  // namespace vop::estimate
