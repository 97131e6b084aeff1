// The statement walker's arms, one per statement kind, each in the file of its area. Only
// the walker calls them; each gives the statement's flow signal or its first diagnostic.
#pragma once

#include "qasm/elab/context.hpp"

namespace vop::qasm {

using ArmResult = QasmResult<FlowSignal>;

// Qubit statements (qubits.cpp).
ArmResult qasm_elab_qubit_declaration(ElabContext& context, const Statement& statement,
                                      const Statement::QubitDeclaration& declaration);
ArmResult qasm_elab_alias(ElabContext& context, const Statement::Alias& alias);
ArmResult qasm_elab_measure(ElabContext& context, const Statement& statement, const Statement::Measure& measure);
ArmResult qasm_elab_reset(ElabContext& context, const Statement::Reset& reset);
ArmResult qasm_elab_barrier(ElabContext& context, const Statement::Barrier& barrier);

// Classical statements (declarations.cpp).
ArmResult qasm_elab_classical_declaration(ElabContext& context, const Statement& statement,
                                          const Statement::ClassicalDeclaration& declaration);
ArmResult qasm_elab_assignment(ElabContext& context, const Statement& statement,
                               const Statement::Assignment& assignment);
ArmResult qasm_elab_call_statement(ElabContext& context, const Statement& statement, const Statement::Call& call);

// Directives, timing and calibrations (directives.cpp).
ArmResult qasm_elab_version(ElabContext& context, const Statement& statement, const Statement::Header& header);
ArmResult qasm_elab_include(ElabContext& context, const Statement& statement, const Statement::Include& include);
ArmResult qasm_elab_calibration(ElabContext& context, const Statement& statement,
                                const Statement::Calibration& calibration);
ArmResult qasm_elab_pragma(ElabContext& context, const Statement& statement, const Statement::Pragma& pragma);
ArmResult qasm_elab_delay(ElabContext& context, const Statement::Delay& delay);
ArmResult qasm_elab_box(ElabContext& context, const Statement::Box& box);

// Control flow (control_flow.cpp, switch.cpp).
ArmResult qasm_elab_if(ElabContext& context, const Statement::If& statement);
ArmResult qasm_elab_for(ElabContext& context, const Statement& statement, const Statement::For& loop);
ArmResult qasm_elab_while(ElabContext& context, const Statement& statement, const Statement::While& loop);
ArmResult qasm_elab_switch(ElabContext& context, const Statement::Switch& statement);

}  // namespace vop::qasm
