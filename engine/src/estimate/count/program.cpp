/*
 * Counts a program's logical resources in two passes over one flat list of gates and measurements.
 * `counted_list` builds that list, writing multi-controlled gates through the ladder plan. The
 * first pass tallies kinds and collects distinct rotation angles; only then is the precision of
 * each rotation known, so the angles are synthesised between the passes. The second pass uses the
 * synthesised word lengths and T counts to find the depth and the non-Clifford layers. The totals
 * go through `check_counts` before the outcome and its JSON are filled in.
 */
#include "estimate/count/program.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "compile/written_program.hpp"
#include "core/bits.hpp"
#include "core/double_text.hpp"
#include "core/saturating.hpp"
#include "qasm/parse/diagnostic.hpp"
#include "estimate/count/ladders.hpp"
#include "synth/rz/synthesize.hpp"

namespace vop::estimate {

namespace {

using qasm::GateKind;
using qasm::Op;

constexpr double count_program_quarter_pi = 0.7853981633974483;

// One element of the counted list: a gate, or a measurement of `op.qubits[0]`.
struct CountItem {
    Op op;
    bool measurement = false;
};

// One distinct angle. The first pass fills the angle and its use count, synthesis fills the rest,
// and the second pass reads `gates` as the rotation's width in depth and `t_count` as its cost in
// a layer.
struct AngleEntry {
    double angle = 0;
    std::uint64_t count = 0;
    std::uint64_t t_count = 0;
    std::uint64_t gates = 0;
    double distance = 0;
    std::uint32_t k = 0;
};

// The non-Clifford gates that share one level. `has_rotation` is kept apart from the maximum
// because a rotation whose word has no T leaves the maximum at 0 and still makes a rotation layer.
struct NonCliffordLayer {
    std::uint64_t rotation_t_max = 0;
    bool has_rotation = false;
    std::uint64_t t_max = 0;
};

// Only an Rz whose angle is not a multiple of pi/4 needs synthesis. The tolerance applies to the
// quotient: an angle of 0.3 gives q of about 0.38 and is a rotation, while pi/2 gives 2 and is
// not.
bool is_rotation(const Op& op) {
    if (op.kind != GateKind::Rz) return false;
    const double q = op.params[0] / count_program_quarter_pi;
    return std::fabs(q - std::round(q)) > 1e-12;
}

// True when some op lists more qubits than its gate kind takes.
bool needs_lowering(const qasm::Program& program) {
    return std::any_of(program.ops.begin(), program.ops.end(),
                       [](const Op& op) { return op.qubits.size() > qasm::gate_arity(op.kind); });
}

// `lower_for_count` appends, so the scratch buffer is cleared first; passing it in lets its
// storage be reused across ops.
void push_lowered(const qasm::Program& program, LadderPlan& plan, std::size_t index, std::vector<Op>& scratch,
                  std::vector<CountItem>& items) {
    scratch.clear();
    lower_for_count(program, plan, index, scratch);
    for (Op& op : scratch) items.push_back(CountItem{std::move(op), false});
}

// The Id gate only carries the qubit. Both passes test the measurement flag before the kind, so it
// is not counted as a Clifford gate.
CountItem measurement_of(std::uint32_t qubit) { return CountItem{Op{GateKind::Id, {qubit}, {}}, true}; }

// The counted list in program order, with the resets and whether a jump makes it an upper bound.
struct CountedList {
    std::vector<CountItem> items;
    std::uint64_t resets = 0;
    bool upper = false;
};

// Flattens the program and, through the plan, writes its ladders, so `plan.ladders` is final only
// after this returns. It fails on a backward jump.
Result<CountedList> counted_list(const qasm::Program& program, LadderPlan& plan) {
    CountedList list;
    std::vector<Op> scratch;
    // A program without steps has no interleaving to follow: its gates come first, then its
    // measurements.
    if (!program.steps) {
        for (std::size_t i = 0; i < program.ops.size(); ++i) push_lowered(program, plan, i, scratch, list.items);
        for (const qasm::MeasurementPair& m : program.measurements) list.items.push_back(measurement_of(m.qubit));
        return list;
    }
    const std::vector<qasm::Step>& steps = *program.steps;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto& payload = steps[i].payload;
        if (const auto* g = std::get_if<qasm::Step::Gate>(&payload)) {
            push_lowered(program, plan, static_cast<std::size_t>(g->op), scratch, list.items);
        } else if (const auto* m = std::get_if<qasm::Step::Measure>(&payload)) {
            list.items.push_back(measurement_of(m->qubit));
        } else if (const auto* r = std::get_if<qasm::Step::Reset>(&payload)) {
            // A reset is counted as a measurement followed by an X, so it adds one to the
            // measurements and one to the Clifford gates as well as to the resets.
            list.items.push_back(measurement_of(r->qubit));
            list.items.push_back(CountItem{Op{GateKind::X, {r->qubit}, {}}, false});
            ++list.resets;
        } else {
            const std::uint64_t target = std::holds_alternative<qasm::Step::JumpIf>(payload)
                                             ? std::get<qasm::Step::JumpIf>(payload).target
                                             : std::get<qasm::Step::Goto>(payload).target;
            // With forward jumps alone the step index keeps rising, so a run passes each step at
            // most once. A jump from step 5 to step 5 is refused like one to step 3.
            if (target <= i) {
                return fail("step " + std::to_string(i) + " jumps back to step " + std::to_string(target) +
                            ": the program loops on what it measured, and no count bounds it [QE02]");
            }
            // A forward jump may skip steps that are still counted, so the totals are no longer
            // exact for each run.
            list.upper = true;
        }
    }
    return list;
}

Json angle_json(const AngleEntry& e) {
    Json entry = Json::object();
    entry["angle"] = finite_or_null(e.angle);
    entry["count"] = e.count;
    entry["t_count"] = e.t_count;
    entry["gates"] = e.gates;
    entry["distance"] = finite_or_null(e.distance);
    entry["k"] = e.k;
    return entry;
}

}  // namespace

