// Gate calls: the statement arm that broadcasts a call over registers, one application with
// its modifiers expanded into body steps, and the single place where a gate becomes an op of
// the program. Also the walker's entry for the statements that define gates, subroutines and
// externs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "qasm/elab/context.hpp"
#include "qasm/library.hpp"

namespace vop::qasm {

// The walker's arm for gate calls and for `gate`, `opaque`, `def` and `extern` statements.
QasmResult<FlowSignal> qasm_elab_gate_statement(ElabContext& context, const Statement& statement);

// `h q;`, `ctrl @ rx(0.5) a, q;`: arguments evaluated once, operands resolved and broadcast
// (Q108), a written duration carried in the timing, each application expanded and written.
QasmResult<FlowSignal> qasm_elab_gate_call_statement(ElabContext& context, const Statement& statement,
                                                     const Statement::GateCall& call);

// A call's arguments evaluated once and its operands resolved and broadcast (Q108 at `span`).
struct PreparedGateCall {
    std::vector<double> params;
    std::optional<DerivativeRows> rows;  // one per argument while inputs are followed
    std::vector<std::vector<std::uint32_t>> operands;
    std::size_t applications = 0;
};
QasmResult<PreparedGateCall> qasm_prepare_gate_call(ElabContext& context, const Statement::GateCall& call,
                                                    const Span& span);

// One application: `qubits` are the controls the modifiers add, in modifier order, then the
// gate's own. Control counts are checked (Q207, Q208, Q104), repeats refused (Q109), the gate
// expanded at definition depth `depth`, then its `inv` and `pow`, then the controls put first.
QasmResult<std::vector<BodyStep>> qasm_elab_gate_call(ElabContext& context, std::span<const GateModifier> modifiers,
                                                      std::string_view name, std::span<const double> params,
                                                      std::span<const std::uint32_t> qubits, const Span& span,
                                                      std::uint32_t depth);

// Writes the steps of one application into the program: gates through `qasm_emit_gate`,
// barriers as timing, global phases without controls dropped (no measurement sees them). Each
// angle is reduced modulo 4π first; one that is not finite is refused (Q117).
QasmStatus qasm_write_gate_steps(ElabContext& context, std::vector<BodyStep> steps, const Span& span);

// Appends one op with its line and its step (Q109 for a repeated qubit, Q210 past 2,000,000
// gates or past 2,000,000 qubits of gates held whole).
// The lists are taken (moved from) only when the op is written.
QasmStatus qasm_emit_gate(ElabContext& context, GateKind kind, std::vector<double>&& params,
                          std::vector<std::uint32_t>&& qubits, const Span& span);

// Q109 "qubit {n} named twice in one gate": the later of the first repeated pair.
std::optional<std::uint32_t> repeated_gate_qubit(std::span<const std::uint32_t> qubits);

// The gate bound of a program.
inline constexpr std::size_t qasm_gate_limit = 2000000;

}  // namespace vop::qasm
