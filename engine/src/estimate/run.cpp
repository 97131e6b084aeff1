/*
 * Turns a request into an estimate and its JSON body. run_estimate fills one EstimateRun in
 * stages: counts and options first, then the code schemes, then a sweep of the physical model over
 * schemes and slowdowns, whose records go to build_frontier once a winner is picked. The helpers
 * in the unnamed namespace each build one part of the body from that run. The order matters: the
 * calibration member is built before the notes, because run_notes reads it back to decide whether
 * to warn.
 */
#include "estimate/run.hpp"

#include <algorithm>
#include <optional>

#include "core/bits.hpp"
#include "core/double_text.hpp"
#include "receipt/receipt.hpp"

namespace vop::estimate {

namespace {

// Any value other than union_find gets the matching label, so a further calibration needs its own
// case here. The label also ends up in the fitted scheme's name.
const char* calibration_label(Calibration calibration) {
    return calibration == Calibration::union_find ? "union-find" : "exact matching";
}

// The member takes one of three shapes: no model applies, the assumed constants, or a fit. Only
// the fitted shape carries "extrapolated", which run_notes depends on.
Json calibration_member(const EstimateOptions& options, const std::optional<LawFit>& fit) {
    Json member = Json::object();
    member["name"] = calibration_name(options.calibration);
    // Tested before the fit, because run_estimate passes no fit for these qubits; in the other
    // order they would be reported with the planar constants and applies true.
    if (options.qubit.instruction_set == InstructionSet::measurement) {
        member["applies"] = false;
        member["decoder"] =
            "none: no decoder here has measured a code on measurement-based qubits, so the source's assumed models are used";
        return member;
    }
    // The two constants are literals here, while the sweep takes its own from assumed_schemes, so
    // a change to one has to be made in the other.
    if (!fit) {
        member["applies"] = true;
        member["prefactor"] = 0.03;
        member["threshold"] = 0.01;
        member["decoder"] = "none: the planar model's source's assumed constants";
        return member;
    }
    const bool matching = options.calibration == Calibration::exact_matching;
    member["label"] = calibration_label(options.calibration);
    member["applies"] = true;
    member["prefactor"] = finite_or_null(fit->prefactor);
    member["threshold"] = finite_or_null(fit->threshold);
    member["decoder"] = matching ? "exact minimum-weight perfect matching (rodavar_match)"
                                 : "union-find (rodavar_uf), near-linear time, approximate";
    member["experiment"] = "the rotated surface-code memory experiment, d rounds, every noise knob at p (circuit-level noise)";
    Json grid = Json::object();
    grid["distances"] = Json::array({3, 5, 7});
    grid["p"] = Json::array({0.002, 0.003, 0.004, 0.005});
    grid["shots"] = "100000 per point at d = 3 and 5, 25000 at d = 7";
    grid["seed"] = 1;
    member["grid"] = std::move(grid);
    member["fit"] = "least squares on ln P \u2212 x\u00b7ln p = ln a \u2212 x\u00b7ln p*, x = (d+1)/2, each point weighted by its failures";
    member["measured_range"] = Json::array({0.002, 0.005});
    const double p = options.qubit.clifford_error;
    // The ends count as measured: a p of 0.002 or 0.005 is not extrapolated, one of 0.001 is.
    member["extrapolated"] = p < 0.002 || p > 0.005;
    member["reproduce"] =
        "cmake --build build --config Release --target estimate_calibration (both decoders); vop-quantum lab qec --fit "
        "(exact matching)";
    return member;
}

Json options_member(const EstimateOptions& options) {
    Json qubit = Json::object();
    qubit["name"] = options.qubit.name;
    qubit["instruction_set"] = instruction_set_name(options.qubit.instruction_set);
    qubit["gate_ns"] = finite_or_null(options.qubit.gate_ns);
    qubit["meas_ns"] = finite_or_null(options.qubit.meas_ns);
    qubit["clifford_error"] = finite_or_null(options.qubit.clifford_error);
    qubit["t_error"] = finite_or_null(options.qubit.t_error);
    Json member = Json::object();
    member["budget"] = finite_or_null(options.budget);
    member["qubit"] = std::move(qubit);
    member["calibration"] = calibration_name(options.calibration);
    member["max_slowdown"] = options.max_slowdown;
    // The clock member appears only for the reaction-limited clock; its absence is what marks the
    // other one.
    if (options.clock.reaction_limited) {
        Json clock = Json::object();
        clock["reaction_us"] = finite_or_null(options.clock.reaction_us);
        member["clock"] = std::move(clock);
    }
    return member;
}

// Starts from the notes the counting left and appends in a fixed order, so the same run gives the
// same list. It needs the run's counts and options already in place.
std::vector<std::string> run_notes(const EstimateRun& run, const Json& calibration) {
    std::vector<std::string> notes = run.counts.notes;
    notes.push_back(
        "Each rotation is a Clifford+T word found by exact search (about 3\u00b7log\u2082(1/\u03b5) T gates); synthesis "
        "that measures and falls back reaches fewer T gates and is not assumed.");
    notes.push_back(
        "The physical model is the planar one of rodavar_resource (parallel-synthesis sequential Pauli computation, "
        "15-to-1 factories found by exhaustive search), with its assumptions: uniform, independent circuit noise; free "
        "transport of T states; smooth T consumption.");
    if (run.options.clock.reaction_limited) {
        notes.push_back("On the reaction-limited clock: each of the " + std::to_string(run.counts.tally.toffolis) +
                        " Toffoli(s) has its Clifford fixups teleported away from the data and takes one tick of the "
                        "reaction time, " +
                        double_plain_text(run.options.clock.reaction_us) +
                        " \u00b5s (stretched as the steps are, slowed), one after another, with enough factories that a "
                        "CCZ state comes every tick; the other operations take their logical steps. The steps counted "
                        "are the lattice-surgery steps alone.");
    }
    // Both members are looked up rather than indexed, since "extrapolated" is missing from two of
    // the calibration shapes and the object is const.
    const auto applies = calibration.find("applies"), extrapolated = calibration.find("extrapolated");
    if (applies != calibration.end() && *applies == true && extrapolated != calibration.end() && *extrapolated == true) {
        notes.push_back("The code distance comes from a code model fitted at p = 0.002 to 0.005; this qubit's error rate " +
                        double_plain_text(run.options.qubit.clifford_error) +
                        " lies outside, so the fitted form is extrapolated.");
    }
    return notes;
}

}  // namespace

// The records come by value because they are sorted and moved from, so chosen must not refer to an
// element of the vector handed over. The frontier is overwritten, not added to.
std::size_t build_frontier(std::vector<EstimateRecord> records, const EstimateRecord& chosen,
                           std::vector<EstimateRecord>& frontier) {
    frontier.clear();
    sort_records(records);
    // With faster records first, a record stays only if it needs strictly fewer qubits than the
    // last one kept. For runtimes 10, 20 and 30 with 500, 600 and 400 qubits, the first and third
    // stay. A tie in qubits keeps the earlier record.
    for (EstimateRecord& r : records) {
        if (frontier.empty() || r.estimate.physical_qubits < frontier.back().estimate.physical_qubits) {
            frontier.push_back(std::move(r));
        }
    }
    // A record from another scheme or slowdown can tie with the chosen one on both numbers and be
    // the one kept. Overwriting it makes the entry at the returned index carry the chosen record's
    // own scheme and slowdown.
    const auto same = std::find_if(frontier.begin(), frontier.end(), [&](const EstimateRecord& r) {
        return r.estimate.physical_qubits == chosen.estimate.physical_qubits && r.estimate.runtime_ns == chosen.estimate.runtime_ns;
    });
    if (same != frontier.end()) {
        *same = chosen;
        return static_cast<std::size_t>(same - frontier.begin());
    }
    // Here the sweep dropped the chosen record, so it goes back in by runtime: between entries at
    // 10 and 30, one at 20 gets index 1. Runtime order holds, but qubits need not fall strictly at
    // that place.
    const std::uint64_t key = total_order_key(chosen.estimate.runtime_ns);
    const auto at = std::partition_point(frontier.begin(), frontier.end(), [&](const EstimateRecord& r) {
        return total_order_key(r.estimate.runtime_ns) < key;
    });
    const std::size_t index = static_cast<std::size_t>(at - frontier.begin());
    frontier.insert(at, chosen);
    return index;
}

// Fails with the reader's message for a bad request, or with a refusal message when no record at
// slowdown 1 came out of the sweep.
Result<EstimateRun> run_estimate(const Json& request) {
    auto read = read_estimate_request(request);
    if (!read) return fail(read.error());
    EstimateRun run;
    run.counts = std::move(read->counts);
    run.options = std::move(read->options);
    // A reference into run, bound only after the options have been moved there; everything below
    // reads them through it.
    const EstimateOptions& options = run.options;
    const bool gate_qubit = options.qubit.instruction_set != InstructionSet::measurement;

    const std::optional<LawFit> fit = decoder_calibration(options.calibration);
    // A fit replaces the prefactor and threshold of the first assumed gate scheme and keeps its
    // other fields, leaving a single scheme to sweep. Without one, every assumed scheme for the
    // instruction set is tried.
    if (gate_qubit && fit) {
        CodeScheme fitted = assumed_schemes(InstructionSet::gate)[0];
        fitted.prefactor = fit->prefactor;
        fitted.threshold = fit->threshold;
        fitted.name = std::string("surface code (fit: ") + calibration_label(options.calibration) + ")";
        run.schemes.push_back(std::move(fitted));
    } else {
        run.schemes = assumed_schemes(options.qubit.instruction_set);
    }

    std::vector<EstimateRecord> records;
    // Holds the latest refusal in sweep order; the initial value is reported if the model was
    // never asked.
    RefusalReason last = RefusalReason::out_of_model;
    const bool reaction = options.clock.reaction_limited;
    for (const CodeScheme& scheme : run.schemes) {
        // Doubling from 1 means a limit of 10 tries 1, 2, 4 and 8, never the limit itself unless
        // it is a power of two.
        for (std::uint64_t s = 1; s <= options.max_slowdown; s *= 2) {
            const ModelSettings settings{model_max_rounds, model_max_distance, options.budget, s};
            auto outcome = physical_estimate(run.counts.layout, run.counts.tally.toffolis, options.qubit, scheme, settings,
                                             reaction, reaction ? options.clock.reaction_ns : 0.0);
            // A refusal rules out this scheme at this slowdown only, and the sweep goes on.
            if (!outcome) {
                last = outcome.error();
                continue;
            }
            records.push_back(EstimateRecord{scheme, std::move(outcome->estimate), s});
        }
    }

    std::optional<std::size_t> chosen_record;
    std::uint64_t best = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Slowed records take no part in the choice; they serve only to extend the frontier.
        if (records[i].slowdown != 1) continue;
        const double product = static_cast<double>(records[i].estimate.physical_qubits) * records[i].estimate.runtime_ns;
        const std::uint64_t key = total_order_key(product);
        // The strict comparison lets the earlier scheme win a tie. 1000 qubits for 5e6 ns (5e9)
        // beats 800 qubits for 7e6 ns (5.6e9), though it is the larger machine.
        if (!chosen_record || key < best) {
            chosen_record = i;
            best = key;
        }
    }
    if (!chosen_record) return fail(refusal_message(last));
    // A copy, not a reference, because the next statement moves the records away.
    const EstimateRecord chosen = records[*chosen_record];