Result<CountOutcome> count_program(std::string_view text, double budget) {
    auto read = written_program(text);
    if (!read) return fail(read.error());
    return count_read_program(std::move(*read), text, budget);
}

// `text` must be the source that `program` was read from, as its hash goes into the outcome. The
// program is taken by value because lowering may replace it.
Result<CountOutcome> count_read_program(qasm::Program program, std::string_view text, double budget) {
    // This must come before the ladder plan, whose marks are indexed by the ops of the final
    // program.
    if (needs_lowering(program)) {
        auto lowered = program.lowered();
        if (!lowered) return fail(qasm::diagnostic_text(lowered.diagnostic()));
        program = std::move(*lowered);
    }

    LadderPlan plan = prepare_ladders(program);
    const std::uint64_t ancillas = plan.ancillas.size();
    // Widened before the addition so that the sum cannot wrap at 32 bits.
    const std::uint64_t logical = static_cast<std::uint64_t>(program.num_qubits) + ancillas;
    auto built = counted_list(program, plan);
    if (!built) return fail(built.error());
    const CountedList& list = *built;

    // First pass: the counts and the distinct angles in the order of first use.
    std::uint64_t measurements = 0, t_gates = 0, toffolis = 0, rotations = 0, cliffords = 0;
    std::vector<AngleEntry> angles;
    std::map<std::uint64_t, std::size_t> angle_index;
    // Links each rotation item to its angle entry for the second pass; for other items the 0 is a
    // filler and is not read.
    std::vector<std::size_t> item_angle(list.items.size(), 0);
    for (std::size_t i = 0; i < list.items.size(); ++i) {
        const CountItem& item = list.items[i];
        if (item.measurement) {
            ++measurements;
            continue;
        }
        switch (item.op.kind) {
            case GateKind::T:
            case GateKind::Tdg: ++t_gates; break;
            case GateKind::Ccx:
            case GateKind::Ccz: ++toffolis; break;
            default:
                if (!is_rotation(item.op)) {
                    ++cliffords;
                    break;
                }
                ++rotations;
                const double angle = item.op.params[0];
                // Angles are matched by their bits, not by closeness, so 0.3 and 0.1 + 0.2 are two
                // entries. The list's current size is offered as the index, which is right exactly
                // when the angle is new.
                const auto [at, fresh] = angle_index.try_emplace(double_bits(angle), angles.size());
                if (fresh) angles.push_back(AngleEntry{angle, 0, 0, 0, 0, 0});
                ++angles[at->second].count;
                item_angle[i] = at->second;
        }
    }
    // Checked before synthesis, so that a program with too many angles is refused before that work
    // starts.
    if (angles.size() > max_distinct_angles) {
        return fail(std::to_string(angles.size()) + " distinct rotation angles, more than an estimate here synthesises (" +
                    std::to_string(max_distinct_angles) + ") [QE03]");
    }

    // The share of one rotation depends on the number of uses, not of distinct angles: one angle
    // used ten times still divides the synthesis budget by ten.
    auto split = split_budget(budget, rotations, t_gates + toffolis + rotations > 0);
    if (!split) return fail(split.error());
    for (AngleEntry& e : angles) {
        auto word = synth::synthesize_rz(e.angle, split->each);
        if (!word) return fail("rz(" + double_plain_text(e.angle) + "): " + word.error() + " [QE04]");
        e.t_count = word->t_count;
        e.gates = word->word.size();
        e.distance = word->distance;
        e.k = word->k;
    }

    // Second pass: step levels for the depth, layer levels for the non-Clifford layering.
    std::vector<std::uint64_t> step(logical, 0), layer(logical, 0);
    std::vector<NonCliffordLayer> layers;
    std::uint64_t depth = 0;
    for (std::size_t i = 0; i < list.items.size(); ++i) {
        const CountItem& item = list.items[i];
        const std::vector<std::uint32_t>& qubits = item.op.qubits;
        if (item.measurement) {
            // A measurement takes one step on its qubit but leaves the qubit's non-Clifford layer
            // unchanged.
            step[qubits[0]] = sat_add(step[qubits[0]], 1);
            depth = std::max(depth, step[qubits[0]]);
            continue;
        }
        const GateKind kind = item.op.kind;
        const bool rotation = is_rotation(item.op);
        const bool non_clifford =
            rotation || kind == GateKind::T || kind == GateKind::Tdg || kind == GateKind::Ccx || kind == GateKind::Ccz;
        // A rotation takes as many steps as its word has gates. On a fresh qubit, an H and then a
        // 50-gate rotation reach step 51, and a Cx onto another fresh qubit puts both at 52.
        const std::uint64_t width = rotation ? angles[item_angle[i]].gates : 1;
        const std::uint64_t cost = rotation ? angles[item_angle[i]].t_count : 1;
        std::uint64_t s = 0, m = 0;
        for (std::uint32_t q : qubits) {
            s = std::max(s, step[q]);
            m = std::max(m, layer[q]);
        }
        const std::uint64_t level = sat_add(width, s);
        if (non_clifford) {
            // A qubit's level is at most the number of layers so far, so this adds at most one
            // layer.
            if (layers.size() <= m) layers.resize(static_cast<std::size_t>(m) + 1);
            NonCliffordLayer& l = layers[static_cast<std::size_t>(m)];
            // Gates in a layer count as parallel, so the costliest sets its T depth: a 40-T
            // rotation beside a T gate costs 40. A Toffoli costs 1 here.
            l.t_max = std::max(l.t_max, cost);
            if (rotation) {
                l.has_rotation = true;
                l.rotation_t_max = std::max(l.rotation_t_max, cost);
            }
            for (std::uint32_t q : qubits) layer[q] = m + 1;
        } else {
            // A Clifford gate opens no layer but carries the latest level to all its qubits. After
            // T on q0 and Cx on q0 and q1, a T on q1 lands in the second layer; without the Cx it
            // would share the first.
            for (std::uint32_t q : qubits) layer[q] = m;
        }
        for (std::uint32_t q : qubits) step[q] = level;
        depth = std::max(depth, level);
    }

    std::uint64_t rotation_t = 0, t_max = 0, t_min = 0;
    double bound = 0;
    for (std::size_t a = 0; a < angles.size(); ++a) {
        const AngleEntry& e = angles[a];
        // Every use of an angle consumes its word's T gates: three uses at 20 and one at 24 give
        // 84.
        rotation_t = sat_add(rotation_t, sat_mul(e.count, e.t_count));
        // Approximation errors add at worst, so each use contributes its word's full distance.
        bound = bound + static_cast<double>(e.count) * e.distance;
        t_max = std::max(t_max, e.t_count);
        // The first angle seeds the minimum; starting from 0 would keep it at 0.
        t_min = a == 0 ? e.t_count : std::min(t_min, e.t_count);
    }
    std::uint64_t rotation_layers = 0, rotation_steps = 0, t_depth = 0;
    for (const NonCliffordLayer& l : layers) {
        // If two rotation layers have maxima 20 and 24 and a third holds only T gates, there are 2
        // rotation layers, 44 rotation steps and a T depth of 45.
        if (l.has_rotation) {
            ++rotation_layers;
            rotation_steps = sat_add(rotation_steps, l.rotation_t_max);
        }
        t_depth = sat_add(t_depth, l.t_max);
    }

    // The largest T count of any word is passed as the T count per rotation, and the qubits
    // include the ancillas.
    auto layout = check_counts(logical, measurements, rotations, rotation_steps, t_gates, toffolis, rotation_t, t_max);
    if (!layout) return fail(layout.error());

    CountOutcome out;
    out.t_depth = t_depth;
    out.depth = depth;
    out.layout = *layout;
    out.origin = "circuit";
    // The hash covers the text as given, not the lowered program.
    out.digest = blake3(text);
    out.qubits = program.num_qubits;
    out.tally = LogicalTally{logical, measurements, rotations, rotation_layers, t_gates, toffolis};
    out.ancillas = ancillas;
    out.rotation_t = rotation_t;
    out.synthesis = split->synthesis;
    out.each = split->each;
    out.upper = list.upper;

    Json& counts = out.counts;
    counts["qubits"] = out.qubits;
    counts["ancillas"] = ancillas;
    counts["logical_qubits"] = logical;
    counts["measurements"] = measurements;
    counts["resets"] = list.resets;
    counts["clifford_gates"] = cliffords;
    counts["t_gates"] = t_gates;
    counts["toffolis"] = toffolis;
    counts["rotations"] = rotations;
    counts["angles"] = static_cast<std::uint64_t>(angles.size());
    counts["rotation_t"] = rotation_t;
    counts["t_states"] = layout->t_states;
    counts["non_clifford_depth"] = static_cast<std::uint64_t>(layers.size());
    counts["rotation_layers"] = rotation_layers;
    counts["rotation_steps"] = rotation_steps;
    counts["t_depth"] = t_depth;
    counts["depth"] = depth;
    counts["ladders"] = plan.ladders;
    counts["bound"] = list.upper ? "upper" : "exact";

    Json& epsilon = out.epsilon;
    epsilon["budget"] = finite_or_null(budget);
    epsilon["synthesis"] = finite_or_null(split->synthesis);
    // Without rotations the split holds 0, which would read as a demand for perfect precision, so
    // null is shown.
    epsilon["each"] = rotations > 0 ? finite_or_null(split->each) : Json(nullptr);
    epsilon["rotations"] = rotations;
    epsilon["angles"] = static_cast<std::uint64_t>(angles.size());
    epsilon["bound"] = finite_or_null(bound);
    if (rotations > 0) {
        Json per = Json::object();
        per["min"] = t_min;
        per["max"] = t_max;
        per["how"] =
            "each distinct angle synthesised as a Clifford+T word within epsilon.each (engine::synth::rz), its T count "
            "the word's";
        epsilon["t_per_rotation"] = std::move(per);
    } else {
        epsilon["t_per_rotation"] = nullptr;
    }

    out.rotations = Json::array();
    // The list is cut at `listed_angles`; the `angles` count above still gives the full number.
    for (std::size_t a = 0; a < angles.size() && a < listed_angles; ++a) out.rotations.push_back(angle_json(angles[a]));

    // Tests the ladders actually written, not the ancillas, which the plan reserves before any
    // step is walked.
    if (plan.ladders > 0) {
        out.notes.push_back(std::to_string(plan.ladders) + " gate(s) under several controls are written through " +
                            std::to_string(ancillas) +
                            " clean ancilla(s), computed and uncomputed by Toffolis; the ancillas are counted in "
                            "logical_qubits.");
    }
    if (list.upper) {
        out.notes.push_back(
            "The program branches on what it measured: every step is counted once, so the counts and the estimate "
            "bound every run's from above.");
    }
    return out;
}

}  // namespace vop::estimate
