/*
 * Writes one operation under controls as plain gates and notes which stretch of the program they
 * form. `emit_controlled_step` puts X gates around the work for controls that fire on zero, then
 * lets the library's lowering routines write through `ProgramSink`, which passes each gate to
 * `qasm_emit_gate`. The operation counts before and after the lowering mark the range of the
 * recorded entry. The outer X gates lie outside that range, so the entry's controls are plain
 * ones.
 */
#include "qasm/elab/controlled_steps.hpp"

#include <optional>
#include <utility>
#include <vector>

#include "qasm/controls.hpp"
#include "qasm/elab/gate_calls.hpp"

namespace vop::qasm {

namespace {

// Writes into the program; the first refusal of `qasm_emit_gate` is kept for the caller.
class ProgramSink final : public GateSink {
public:
    // Both arguments are kept as references, so the sink must not outlive the call that made it.
    ProgramSink(ElabContext& context, const Span& span) : context_(context), span_(span) {}

    std::optional<Diagnostic> refusal;

    Status emit(GateKind kind, std::span<const std::uint32_t> qubits, std::span<const double> params) override {
        auto done = qasm_emit_gate(context_, kind, std::vector<double>(params.begin(), params.end()),
                                   std::vector<std::uint32_t>(qubits.begin(), qubits.end()), span_);
        if (done) return {};
        refusal = std::move(done).take_diagnostic();
        // The lowering routine sees only the message; the full diagnostic waits in `refusal`,
        // where `emit_controlled_step` picks it up.
        return fail(refusal->message);
    }

private:
    ElabContext& context_;
    const Span& span_;
};

// The controlled one-qubit gate a step names, when it is one of those the program records:
// the gate's own leading qubits join the controls.
std::optional<ControlledGateEntry> record_of(const Op& op, std::vector<std::uint32_t> controls) {
    struct Recorded {
        ControlledGateKind kind;
        double angle;
    };
    std::optional<Recorded> found;
    // Read only for P and Cp. The other gates have fixed angles, with S and T being phases of a
    // half and a quarter of pi.
    const double angle = op.params.empty() ? 0.0 : op.params[0];
    switch (op.kind) {
        case GateKind::X: case GateKind::Cx: case GateKind::Ccx: found = Recorded{ControlledGateKind::X, 0.0}; break;
        case GateKind::Y: case GateKind::Cy: found = Recorded{ControlledGateKind::Y, 0.0}; break;
        case GateKind::Z: case GateKind::Cz: case GateKind::Ccz: found = Recorded{ControlledGateKind::Z, 0.0}; break;
        case GateKind::H: case GateKind::Ch: found = Recorded{ControlledGateKind::H, 0.0}; break;
        case GateKind::S: found = Recorded{ControlledGateKind::S, 1.5707963267948966}; break;
        case GateKind::Sdg: found = Recorded{ControlledGateKind::Sdg, -1.5707963267948966}; break;
        case GateKind::T: found = Recorded{ControlledGateKind::T, 0.7853981633974483}; break;
        case GateKind::Tdg: found = Recorded{ControlledGateKind::Tdg, -0.7853981633974483}; break;
        case GateKind::P: case GateKind::Cp: found = Recorded{ControlledGateKind::P, angle}; break;
        // The gate is still written; it merely gets no entry in `controlled_gates`.
        default: return std::nullopt;
    }
    // The last qubit is the target and those before it are controls already. Ccx on {3,4,5} under
    // control 1 gives controls {1,3,4} and target 5.
    controls.insert(controls.end(), op.qubits.begin(), op.qubits.end() - 1);
    ControlledGateEntry entry;
    entry.controls = std::move(controls);
    entry.angle = found->angle;
    entry.target = op.qubits.back();
    entry.kind = found->kind;
    return entry;
}

// X is its own inverse, so the same call before and after the step turns the controls over and
// back. An empty list writes nothing.
QasmStatus flip(ElabContext& context, const std::vector<std::uint32_t>& qubits, const Span& span) {
    for (const std::uint32_t q : qubits) {
        if (auto done = qasm_emit_gate(context, GateKind::X, {}, {q}, span); !done) return done;
    }
    return {};
}

}  // namespace

QasmStatus emit_controlled_step(ElabContext& context, const BodyStep& step, const Span& span) {
    if (std::holds_alternative<BarrierStep>(step.action)) return {};
    context.controls_form_used = true;
    std::vector<std::uint32_t> negated;
    std::vector<std::uint32_t> controls;
    for (const ControlPair& pair : step.controls) {
        if (!pair.polarity) negated.push_back(pair.qubit);
        controls.push_back(pair.qubit);
    }
    if (auto done = flip(context, negated, span); !done) return done;

    const ControlledForm form = context.controls_whole ? ControlledForm::Whole : ControlledForm::Standard;
    // Counted after the first flips, so their X gates stay out of the recorded range.
    const std::uint64_t first = qasm_op_count(context);
    ProgramSink sink(context, span);
    std::optional<ControlledGateEntry> record;
    Status written;
    if (const Op* op = std::get_if<Op>(&step.action)) {
        written = lower_controlled_gate(sink, op->kind, op->params, op->qubits, controls, form);
        record = record_of(*op, controls);
    } else {
        // Barriers have returned already, so an action that is no `Op` must be a `GlobalPhase`;
        // another alternative would make `std::get` throw.
        const double angle = std::get<GlobalPhase>(step.action).angle;
        written = multi_controlled_phase(sink, angle, controls, form);
        // A phase under controls is P on the last of them under the others.
        ControlledGateEntry entry;
        // Needs at least one control. With controls {2,5} the entry has controls {2} and target 5;
        // with a single control the list is empty.
        entry.controls.assign(controls.begin(), controls.end() - 1);
        entry.angle = angle;
        entry.target = controls.back();
        entry.kind = ControlledGateKind::P;
        record = std::move(entry);
    }
    if (!written) {
        // A refusal by `qasm_emit_gate` keeps its own code and position. Q201 is for failures of
        // the lowering itself.
        if (sink.refusal) return std::move(*sink.refusal);
        return qasm_error(context, "Q201", span, written.error());
    }
    if (record) {
        record->start = first;
        // One past the last operation written, so the range is half open.
        record->end = qasm_op_count(context);
        context.controlled_gates.push_back(std::move(*record));
    }
    return flip(context, negated, span);
}

}  // namespace vop::qasm