    run.chosen = build_frontier(std::move(records), chosen, run.frontier);

    // A measurement-based qubit is given no fit even when the calibration has one, matching the
    // schemes swept above.
    const Json calibration_json = calibration_member(options, gate_qubit ? fit : std::nullopt);
    const auto entry = [&](const EstimateRecord& r) {
        return write_estimate_entry(r.estimate, r.slowdown, reaction, options.clock.reaction_us, run.counts.tally.toffolis);
    };
    Json& body = run.body;
    body = Json::object();
    body["ok"] = true;
    body["format"] = estimate_format;
    Json program = Json::object();
    program["origin"] = run.counts.origin;
    program["digest"] = hex_digest(run.counts.digest);
    program["qubits"] = run.counts.qubits;
    const auto bound = run.counts.counts.find("bound");
    // Written as null when the counts have no bound, so the member is present either way.
    program["bound"] = bound != run.counts.counts.end() ? *bound : Json(nullptr);
    body["program"] = std::move(program);
    body["counts"] = run.counts.counts;
    body["epsilon"] = run.counts.epsilon;
    body["calibration"] = calibration_json;
    body["options"] = options_member(options);
    // The chosen estimate is written here and again in the frontier below, both from the same
    // entry, so the two agree until sealing adds to them.
    body["estimate"] = entry(run.frontier[run.chosen]);
    Json frontier = Json::array();
    for (const EstimateRecord& r : run.frontier) frontier.push_back(entry(r));
    body["frontier"] = std::move(frontier);
    body["notes"] = run_notes(run, calibration_json);
    // Rotations and export are left out altogether when there is nothing to write, unlike the null
    // used for bound.
    if (run.counts.rotations.is_array()) body["rotations"] = run.counts.rotations;
    if (options.export_kind != ExportKind::none) body["export"] = write_export(run.counts, options.export_kind, options.name);
    return run;
}

}  // namespace vop::estimate
