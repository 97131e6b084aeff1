// Gate calls resolved by name to the library: a standard gate's steps (with the phase
// conventions of the forms `U`, `u2`, `u3` and `cu3`), the seven further names of the
// OpenQASM 2 library, and the refusals of names that resolve to nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "qasm/elab/context.hpp"
#include "qasm/library.hpp"

namespace vop::qasm {

// A standard gate call checked, its parameters widened to the kind's and reduced modulo 4π
// (reduce_gate_angle: from 2^20 on), and the global phase the written form carries (0 for most
// names).
struct StandardGate {
    Op op;
    double phase = 0.0;
};
QasmResult<StandardGate> standard_gate(const ElabContext& context, std::string_view name, GateName expected,
                                       std::span<const double> params, std::vector<std::uint32_t> qubits,
                                       const Span& span);
// The same, the parameters taken as the op's own when they need no widening.
QasmResult<StandardGate> standard_gate(const ElabContext& context, std::string_view name, GateName expected,
                                       std::vector<double>&& params, std::vector<std::uint32_t> qubits,
                                       const Span& span);

// One call of a standard gate: Q104 when the parameter or qubit count differs from the name's
// (`expected` from `gate_kind_from_name`), then Q117 for a parameter that is not finite; else
// the gate step, followed by a global-phase step when the written form carries a phase.
QasmResult<std::vector<BodyStep>> standard_gate_steps(const ElabContext& context, std::string_view name,
                                                      GateName expected, std::span<const double> params,
                                                      std::span<const std::uint32_t> qubits, const Span& span);

// One step: `kind` on qubits[k] under qubits[0 .. k-1], each acting on 1 (`csx`, `c3x`, …).
std::vector<BodyStep> controlled_library_body(std::span<const std::uint32_t> qubits, GateKind kind, std::size_t k);

// The parameter and qubit counts of a further library name: `u0`, `csx`, `rccx`, `c3x`,
// `c3sqrtx`, `rc3x`, `c4x`.
struct ExtraGateShape {
    std::uint32_t params = 0;
    std::uint32_t qubits = 0;
};
std::optional<ExtraGateShape> qasm_extra_gate_shape(std::string_view name);

// The steps of a further library name, after its counts were checked (Q104 otherwise).
QasmResult<std::vector<BodyStep>> extra_gate_steps(const ElabContext& context, std::string_view name,
                                                   std::span<const double> params,
                                                   std::span<const std::uint32_t> qubits, const Span& span);

// A name that is no standard gate, no definition and no further library name: Q126 for an
// `opaque` gate or one with only a calibration, Q211 for a subroutine, else Q103.
Diagnostic unresolved_gate_diagnostic(const ElabContext& context, std::string_view name, const Span& span);

// Q117 "gphase has a parameter that is not finite".
Diagnostic gphase_not_finite_diagnostic(const ElabContext& context, const Span& span);

// Cx followed by the phase i where the first qubit is 1: what a definition named `CX` may also
// be and still count as the built-in gate.
DenseUnitary cx_reference_unitary();

// Q104 "{name} takes {params} parameters and {qubits} qubits".
Diagnostic gate_arity_diagnostic(const ElabContext& context, std::string_view name, std::size_t params,
                                 std::size_t qubits, const Span& span);

// Not infinite and not a number.
bool gate_parameter_finite(double value);

}  // namespace vop::qasm
