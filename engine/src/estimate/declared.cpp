/*
 * Turns declared totals into logical counts in three stages: split the budget, price one rotation
 * by synthesising the reference angles at the per-rotation share, then multiply that price out and
 * pass the totals to check_counts. A refusal at any stage returns before the outcome is built, so
 * a half-filled one never leaves. The figures are then stored as typed fields and again as the
 * counts and epsilon JSON.
 */
#include "estimate/declared.hpp"

#include <algorithm>

#include "receipt/receipt.hpp"
#include "synth/rz/synthesize.hpp"

namespace vop::estimate {

Result<CountOutcome> count_declared(const Json& document, std::string_view origin, const DeclaredCounts& declared,
                                    double budget) {
    const std::uint64_t r = declared.rotations;
    // The flag is true when the document declares anything that consumes T states: T gates,
    // Toffolis or rotations.
    auto split = split_budget(budget, r, declared.t_gates > 0 || declared.toffolis > 0 || r > 0);
    if (!split) return fail(split.error());

    std::uint64_t t_min = 0, t_max = 0;
    // Without rotations nothing is synthesised, t_min and t_max stay zero, and both products below
    // come out zero.
    if (r > 0) {
        for (std::size_t i = 0; i < reference_angles.size(); ++i) {
            auto word = synth::synthesize_rz(reference_angles[i], split->each);
            if (!word) return fail(word.error() + " [QE04]");
            // The first word seeds the minimum, which would otherwise stay at its initial zero;
            // the maximum can start from zero.
            t_min = i == 0 ? word->t_count : std::min(t_min, word->t_count);
            t_max = std::max(t_max, word->t_count);
        }
    }
    std::uint64_t rotation_t = 0, rotation_steps = 0;
    // Every rotation is charged the dearest reference word. With t_max 40, 100 rotations in 10
    // layers cost 4000 T gates and 400 steps. The products are checked because unsigned arithmetic
    // would wrap without a sign.
    if (__builtin_mul_overflow(r, t_max, &rotation_t) ||
        __builtin_mul_overflow(declared.rotation_depth, t_max, &rotation_steps)) {
        return fail("the counts overflow 64 bits [QE07]");
    }
    auto layout = check_counts(declared.qubits, declared.measurements, r, rotation_steps, declared.t_gates,
                               declared.toffolis, rotation_t, t_max);
    if (!layout) return fail(layout.error());

    CountOutcome out;
    out.rotations = nullptr;
    out.layout = *layout;
    out.origin = std::string(origin);
    out.digest = blake3(canonical_json(document));
    out.qubits = declared.qubits;
    // Filled by position, so the order must follow the struct's own: qubits, measurements,
    // rotations, rotation layers, T gates, Toffolis.
    out.tally = LogicalTally{declared.qubits, declared.measurements, r, declared.rotation_depth, declared.t_gates,
                             declared.toffolis};
    out.rotation_t = rotation_t;
    out.synthesis = split->synthesis;
    out.each = split->each;

    Json& counts = out.counts;
    counts["qubits"] = declared.qubits;
    counts["ancillas"] = 0;
    counts["logical_qubits"] = declared.qubits;
    counts["measurements"] = declared.measurements;
    counts["t_gates"] = declared.t_gates;
    counts["toffolis"] = declared.toffolis;
    counts["rotations"] = r;
    counts["rotation_t"] = rotation_t;
    counts["t_states"] = layout->t_states;
    counts["rotation_layers"] = declared.rotation_depth;
    counts["rotation_steps"] = rotation_steps;
    // Totals alone don't fix a circuit depth; null keeps "not known" apart from a depth of zero.
    counts["t_depth"] = nullptr;
    counts["depth"] = nullptr;
    counts["bound"] = "as given";
    counts["not_read"] = declared.not_read;

    Json& epsilon = out.epsilon;
    epsilon["budget"] = finite_or_null(budget);
    epsilon["synthesis"] = finite_or_null(split->synthesis);
    epsilon["each"] = r > 0 ? finite_or_null(split->each) : Json(nullptr);
    epsilon["rotations"] = r;
    // Synthesis errors add up at worst, so 1000 rotations within 1e-7 each stay within 1e-4
    // together.
    epsilon["bound"] = finite_or_null(static_cast<double>(r) * split->each);
    if (r > 0) {
        Json per = Json::object();
        per["min"] = t_min;
        per["max"] = t_max;
        per["how"] =
            "the document gives no angles: each rotation costs the most T gates any of eight reference angles, "
            "(2k+1)·π/17, needs within epsilon.each (engine::synth::rz)";
        epsilon["t_per_rotation"] = std::move(per);
    } else {
        epsilon["t_per_rotation"] = nullptr;
    }

    out.notes.push_back("The counts are the " + std::string(origin) +
                        " document's, as given; its digest is BLAKE3 of its canonical JSON.");
    if (declared.rotation_depth_left_out) {
        out.notes.push_back("The routine gives no rotation_depth: each rotation is taken as its own layer.");
    }
    if (!declared.not_read.empty()) {
        std::string names;
        for (const std::string& name : declared.not_read) names += (names.empty() ? "" : ", ") + name;
        out.notes.push_back("Resources not read: " + names + ".");
    }
    return out;
}

}  // namespace vop::estimate
