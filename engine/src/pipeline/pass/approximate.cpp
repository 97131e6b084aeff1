/*
 * Turns a gate list into Clifford+T by replacing the rotations that need it with synthesised
 * words. A first walk counts them, which fixes the equal share of the remaining ε; a second writes
 * the words, reusing one for repeated angles, and sums their distances. Both walks ask the same
 * predicate, so the share is divided by exactly the number of rotations later written.
 */
#include "pipeline/pass/approximate.hpp"

#include <bit>
#include <cmath>
#include <map>
#include <string>

#include "core/double_text.hpp"
#include "synth/rz/synthesize.hpp"
#include "synth/steps.hpp"

namespace vop {

namespace {

using qasm::GateKind;
using qasm::Op;

constexpr double kLeastShare = 1e-15;

bool on_grid(double angle) { return synth::quarter_turns(angle).whole; }

// Off the grid, or on it but kept because its exact word was too far for the budget.
bool is_rotation(const Op& op) {
    return op.kind == GateKind::Rz && !op.params.empty() &&
           (!on_grid(op.params[0]) || synth::rz_rounding_distance(op.params[0]) > 0.0);
}

// JSON has no form for infinity or NaN, so such a value is recorded as null.
nlohmann::ordered_json finite_or_null(double value) {
    return std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json();
}

// A NaN, as from an infinite ε less an infinite spent, becomes 0.5 like anything larger; a
// negative share passes through for the caller to refuse.
double capped(double share) { return (std::isnan(share) || share > 0.5) ? 0.5 : share; }

}  // namespace

PassOutput approximate_pass(std::span<const Op> ops, double epsilon, double spent) {
    std::uint64_t n = 0;
    for (const Op& op : ops) n += is_rotation(op) ? 1 : 0;
    // With ε = 1e-3, 2e-4 already spent and 4 rotations, each may be 2e-4 away. Without rotations
    // nothing is divided and the share is only reported.
    const double share = n > 0 ? capped((epsilon - spent) / static_cast<double>(n)) : capped(epsilon);
    // An overspent budget gives a negative share and is refused here too.
    if (n > 0 && !(share >= kLeastShare)) {
        return fail("ε = " + double_shortest_exponent_text(epsilon) + " shared by " + std::to_string(n) +
                    " rotations leaves " + double_shortest_exponent_text(share) + " each, below the " +
                    double_shortest_exponent_text(kLeastShare) +
                    " a rotation is approximated to; give a larger ε or fewer rotations");
    }
    std::map<std::uint64_t, synth::RzWord> cache;
    PassResult out;
    out.ops.reserve(ops.size());
    std::uint64_t rotations = 0;
    std::uint64_t t_count = 0;
    double distance = 0.0;
    for (const Op& op : ops) {
        if (is_rotation(op)) {
            const double theta = op.params[0];
            // The angle's bits are the key, so only identical doubles share a word and a NaN
            // cannot upset the map's ordering.
            const auto key = std::bit_cast<std::uint64_t>(theta);
            auto found = cache.find(key);
            if (found == cache.end()) {
                auto word = synth::synthesize_rz(theta, share);
                if (!word.ok()) return fail(word.error());
                found = cache.emplace(key, std::move(word).value()).first;
            }
            const synth::RzWord& word = found->second;
            // Measured for cached words too, so the sum rests on the word actually written and not
            // on a figure from the synthesis.
            const double d = synth::rz_word_distance(word.word, theta);
            if (d > share) {
                return fail("the word for rz(" + double_plain_text(theta) + ") is " + double_shortest_exponent_text(d) +
                            " away, more than its share " + double_shortest_exponent_text(share));
            }
            if (out.rotation_records.size() < approximate_max_records) {
                nlohmann::ordered_json record = nlohmann::ordered_json::object();
                record["angle"] = finite_or_null(theta);
                record["t_count"] = word.t_count;
                record["distance"] = finite_or_null(d);
                record["k"] = word.k;
                out.rotation_records.push_back(std::move(record));
            }
            for (const GateKind kind : word.word) out.ops.push_back(Op{kind, op.qubits, {}});
            ++rotations;
            t_count += word.t_count;
            distance += d;
            continue;
        }
        // An rz that gets here is on the grid with no rounding distance and is copied as it is. An
        // off-grid angle on another kind ends the compile, since this pass has words for rz alone.
        for (const double param : op.params) {
            if (!on_grid(param)) {
                return fail(std::string(qasm::gate_kind_name(op.kind)) +
                            " at an arbitrary angle reached the approximation pass unlowered");
            }
        }
        out.ops.push_back(op);
    }
    out.check["how"] =
        "each rotation's Clifford+T word multiplied out in exact ring arithmetic, and its operator-norm distance to "
        "the rotation recomputed from the word in fixed point and rounded up";
    out.check["verdict"] = rotations == 0 ? "proof" : "approximate";
    out.check["rotations"] = rotations;
    out.check["epsilon_each"] = finite_or_null(share);
    out.check["t_count"] = t_count;
    out.check["distance"] = finite_or_null(distance);
    out.distance = distance;
    out.figures = true;
    out.rotations = n;
    out.each = share;
    return out;
}

}  // namespace vop
