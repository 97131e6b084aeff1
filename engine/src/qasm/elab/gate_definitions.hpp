// The statements that define names without emitting anything: `gate` and `def` are recorded
// whole and expanded at each call, `opaque` and `extern` are remembered by name so that a later
// call is refused with its own code.
#pragma once

#include <span>
#include <string_view>

#include "qasm/elab/context.hpp"

namespace vop::qasm {

// Q102 "q is not a qubit of gate g" for the first operand in the statement (depth first) that
// names neither one of the gate's qubit arguments nor a physical qubit.
QasmStatus qasm_check_gate_body_qubits(const ElabContext& context, const Statement& statement,
                                       std::string_view gate, std::span<const Identifier> qubits);

// `gate`: at the top level only (Q105), body operands checked, `U` and `gphase` refused (Q106),
// a name already defined as a gate or subroutine refused (Q101).
QasmResult<FlowSignal> qasm_elab_gate_definition(ElabContext& context, const Statement& statement,
                                                 const Statement::GateDefinition& definition);

QasmResult<FlowSignal> qasm_elab_opaque(ElabContext& context, const Statement::OpaqueDefinition& opaque);

// `def`: at the top level only (Q105); a name of a gate, a subroutine or a standard gate is Q101.
QasmResult<FlowSignal> qasm_elab_subroutine_definition(ElabContext& context, const Statement& statement,
                                                       const Statement::SubroutineDefinition& definition);

QasmResult<FlowSignal> qasm_elab_extern(ElabContext& context, const Statement::ExternDeclaration& declaration);

}  // namespace vop::qasm
