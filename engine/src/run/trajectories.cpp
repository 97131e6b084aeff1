// The trajectories arm: every shot one noisy trajectory of a state vector, its errors drawn from
// the built-in channels of the job's noise model, shots that drew the same errors sharing one
// state; counts, and expectation values with their standard errors.
#include <algorithm>

#include "forms/outcome_text.hpp"
#include "run/arms.hpp"
#include "run/counts.hpp"
#include "sim/noisy/trajectories.hpp"
#include "sim/statevector/drivers.hpp"

namespace vop::run {

namespace {

// Lays the circuit out as one event list in time order: each gate, then the noise that follows it.
// The first field tells the kinds apart: 0 gate, 1 two-qubit depolarizing, 2 one-qubit
// depolarizing, 3 dephasing, 4 amplitude damping. A rate of zero adds no event. A two-qubit gate
// with all rates set gives six events: the gate, one joint depolarizing, and dephasing and damping
// on each qubit.
std::vector<noisy::NoiseEvent> noise_events(std::span<const SvOp> ops, const noise::NoiseModel& model) {
    std::vector<noisy::NoiseEvent> events;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const std::vector<std::uint32_t>& qubits = ops[i].qubits;
        const bool two = qubits.size() == 2;
        // The second field of a gate event is an index into `ops`, so the list is only meaningful
        // together with the same operations in the same order.
        events.push_back({0, i, 0.0});
        if (two && model.depolarizing_2q > 0.0) {
            // Both qubits are packed into one 64-bit field, the first in the low half: qubits 1
            // and 3 give 1 + 3 * 2^32 = 12884901889.
            events.push_back({1, qubits[0] | (static_cast<std::uint64_t>(qubits[1]) << 32), model.depolarizing_2q});
        }
        for (std::uint32_t q : qubits) {
            // Operations on three or more qubits also come here, and get the one-qubit
            // depolarizing rate on each of their qubits.
            if (!two && model.depolarizing_1q > 0.0) events.push_back({2, q, model.depolarizing_1q});
            if (model.dephasing > 0.0) events.push_back({3, q, model.dephasing});
            if (model.amplitude_damping > 0.0) events.push_back({4, q, model.amplitude_damping});
        }
    }
    return events;
}

}  // namespace

// How many states fit in memory together, from 1 to 16. A state takes 16 bytes an amplitude plus
// 1/32, and 256 MiB are set aside first. For 20 qubits a state is charged 16.5 MiB, so 384 MiB
// leave 128 MiB of room and give 7.
std::uint64_t states_at_once(std::uint32_t n, std::uint64_t memory_bytes) {
    // The cap at 40 keeps the shift inside 64 bits; a larger n would push the bit out and make the
    // size look small or zero.
    const std::uint64_t b = std::uint64_t{16} << std::min<std::uint32_t>(n, 40);
    std::uint64_t s = b + b / 32;
    if (n < 16) s *= 8;
    const std::uint64_t reserve = std::uint64_t{256} << 20;
    const std::uint64_t room = memory_bytes > reserve ? memory_bytes - reserve : 0;
    // One state is granted even when the room is too small for it, so the caller does not get
    // zero.
    return room < s ? 1 : std::min<std::uint64_t>(room / s, 16);
}

Status run_trajectories(const RunInput&, const CircuitJob& job, const Plan& plan, Json& result) {
    if (!job.noise) return fail("no noise model");
    const noise::NoiseModel& model = *job.noise;
    const std::uint64_t trajectories = qasm::trajectory_count(job.shots, job.options);
    const std::uint32_t n = job.program.num_qubits;
    auto ops = job.program.sv_ops();
    if (!ops) return std::move(ops).take_error();
    std::vector<std::vector<noisy::ObservableTerm>> observables;
    for (const Observable& observable : job.observables) {
        // The coefficient travels inside the term, so the mean and its error are written out below
        // without multiplying by it again.
        noisy::ObservableTerm term{observable.coefficient, {}};
        for (const PauliFactor& f : observable.factors) term.factors.push_back({f.qubit, static_cast<char32_t>(f.letter)});
        observables.push_back({std::move(term)});
    }
    const std::uint64_t threads = std::min<std::uint64_t>(logical_processor_count(), 8);
    auto run = noisy::noisy_run_trees(*ops, n, noise_events(*ops, model), {std::nullopt, model.readout}, observables, trajectories,
                                      job.seed, states_at_once(n, plan.memory_bytes), threads);
    if (!run) return std::move(run).take_error();

    Json accuracy = Json::object();
    accuracy["class"] = "estimate";
    accuracy["trajectories"] = trajectories;
    accuracy["histories"] = run->leaves;
    accuracy["gate_applications"] = run->gate_applications;
    accuracy["note"] =
        "each shot is an independent noisy trajectory in law; shots that took the same errors share one state "
        "(histories counts the distinct ones); expectations are means over the trajectories with their standard errors";
    set_member(result, "accuracy", std::move(accuracy));
    if (!job.observables.empty()) {
        Json entries = Json::array();
        // Results are matched to observables by position; the shorter length bounds the loop, so
        // neither list is read past its end.
        const std::size_t paired = std::min(job.observables.size(), run->expectations.size());
        for (std::size_t i = 0; i < paired; ++i) {
            Json entry = Json::object();
            entry["observable"] = job.observables[i].text;
            entry["coeff"] = json_number(job.observables[i].coefficient);
            entry["value"] = json_number(run->expectations[i].first);
            entry["stderr"] = json_number(run->expectations[i].second);
            entries.push_back(std::move(entry));
        }
        set_member(result, "expectations", std::move(entries));
    }
    if (job.shots > 0) {
        CountsMap counts;
        for (const auto& [outcome, count] : run->counts) {
            // Adding, not assigning, keeps the total right if several outcomes have the same text.
            counts[qasm::outcome_text_big_endian(job.program, outcome, n)] += count;
        }
        write_counts(result, counts_json(std::move(counts)));
        set_member(result, "shots", trajectories);
    }
    return {};
}

}  // namespace vop::run
