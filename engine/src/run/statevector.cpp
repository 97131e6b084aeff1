// The statevector arm: the dense double-precision state of subsystem 5, run on this computer's
// processor, or on a plain state with many-controlled gates applied as 2x2 updates.
#include <algorithm>

#include "sim/fabric/option_reading.hpp"
#include "sim/fabric/placement.hpp"
#include "run/arms.hpp"
#include "run/counts.hpp"
#include "run/statevector.hpp"
#include "forms/gate_matrices.hpp"
#include "forms/outcome_text.hpp"
#include "sim/statevector/state.hpp"
#include "sim/statevector/apply.hpp"
#include "sim/statevector/runs.hpp"
#include "sim/statevector/readouts.hpp"

namespace vop::run {

namespace {

std::string bad_gate(std::uint64_t index) { return "BadGate(" + std::to_string(index) + ")"; }

}  // namespace

// Option, placement and run go in that order, since each step needs the one before, and the first
// failure ends the call with its own error. The clone callback holds only the span, so the
// operations are copied when it is called and not before; the storage behind `ops` must stay alive
// through the whole call.
Result<FabricRun> run_statevector_placed(const Json& request, std::uint32_t n, std::span<const SvOp> ops,
                                         std::uint32_t fusion, std::uint32_t width) {
    auto option = read_fabric_option(request);
    if (!option) return std::move(option).take_error();
    const SvOpsProducer clone = [ops]() -> Result<std::vector<SvOp>> { return clone_sv_ops(ops); };
    auto placement = place_from_measurements(*option, n, width, fusion, clone);
    if (!placement) return std::move(placement).take_error();
    return run_statevector_on_fabric(*option, *placement, n, ops, fusion);
}

std::vector<SvOp> clone_sv_ops(std::span<const SvOp> ops) { return {ops.begin(), ops.end()}; }

Result<std::vector<SvStep>> sv_steps_of(std::span<const qasm::Op> ops) {
    std::vector<SvStep> steps;
    steps.reserve(ops.size());
    for (const qasm::Op& op : ops) {
        // An operation with more qubits than its one-qubit kind takes carries controls: an X
        // listed on qubits {0, 1, 2} gets controls {0, 1} and target 2. Only the 2x2 matrix is
        // stored, where a dense form would grow fourfold with each control.
        if (op.qubits.size() > qasm::gate_arity(op.kind) && qasm::gate_arity(op.kind) == 1) {
            SvControlledGate gate;
            gate.controls.assign(op.qubits.begin(), op.qubits.end() - 1);
            gate.target = op.qubits.back();
            const qasm::Matrix2 m = qasm::one_qubit_matrix(op.kind, op.params);
            std::copy(m.begin(), m.end(), gate.matrix);
            steps.emplace_back(std::move(gate));
            continue;
        }
        auto dense = qasm::gate_dense_matrix(op);
        // A kind without a dense matrix is no error at this point: it becomes an SvOp with an
        // empty matrix. Each operation therefore still gives exactly one step, and the index in
        // BadGate(i) is also the operation's index in the program.
        steps.emplace_back(dense ? std::move(dense).value() : SvOp{op.qubits, {}});
    }
    return steps;
}

Status apply_sv_steps(StateVector& state, std::span<const SvStep> steps, std::uint32_t fusion) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // Both checkers return a value when they object. Only the step's index is reported on;
        // their own reason is dropped.
        const bool bad = std::holds_alternative<SvOp>(steps[i])
                             ? sv_check_op(state.n, std::get<SvOp>(steps[i]), i).has_value()
                             : check_controlled_gate(state.n, std::get<SvControlledGate>(steps[i]), i).has_value();
        if (bad) return fail(bad_gate(i));
    }
    std::vector<SvOp> batch;
    std::size_t batch_start = 0;
    // Runs the waiting dense steps and empties the batch, doing nothing when none wait. sv_run
    // counts gates from the start of the batch, so the index is shifted back: with a controlled
    // gate at step 2 and a batch starting at step 3, its gate 1 is reported as BadGate(4).
    auto flush = [&]() -> Status {
        if (batch.empty()) return {};
        const SvRunStatus status = sv_run(state, batch, fusion);
        batch.clear();
        if (status.bad_gate) return fail(bad_gate(batch_start + status.bad_gate->index));
        if (status.failure) return fail(*status.failure);
        return {};
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (const auto* op = std::get_if<SvOp>(&steps[i])) {
            if (batch.empty()) batch_start = i;
            batch.push_back(*op);
            continue;
        }
        // The dense steps before a controlled gate must reach the state first, or the gates would
        // act out of program order. This also means that fusion does not reach across a controlled
        // gate.
        if (auto done = flush(); !done) return done;
        if (auto done = sv_apply_controlled(state, std::get<SvControlledGate>(steps[i])); !done) return done;
    }
    // Dense steps after the last controlled gate are still waiting here; without this call they
    // would be lost.
    return flush();
}

