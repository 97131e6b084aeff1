// The statement walker of gate bodies: a body holds gate calls (with modifiers, `gphase`
// included), `barrier`, `for` loops, `if` on conditions known on reading, blocks, `const`
// declarations and `pragma` lines, and always becomes a flat list of steps.
#pragma once

#include <cstdint>
#include <vector>

#include "qasm/elab/context.hpp"
#include "qasm/library.hpp"

namespace vop::qasm {

// Appends the statement's steps (Q212 for any statement a body may not hold). `gate_depth`
// counts the definitions being inlined around this body; its gate calls go one deeper.
QasmStatus qasm_gate_body_statement(ElabContext& context, const Statement& statement, std::vector<BodyStep>& steps,
                                    std::uint32_t gate_depth);

// The first qubit of every qubit binding of a gate's own scope, in the byte order of the names:
// what a `barrier` with no operand covers inside the body.
std::vector<std::uint32_t> gate_scope_qubits(const Scope& scope);

}  // namespace vop::qasm
