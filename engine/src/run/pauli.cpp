// The pauli arm: each observable pushed through the circuit as a sparse sum of Pauli strings,
// rerun at up to three thresholds a decade apart above the one asked for (the ladder), every
// value with a bound covering what truncation dropped.
#include <algorithm>
#include <cmath>
#include <thread>

#include "catalog/plan.hpp"
#include "core/saturating.hpp"
#include "forms/primitive_ops.hpp"
#include "qasm/library.hpp"
#include "run/arms.hpp"
#include "sim/fabric/pauli.hpp"
#include "sim/pauli/propagate.hpp"
#include "sim/statevector/drivers.hpp"

namespace vop::run {

namespace {

// Positions in the sum's index are 32-bit and one rotation can double the stored terms.
constexpr std::uint64_t most_terms = 2147483647;

// Defaults for options that are missing or of the wrong type. The zero in max_terms is replaced by
// read_settings, which gives at least 1; an empty max_weight is reported as null.
struct PauliSettings {
    double threshold = 1e-5;
    std::optional<std::uint32_t> max_weight;
    bool ladder = true;
    std::uint64_t max_terms = 0;
};

// Estimates how many terms fit in memory, at 64 bytes a term up to 64 qubits and more for wider
// strings, after holding back 256 MiB. With 1 GiB, 768 MiB / 64 gives 12582912 terms. Below the
// reserve the room is 0, not a wrapped difference, and the floor of 65536 applies.
std::uint64_t term_cap(std::uint32_t n, std::uint64_t memory) {
    std::uint64_t cost = 64;
    if (n > 64) cost = 32 * (spd::spd_plane_words(n) + 1);
    const std::uint64_t reserve = std::uint64_t{256} << 20;
    const std::uint64_t room = memory > reserve ? memory - reserve : 0;
    return std::min(most_terms, std::max<std::uint64_t>(65536, room / cost));
}

// Term passes over gates one pauli job may make: a sum that would grow past what the budget
// allows is truncated at a higher threshold, with the bound the method states.
constexpr std::uint64_t pauli_work_limit = 4000000000ull;

// `passes`: the gates times the observables, each run at every rung of the ladder.
PauliSettings read_settings(const Json& options, std::uint32_t n, std::uint64_t memory, std::uint64_t passes) {
    PauliSettings s;
    const Json none = Json::object();
    // Both arms are const lvalues, so this binds a reference without copying the options. The
    // empty object needs a name so that it outlives the reference.
    const Json& o = options.is_object() ? options : none;
    if (auto it = o.find("threshold"); it != o.end() && it->is_number()) s.threshold = it->get<double>();
    s.threshold = std::clamp(s.threshold, 0.0, 1.0);
    // A weight that does not fit 32 bits is ignored, leaving no limit, because the cast would
    // otherwise turn it into a small and very different one.
    if (auto v = integer_option(o, "max_weight"); v && *v <= 0xFFFFFFFFull) s.max_weight = static_cast<std::uint32_t>(*v);
    // Just an explicit false turns the ladder off; 0 or a string leaves it on.
    if (auto it = o.find("ladder"); it != o.end() && it->is_boolean() && !it->get<bool>()) s.ladder = false;
    const std::uint64_t rungs = ladder_thresholds(s.threshold, s.ladder).size();
    // Threshold and ladder must be settled before this, since they fix the number of rungs. At the
    // default threshold there are 4: 1000 gates and 2 observables make 2000 passes, and 4000000000
    // / 8000 allows 500000 terms. At 100000 passes the share is 10000, which the next line raises
    // to 65536.
    const std::uint64_t by_work = pauli_work_limit / std::max<std::uint64_t>(1, sat_mul(passes, rungs));
    const std::uint64_t cap = std::min(term_cap(n, memory), std::max<std::uint64_t>(65536, by_work));
    s.max_terms = cap;
    // A request can lower the cap but not raise it, and 0 becomes 1 so that a sum can hold at
    // least one term.
    if (auto v = integer_option(o, "max_terms")) s.max_terms = *v == 0 ? 1 : std::min(*v, cap);
    return s;
}

std::uint64_t passes_of(const CircuitJob& job) {
    // Both counts are taken as at least 1, so an empty program or a job without observables does
    // not make the product zero.
    return sat_mul(std::max<std::uint64_t>(1, job.program.ops.size()), std::max<std::uint64_t>(1, job.observables.size()));
}

std::vector<spd::SpdStep> steps_of(std::span<const qasm::PropagationOp> ops) {
    std::vector<spd::SpdStep> steps;
    steps.reserve(ops.size());
    for (const qasm::PropagationOp& op : ops) {
        spd::SpdStep step;
        // The number of the tag is passed on unchanged, so the tags and the kinds of the
        // propagator must agree. pauli_search_work relies on this too when it tests for kind 11,
        // the rotation.
        step.kind = static_cast<std::uint8_t>(op.tag);
        step.a = op.a;
        step.b = op.b;
        step.angle = op.angle;
        for (const qasm::PropagationTerm& t : op.pauli) step.generator.emplace_back(t.qubit, t.letter);
        steps.push_back(std::move(step));
    }
    return steps;
}

spd::SpdObservable spd_observable_of(const Observable& observable) {
    spd::SpdObservable o;
    o.coefficient = observable.coefficient;
    for (const PauliFactor& f : observable.factors) {
        // Codes are X = 0, Y = 1 and anything else = 2, so the factors must hold just X, Y and Z,
        // with identities left out.
        o.terms.emplace_back(f.qubit, static_cast<std::uint8_t>(f.letter == 'X' ? 0 : f.letter == 'Y' ? 1 : 2));
    }
    return o;
}

// The term passes (over strings of one word a plane) a plan's own search may make before it
// bounds the rest.
constexpr std::uint64_t pauli_plan_search_allowance = 20000000;

Json rung_figures(const spd::SpdOutcome& o, double threshold, bool with_threshold) {
    Json r = Json::object();
    if (with_threshold) r["threshold"] = json_number(threshold);
    r["value"] = json_number(o.value);
    r["bound"] = json_number(o.bound);
    r["peak_terms"] = o.peak_terms;
    // A higher threshold than the one asked for means the run had to truncate harder to stay
    // within max_terms, so the figure it ended at is reported.
    if (o.threshold > threshold) r["threshold_reached"] = json_number(o.threshold);
    return r;
}

}  // namespace

Result<std::vector<qasm::PropagationOp>> pauli_op_list(const qasm::Program& program) {
    bool controlled = false;
    // An operation with more qubits than its gate takes carries controls, and a single one sends
    // the whole program through lowering. Otherwise the operations are expanded directly, in
    // program order either way.
    for (const qasm::Op& op : program.ops) controlled = controlled || op.qubits.size() > qasm::gate_arity(op.kind);
    std::vector<qasm::PropagationOp> out;
    if (controlled) {
        auto lowered = program.lowered();
        if (!lowered) return fail(lowered.diagnostic().message);
        for (const qasm::Op& op : lowered->ops) qasm::push_gate_ops(out, op);
        return out;
    }
    for (const qasm::Op& op : program.ops) qasm::push_gate_ops(out, op);
    return out;
}

// Predicts the work of run_pauli by running the propagation itself on one worker until the
// allowance is spent, then adding a worst-case count for the steps that remain. The settings must
// be read as run_pauli reads them, or the estimate would describe another run.
std::uint64_t pauli_search_work(const CircuitJob& job, std::uint64_t memory, std::uint64_t allowance) {
    const std::uint64_t passes = passes_of(job);
    const PauliSettings settings = read_settings(job.options, job.program.num_qubits, memory, passes);
    const std::vector<double> rungs = ladder_thresholds(settings.threshold, settings.ladder);
    const std::uint32_t n = job.program.num_qubits;
    // A sum over n qubits holds at most 4^n terms.
    const std::uint64_t most = n >= 32 ? settings.max_terms : std::min(settings.max_terms, std::uint64_t{1} << (2 * n));
    // The ceiling when nothing better is known: every pass at the full term count. Ten gates, one
    // observable, four rungs and three qubits give at most 10 * 4 * 64 = 2560. The shift behind
    // the 64 stops at 31 qubits because 4^32 does not fit 64 bits.
    const std::uint64_t stated_most = sat_mul(sat_mul(passes, rungs.size()), most);
    auto ops = pauli_op_list(job.program);
    // A program or observable the run refuses: the most it could have cost.
    if (!ops) return stated_most;
    const spd::SpdProgram program{n, steps_of(*ops)};
    // One allowance is shared by all observables and rungs. Once it is gone, later rungs are not
    // searched and are bounded from a single starting term over every step.
    std::uint64_t left = allowance;
    std::uint64_t work = 0;
    for (const Observable& observable : job.observables) {
        const spd::SpdObservable o = spd_observable_of(observable);
        for (double rung : rungs) {
            std::uint64_t live = 1;
            std::uint64_t steps_left = program.steps.size();
            if (left > 0) {
                auto search = spd::spd_propagate(1, program, std::span<const spd::SpdObservable>(&o, 1),
                                                 {settings.max_weight, rung}, settings.max_terms, left);
                if (!search) return stated_most;
                work = sat_add(work, search->work);
                left -= std::min(left, search->work);
                // A finished search has measured this rung completely; otherwise the bound carries
                // on from the terms and steps it left.
                if (search->finished) continue;
                live = search->final_terms;
                steps_left = search->steps_left;
            }
            // Past the search: a rotation at most doubles the live terms, a Clifford keeps them.
            for (std::uint64_t i = steps_left; i-- > 0;) {
                // Steps are consumed from the end of the program, so those left are the first
                // ones. With 3 live terms, a cap of 10 and rotation, Clifford, rotation still to
                // come, the work grows by 3, 6 and 6; the 12 terms that follow are cut to 10 at
                // the next step.
                live = std::min(live, most);
                work = sat_add(work, live);
                if (program.steps[i].kind == 11) live = sat_mul(live, 2);
            }
        }
    }
    return work;
}

std::uint64_t pauli_work(const CircuitJob& job, std::uint64_t memory) {
    // A pass over wide strings costs a word a plane more: the search's time stays about the same.
    const std::uint32_t words = spd::spd_plane_words(std::max<std::uint32_t>(1, job.program.num_qubits));
    // With two words a plane the allowance halves to 10000000 passes. The width above is taken for
    // at least one qubit, so a program without any still has a defined one.
    return pauli_search_work(job, memory, pauli_plan_search_allowance / words);
}

// Rungs run from the loosest to the threshold asked for, which must stay last because run_pauli
// reports the last outcome as the value. A rung of 1 or more is dropped: 0.005 gives 0.5, 0.05,
// 0.005. A threshold of 0 gives itself alone, so the list is never empty.
std::vector<double> ladder_thresholds(double t, bool ladder) {
    std::vector<double> rungs;
    if (ladder && t > 0.0) {
        for (double factor : {1000.0, 100.0, 10.0}) {
            if (factor * t < 1.0) rungs.push_back(factor * t);
        }
    }
    rungs.push_back(t);
    return rungs;
}

Status run_pauli(const RunInput& input, const CircuitJob& job, const Plan& plan, Json& result) {
    auto ops = pauli_op_list(job.program);
    if (!ops) return std::move(ops).take_error();
    const std::uint32_t n = job.program.num_qubits;
    // The term cap comes from the memory stated in the plan, so the run keeps to what was planned.
    const PauliSettings settings = read_settings(job.options, n, plan.memory_bytes, passes_of(job));
    const std::vector<double> rungs = ladder_thresholds(settings.threshold, settings.ladder);
    spd::SpdProgram program{n, steps_of(*ops)};
    const std::size_t workers = static_cast<std::size_t>(std::max<std::uint64_t>(1, logical_processor_count()));

    Json accuracy = Json::object();
    accuracy["class"] = "bounded";
    accuracy["threshold"] = json_number(settings.threshold);
    accuracy["max_weight"] = settings.max_weight ? Json(*settings.max_weight) : Json(nullptr);
    set_member(result, "accuracy", std::move(accuracy));

    // Captures the settings, rungs and program by reference, so it must be called before run_pauli
    // returns. It answers just for a null member and refuses any other.
    const PauliLadder ladder = [&](const PauliMember* member) -> Result<Json> {
        if (member != nullptr) return fail("the meter did not run the job");
        Json entries = Json::array();
        for (const Observable& observable : job.observables) {
            const spd::SpdObservable o = spd_observable_of(observable);
            Json rung_list = Json::array();
            std::optional<spd::SpdOutcome> last;
            for (double rung : rungs) {
                auto outcome = spd::spd_propagate(workers, program, std::span<const spd::SpdObservable>(&o, 1),
                                                  {settings.max_weight, rung}, settings.max_terms);
                if (!outcome) return std::move(outcome).take_error();
                rung_list.push_back(rung_figures(*outcome, rung, true));
                // Overwritten on every rung, so after the loop it holds the outcome at the
                // threshold asked for. It is always set, since there is at least one rung.
                last = *outcome;
            }
            Json entry = Json::object();
            entry["observable"] = observable.text;
            entry["coeff"] = json_number(observable.coefficient);
            // The coefficient went into the propagation through spd_observable_of, so it is not
            // multiplied in again here.
            entry["value"] = json_number(last->value);
            entry["bound"] = json_number(last->bound);
            entry["peak_terms"] = last->peak_terms;
            if (last->threshold > settings.threshold) {
                entry["threshold_reached"] = json_number(last->threshold);
                entry["max_terms"] = settings.max_terms;
            }
            // A single rung would just repeat the figures of the entry, so no ladder is written
            // for it.
            if (rungs.size() >= 2) entry["ladder"] = std::move(rung_list);
            entries.push_back(std::move(entry));
        }
        return entries;
    };
    // The ladder runs inside this call. A failure returns with accuracy already in result but no
    // expectations.
    auto placed = run_pauli_on_fabric(input.request == nullptr ? Json::object() : *input.request, ladder);
    if (!placed) return std::move(placed).take_error();
    if (placed->record) set_member(result, "fabric", std::move(*placed->record));
    set_member(result, "expectations", std::move(placed->result));
    return {};
}

}  // namespace vop::run