std::uint32_t fusion_setting(const CircuitJob& job) {
    const auto v = integer_option(job.options, "fusion");
    if (!v) return 3;
    // The cap is taken on the 64-bit value before the cast, so a huge setting such as 2^32 gives 5
    // and is not cut down to 0.
    return *v == 0 ? 1 : static_cast<std::uint32_t>(std::min<std::uint64_t>(*v, 5));
}

// This width goes to the placement, not to the gate loop. With fusion 3 a program of two-qubit
// gates gives 3; with fusion 1 and a three-qubit gate it also gives 3.
std::uint32_t fused_width(const CircuitJob& job, std::uint32_t fusion) {
    std::uint32_t widest = 1;
    for (const qasm::Op& op : job.program.ops) widest = std::max<std::uint32_t>(widest, op.qubits.size());
    return fusion >= 2 ? std::max(widest, fusion) : widest;
}

Result<Json> sv_expectations(const StateVector& state, std::span<const Observable> observables) {
    Json out = Json::array();
    for (const Observable& observable : observables) {
        std::vector<PauliTerm> terms;
        for (const PauliFactor& f : observable.factors) terms.push_back({f.qubit, static_cast<char32_t>(f.letter)});
        auto r = sv_pauli_expectation(state, terms);
        if (!r) return std::move(r).take_error();
        Json entry = Json::object();
        entry["observable"] = observable.text;
        entry["coeff"] = json_number(observable.coefficient);
        // The value already includes the coefficient: 0.5 with an expectation of -1 gives -0.5.
        // Adding 0.0 turns a negative zero from the readout into a plain zero before the product.
        entry["value"] = json_number(observable.coefficient * (*r + 0.0));
        out.push_back(std::move(entry));
    }
    return out;
}

Status run_statevector(const RunInput& input, const CircuitJob& job, const Plan&, Json& result) {
    const std::uint32_t fusion = fusion_setting(job);
    const std::uint32_t n = job.program.num_qubits;
    std::optional<Json> placement;
    // A placeholder, because Result needs a value or an error from the start. Both branches below
    // either replace it or return, so the empty message does not get out.
    Result<StateVector> made = fail("");
    // Gates held whole under controls are run right here and bypass the placement, so such a job
    // reports no "fabric" member. The other branch takes the operations as SvOps and lets the
    // placement decide.
    if (holds_gate_whole(job.program)) {
        // The limit is tested before the state is allocated, as memory doubles with every qubit.
        if (n > sv_max_qubits) return fail("TooLarge");
        made = state_vector_new(n);
        if (!made) return std::move(made).take_error();
        auto steps = sv_steps_of(job.program.ops);
        if (!steps) return std::move(steps).take_error();
        if (auto done = apply_sv_steps(*made, *steps, fusion); !done) return done;
    } else {
        auto ops = job.program.sv_ops();
        if (!ops) return std::move(ops).take_error();
        auto placed = run_statevector_placed(input.request == nullptr ? Json::object() : *input.request, n, *ops, fusion,
                                             fused_width(job, fusion));
        if (!placed) return std::move(placed).take_error();
        made = std::move(placed->state);
        placement = std::move(placed->record);
    }
    StateVector state = std::move(made).value();

    Json expectations;
    if (!job.observables.empty()) {
        auto values = sv_expectations(state, job.observables);
        if (!values) return std::move(values).take_error();
        expectations = std::move(values).value();
    }
    CountsMap counts;
    if (job.shots > 0) {
        auto indices = sv_sample(state, job.shots, job.seed);
        if (!indices) return std::move(indices).take_error();
        for (const std::uint64_t index : *indices) ++counts[qasm::outcome_text_big_endian(job.program, index, n)];
    }

    // Everything that can return an error is behind this point, so a failed run leaves `result` as
    // it was.
    Json accuracy = Json::object();
    accuracy["class"] = "exact";
    accuracy["fusion"] = fusion;
    set_member(result, "accuracy", std::move(accuracy));
    if (placement) set_member(result, "fabric", std::move(*placement));
    if (job.shots > 0) write_counts(result, counts_json(std::move(counts)));
    if (!job.observables.empty()) set_member(result, "expectations", std::move(expectations));
    if (!job.amplitudes.empty()) set_member(result, "amplitudes", amplitude_entries(state, n, job.amplitudes));
    return {};
}

}  // namespace vop::run
