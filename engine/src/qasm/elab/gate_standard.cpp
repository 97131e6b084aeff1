/*
 * Turns one gate call from an OpenQASM program into the steps that carry it out, or into the
 * diagnostic that refuses it. A standard gate is checked first, then its parameters are widened to
 * the kind's full list and reduced, and its global phase is taken from the reduced values, so the
 * order of these stages matters. Further library names go through a table of counts and then to a
 * controlled gate or a fixed sequence; a name missing from that table ends in a diagnostic chosen
 * from the context's name sets. The context is read and not changed, so a call leaves nothing
 * behind but its result.
 */
#include "qasm/elab/gate_standard.hpp"

#include <string>

#include "core/angle_reduction.hpp"
#include "core/bits.hpp"

namespace vop::qasm {

namespace {

// Serves both as the θ that `u2` leaves unwritten and as the angle of the phase i in
// cx_reference_unitary.
constexpr double gate_standard_half_pi = 1.5707963267948966;
constexpr double gate_standard_quarter_pi = 0.7853981633974483;

// A step with no controls and no derivative rows, for sequences whose angles are constants.
BodyStep gate_step(GateKind kind, std::vector<std::uint32_t> qubits, std::vector<double> params = {}) {
    return BodyStep{{}, std::nullopt, Op{kind, std::move(qubits), std::move(params)}};
}

// The qelib1.inc definitions of `rccx` (qubits a, b, c) and `rc3x` (a, b, c, d).
std::vector<BodyStep> relative_phase_toffoli(std::span<const std::uint32_t> q) {
    const std::uint32_t a = q[0], b = q[1], c = q[2];
    // With a and b both 0 the four quarter turns cancel and the two H undo each other, so c is
    // unchanged. With a = 1 and b = 0 one flip is left between the H, which is Z on c. With both 1
    // the result is Y: c flips, but with phases a plain Toffoli lacks, so the sequence can't be
    // swapped for one.
    return {gate_step(GateKind::H, {c}),         gate_step(GateKind::P, {c}, {gate_standard_quarter_pi}),
            gate_step(GateKind::Cx, {b, c}),     gate_step(GateKind::P, {c}, {-gate_standard_quarter_pi}),
            gate_step(GateKind::Cx, {a, c}),     gate_step(GateKind::P, {c}, {gate_standard_quarter_pi}),
            gate_step(GateKind::Cx, {b, c}),     gate_step(GateKind::P, {c}, {-gate_standard_quarter_pi}),
            gate_step(GateKind::H, {c})};
}

std::vector<BodyStep> relative_phase_c3x(std::span<const std::uint32_t> q) {
    const std::uint32_t a = q[0], b = q[1], c = q[2], d = q[3];
    // The eight steps from the first Cx on a to the second Cx on b act as the identity on d unless
    // a = b = 1, when they give the phases i and -i for d = 0 and 1. The same H, P, Cx, P, H block
    // stands on both sides: with c = 0 it cancels to nothing and those phases remain, with c = 1
    // it turns them into a flip of d with a sign that depends on d.
    return {gate_step(GateKind::H, {d}),     gate_step(GateKind::P, {d}, {gate_standard_quarter_pi}),
            gate_step(GateKind::Cx, {c, d}), gate_step(GateKind::P, {d}, {-gate_standard_quarter_pi}),
            gate_step(GateKind::H, {d}),     gate_step(GateKind::Cx, {a, d}),
            gate_step(GateKind::P, {d}, {gate_standard_quarter_pi}), gate_step(GateKind::Cx, {b, d}),
            gate_step(GateKind::P, {d}, {-gate_standard_quarter_pi}), gate_step(GateKind::Cx, {a, d}),
            gate_step(GateKind::P, {d}, {gate_standard_quarter_pi}), gate_step(GateKind::Cx, {b, d}),
            gate_step(GateKind::P, {d}, {-gate_standard_quarter_pi}), gate_step(GateKind::H, {d}),
            gate_step(GateKind::P, {d}, {gate_standard_quarter_pi}), gate_step(GateKind::Cx, {c, d}),
            gate_step(GateKind::P, {d}, {-gate_standard_quarter_pi}), gate_step(GateKind::H, {d})};
}

// The call's derivative rows widened as its parameters are: a zero row first for `u2`'s θ,
// last for `cu3`'s γ.
std::optional<DerivativeRows> widened_rows(const ElabContext& context, GateName expected) {
    // No rows unless the context both follows inputs and holds rows for this call.
    if (!context.followed_inputs || !context.call_rows) return std::nullopt;
    DerivativeRows rows = *context.call_rows;
    // One column per followed input, all zero because the parameter filled in is a constant. For
    // `u2` the rows [dφ, dλ] become [0, dφ, dλ], in line with the parameters [π/2, φ, λ].
    const std::vector<double> zero(context.followed_inputs->size(), 0.0);
    if (expected.kind == GateKind::U && expected.params == 2) rows.insert(rows.begin(), zero);
    if (expected.kind == GateKind::Cu && expected.params == 3) rows.push_back(zero);
    return rows;
}

}  // namespace

bool gate_parameter_finite(double value) {
    // An exponent field of all ones marks an infinity or a NaN. Testing the bits gives the same
    // answer even under compiler options that assume finite arithmetic.
    return (double_bits(value) & 0x7ff0000000000000ull) != 0x7ff0000000000000ull;
}

Diagnostic gate_arity_diagnostic(const ElabContext& context, std::string_view name, std::size_t params,
                                 std::size_t qubits, const Span& span) {
    return qasm_error(context, "Q104", span,
                      std::string(name) + " takes " + std::to_string(params) + " parameters and " +
                          std::to_string(qubits) + " qubits");
}

namespace {

// Q104 for a parameter or qubit count other than the name's, then Q117 for a parameter that
// is not finite.
QasmStatus check_standard_call(const ElabContext& context, std::string_view name, GateName expected,
                               std::span<const double> params, std::size_t qubits, const Span& span) {
    // The qubit count comes from the kind but the parameter count from the name: `u2` with three
    // parameters is refused although its kind U holds three. Later code indexes the widened list
    // on the strength of this check.
    const std::uint32_t arity = gate_arity(expected.kind);
    if (params.size() != expected.params || qubits != arity) {
        return gate_arity_diagnostic(context, name, expected.params, arity, span);
    }
    for (const double p : params) {
        if (!gate_parameter_finite(p)) {
            return qasm_error(context, "Q117", span, std::string(name) + " has a parameter that is not finite");
        }
    }
    return {};
}

// Angles of any size brought to where the gate's matrix reads them (every standard gate, and its
// phase under controls, repeats every 4π), before the written form's phase is taken from them.
void reduce_angles(std::vector<double>& params) {
    for (double& p : params) p = reduce_gate_angle(p);
}

// The kind's matrix has no phase of its own; the convention of the written form is a step.
// Only names of `U` carry one.
double written_phase(const ElabContext& context, std::string_view name, GateName expected,
                     const std::vector<double>& widened) {
    if (expected.kind != GateKind::U) return 0.0;
    const bool openqasm2 = context.openqasm_version == QasmVersion::Two;
    // Halving is why the angles are reduced modulo 4π and not 2π: a shift of 4π moves the phase by
    // a full turn, while 2π would flip its sign. For example, `u2(0, π)` widens to [π/2, 0, π] and
    // carries -π/2.
    if (name == "u2" || name == "u3" || (name == "U" && openqasm2)) return (widened[1] + widened[2]) * (-0.5);
    // Reached for `U` outside OpenQASM 2, where the phase follows θ alone: θ = π gives π/2.
    if (name == "U") return widened[0] * 0.5;
    return 0.0;
}

}  // namespace

QasmResult<StandardGate> standard_gate(const ElabContext& context, std::string_view name, GateName expected,
                                       std::span<const double> params, std::vector<std::uint32_t> qubits,
                                       const Span& span) {
    if (auto checked = check_standard_call(context, name, expected, params, qubits.size(), span); !checked) {
        return std::move(checked).take_diagnostic();
    }
    StandardGate gate{Op{expected.kind, std::move(qubits), {}}, 0.0};
    std::vector<double>& widened = gate.op.params;
    widened.reserve(gate_param_count(expected.kind));
    // θ is the first parameter of U, so it must go in before the written ones; the γ of `cu3` is
    // last and follows them.
    if (expected.kind == GateKind::U && params.size() == 2) widened.push_back(gate_standard_half_pi);
    widened.insert(widened.end(), params.begin(), params.end());
    if (expected.kind == GateKind::Cu && params.size() == 3) widened.push_back(0.0);
    reduce_angles(widened);
    gate.phase = written_phase(context, name, expected, widened);
    return gate;
}

QasmResult<StandardGate> standard_gate(const ElabContext& context, std::string_view name, GateName expected,
                                       std::vector<double>&& params, std::vector<std::uint32_t> qubits,
                                       const Span& span) {
    // A list that needs widening is copied as above; any other becomes the op's own.
    if (params.size() != gate_param_count(expected.kind)) {
        // A wrong count can also land here, such as `u3` with two parameters, and is then refused
        // with Q104 by the other overload.
        return standard_gate(context, name, expected, std::span<const double>(params), std::move(qubits), span);
    }
    // Equal size doesn't prove the call right: `u2` with three parameters gets this far and is
    // refused here. The check must also come before the parameters and qubits are moved into the
    // op.
    if (auto checked = check_standard_call(context, name, expected, params, qubits.size(), span); !checked) {
        return std::move(checked).take_diagnostic();
    }
    StandardGate gate{Op{expected.kind, std::move(qubits), std::move(params)}, 0.0};
    reduce_angles(gate.op.params);
    gate.phase = written_phase(context, name, expected, gate.op.params);
    return gate;
}

QasmResult<std::vector<BodyStep>> standard_gate_steps(const ElabContext& context, std::string_view name,
                                                      GateName expected, std::span<const double> params,
                                                      std::span<const std::uint32_t> qubits, const Span& span) {
    auto gate = standard_gate(context, name, expected, params,
                              std::vector<std::uint32_t>(qubits.begin(), qubits.end()), span);
    if (!gate) return std::move(gate).take_diagnostic();
    // A one-angle gate keeps its angle as written until its modifiers are taken, so that a whole
    // power multiplies the written angle, not its rounded reduction; the step is reduced when it
    // is written.
    if (gate_is_one_angle(expected.kind) && params.size() == 1) gate->op.params.assign(params.begin(), params.end());
    std::vector<BodyStep> steps;
    steps.reserve(2);
    // The rows are widened by the same rule as the parameters, so row i still belongs to parameter
    // i of the op.
    steps.push_back(BodyStep{{}, widened_rows(context, expected), std::move(gate->op)});
    // A NaN phase counts as not zero.
    if (!(gate->phase == 0.0)) steps.push_back(BodyStep{{}, std::nullopt, GlobalPhase{gate->phase}});
    return steps;
}

std::vector<BodyStep> controlled_library_body(std::span<const std::uint32_t> qubits, GateKind kind, std::size_t k) {
    // k is both the target's index and the number of controls, so `qubits` must hold at least k +
    // 1 entries. For `c3x`, k = 3 puts X on qubits[3] under qubits 0, 1 and 2.
    BodyStep step{{}, std::nullopt, Op{kind, {qubits[k]}, {}}};
    for (std::size_t i = 0; i < k; ++i) step.controls.push_back(ControlPair{qubits[i], true});
    return {std::move(step)};
}

// The names here and the branches of extra_gate_steps must be kept in step, and each qubit count
// must cover the indices its sequence reads.
std::optional<ExtraGateShape> qasm_extra_gate_shape(std::string_view name) {
    if (name == "u0") return ExtraGateShape{1, 1};
    if (name == "csx") return ExtraGateShape{0, 2};
    if (name == "rccx") return ExtraGateShape{0, 3};
    if (name == "c3x" || name == "c3sqrtx" || name == "rc3x") return ExtraGateShape{0, 4};
    if (name == "c4x") return ExtraGateShape{0, 5};
    return std::nullopt;
}

QasmResult<std::vector<BodyStep>> extra_gate_steps(const ElabContext& context, std::string_view name,
                                                   std::span<const double> params,
                                                   std::span<const std::uint32_t> qubits, const Span& span) {
    const std::optional<ExtraGateShape> shape = qasm_extra_gate_shape(name);
    if (!shape) return unresolved_gate_diagnostic(context, name, span);
    if (params.size() != shape->params || qubits.size() != shape->qubits) {
        return gate_arity_diagnostic(context, name, shape->params, shape->qubits, span);
    }
    // `u0` adds no steps; its parameter is counted but its value is not read.
    if (name == "u0") return std::vector<BodyStep>{};
    if (name == "csx") return controlled_library_body(qubits, GateKind::Sx, 1);
    if (name == "rccx") return relative_phase_toffoli(qubits);
    if (name == "c3x") return controlled_library_body(qubits, GateKind::X, 3);
    if (name == "c3sqrtx") return controlled_library_body(qubits, GateKind::Sx, 3);
    if (name == "rc3x") return relative_phase_c3x(qubits);
    // Only `c4x` is left at this point. A name added to the shape table without its own branch
    // above would also end here and be run as a `c4x`.
    return controlled_library_body(qubits, GateKind::X, 4);
}

Diagnostic unresolved_gate_diagnostic(const ElabContext& context, std::string_view name, const Span& span) {
    const std::string written(name);
    // The sets are asked in a fixed order, so a name found in more than one gets the first
    // matching message; the unknown-gate refusal is what remains when none holds it.
    if (context.opaque_gates.count(written) != 0) {
        return qasm_error(context, "Q126", span,
                          written + " is declared `opaque`: its matrix is not known, so it cannot run");
    }
    if (context.calibrated_gates.count(written) != 0) {
        return qasm_error(context, "Q126", span,
                          written + " has a calibration but no `gate` definition: its matrix is not known, so it "
                                    "cannot run");
    }
    if (context.subroutines.count(written) != 0) {
        return qasm_error(context, "Q211", span, written + " is a subroutine, not a gate");
    }
    return qasm_error(context, "Q103", span, "unknown gate " + written);
}

Diagnostic gphase_not_finite_diagnostic(const ElabContext& context, const Span& span) {
    return qasm_error(context, "Q117", span, "gphase has a parameter that is not finite");
}

DenseUnitary cx_reference_unitary() {
    DenseUnitary u = identity_unitary(2);
    const std::uint64_t positions[] = {0, 1};
    apply_gate_to_unitary(u, GateKind::Cx, {}, positions, {});
    // The phase depends on the first qubit alone, which Cx leaves as it was, so applying it before
    // or after Cx gives the same matrix. An input with the first qubit 1 and the second 0 comes
    // out as i times both 1.
    const UnitaryControl first[] = {UnitaryControl{0, true}};
    apply_phase_to_unitary(u, gate_standard_half_pi, first);
    return u;
}

}  // namespace vop::qasm
