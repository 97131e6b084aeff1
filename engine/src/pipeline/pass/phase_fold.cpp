#include "pipeline/pass/phase_fold.hpp"

#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "compile/splice.hpp"
#include "core/allowance.hpp"
#include "core/double_text.hpp"
#include "synth/phase.hpp"
#include "synth/steps.hpp"

namespace vop {

namespace {

using Parity = std::vector<std::uint32_t>;

constexpr double kQuarter = std::numbers::pi / 4;
constexpr double kTwoPi = 2 * std::numbers::pi;

std::uint32_t eighth_of(std::int64_t k) { return static_cast<std::uint32_t>(((k % 8) + 8) % 8); }

// The merged angle of one group: whole eighths summed in integers while every term lies on the
// π/4 grid, else the floating sum in position order. On the grid, `rounding` bounds what the
// terms' own roundings to whole eighths leave out of the parity's phase (diagonal changes on one
// parity, so they add); `whole` says which way the angle was made.
struct MergedAngle {
    double angle = 0.0;
    bool whole = true;
    double rounding = 0.0;
};

MergedAngle merged_angle(const std::vector<const synth::PhaseTerm*>& group) {
    std::int64_t eighths = 0;
    MergedAngle out;
    for (const synth::PhaseTerm* term : group) {
        const auto count = synth::quarter_turns(term->angle);
        if (!count.whole) {
            out.whole = false;
            break;
        }
        eighths += static_cast<std::int64_t>(term->sign) * eighth_of(count.count);
        out.rounding += synth::quarter_turn_rounding(term->angle, count.count);
    }
    if (out.whole) {
        out.angle = kQuarter * static_cast<double>(eighths);
        return out;
    }
    double sum = -0.0;
    for (const synth::PhaseTerm* term : group) sum += term->sign * term->angle;
    return MergedAngle{sum, false, 0.0};
}

bool same_gate(const qasm::Op& a, const qasm::Op& b) {
    if (a.kind != b.kind || a.qubits != b.qubits || a.params.size() != b.params.size()) return false;
    for (std::size_t i = 0; i < a.params.size(); ++i) {
        if (!(a.params[i] == b.params[i])) return false;
    }
    return true;
}

// The first disagreement between the two lists' phase polynomials, and whether any parity was
// compared only to the rounding of its sums.
struct Comparison {
    std::optional<std::string> why;
    bool rounded = false;
};

Comparison compare(std::uint32_t n, const std::vector<qasm::Op>& before, const std::vector<qasm::Op>& after) {
    const auto bare_before = synth::without_phases(before);
    const auto bare_after = synth::without_phases(after);
    bool same = bare_before.size() == bare_after.size();
    for (std::size_t i = 0; same && i < bare_before.size(); ++i) same = same_gate(bare_before[i], bare_after[i]);
    if (!same) return {"the circuits differ in a gate that is not a phase", false};
    const auto sums_before = synth::parity_sums(n, before);
    const auto sums_after = synth::parity_sums(n, after);
    std::map<Parity, std::pair<synth::ParitySum, synth::ParitySum>> both;
    const synth::ParitySum none{std::int64_t{0}, 0.0};
    for (const auto& [parity, sum] : sums_before) both.emplace(parity, std::pair{sum, none});
    for (const auto& [parity, sum] : sums_after) {
        auto [entry, fresh] = both.emplace(parity, std::pair{none, sum});
        if (!fresh) entry->second.second = sum;
    }
    Comparison out;
    for (const auto& [parity, pair] : both) {
        const auto& [a, b] = pair;
        if (a.eighths && b.eighths) {
            if ((*a.eighths - *b.eighths) % 8 != 0) {
                out.why = "a parity carries " + std::to_string(*a.eighths) + "π/4 in one and " +
                          std::to_string(*b.eighths) + "π/4 in the other";
                return out;
            }
            continue;
        }
        double d = std::fmod(a.radians - b.radians, kTwoPi);
        if (d < 0) d += kTwoPi;
        const double other = kTwoPi - d;
        const double gap = std::isnan(other) ? d : std::min(d, other);
        if (!(gap <= 1e-9)) {
            out.why = "a parity carries " + double_plain_text(a.radians) + " in one and " +
                      double_plain_text(b.radians) + " in the other";
            return out;
        }
        out.rounded = true;
    }
    return out;
}

// Whether the walk can follow the list: every gate on its kind's qubits, all below n, and
// every rotation carrying its angle.
bool walkable(std::uint32_t n, std::span<const qasm::Op> ops) {
    for (const qasm::Op& op : ops) {
        if (op.qubits.size() != qasm::gate_arity(op.kind)) return false;
        if (op.params.size() < qasm::gate_param_count(op.kind)) return false;
        for (const std::uint32_t q : op.qubits) {
            if (q >= n) return false;
        }
    }
    return true;
}

}  // namespace

PassOutput phase_fold_pass(std::span<const qasm::Op> ops, std::uint32_t qubits, double allowance) {
    if (!walkable(qubits, ops)) {
        return skip_pass(ops, "a gate lies outside the qubits or under controls the phase polynomial cannot follow");
    }
    const std::vector<qasm::Op> before(ops.begin(), ops.end());
    const auto entries = synth::phase_polynomial(qubits, before);
    std::map<Parity, std::vector<const synth::PhaseTerm*>> groups;
    for (const auto& entry : entries) {
        if (entry) groups[entry->parity].push_back(&*entry);
    }
    ReplacementTable table;
    std::uint64_t merged = 0;
    // Groups in parity order; one whose merge would not fit keeps its gates as they stand.
    Allowance spending(allowance);
    for (const auto& [parity, group] : groups) {
        if (group.size() < 2) continue;
        const MergedAngle merge = merged_angle(group);
        const double angle = group.front()->sign * merge.angle;
        // Off the grid the sum is exact to its rounding, unless it lands on the grid and is written as a word.
        if (!spending.take(merge.whole ? merge.rounding : synth::rz_rounding_distance(angle))) continue;
        const auto first = static_cast<std::size_t>(group.front()->position);
        Replacement replacement;
        for (const synth::PhaseTerm* term : group) replacement.positions.push_back(static_cast<std::size_t>(term->position));
        replacement.gates = synth::rz_steps(angle, ops[first].qubits.at(0));
        table.emplace(first, std::move(replacement));
        merged += group.size() - 1;
    }
    const double distance = spending.taken();
    PassResult out;
    out.ops = splice_replacements(ops, table);
    const Comparison comparison = compare(qubits, before, out.ops);
    if (comparison.why) return reject_pass(ops, "the phase polynomial recomputed", *comparison.why);
    out.check["how"] = comparison.rounded
                           ? "the phase polynomial recomputed: the same gates once the phases are taken out, and the "
                             "same angle on every parity to the rounding of the sums"
                           : "the phase polynomial recomputed: the same gates once the phases are taken out, and the "
                             "same angle on every parity, in whole eighths of a turn";
    out.check["verdict"] = distance > 0.0 ? "approximate" : comparison.rounded ? "exact" : "proof";
    out.check["merged"] = merged;
    if (distance != 0.0) {
        out.check["distance"] = std::isfinite(distance) ? nlohmann::ordered_json(distance) : nlohmann::ordered_json();
    }
    out.distance = distance;
    return out;
}

}  // namespace vop
