// Qubit operands of gate calls, barriers, delays, measurements and resets, the bit targets of
// measurements, and the broadcast of one gate call over whole registers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qasm/elab/context.hpp"

namespace vop::qasm {

// One operand as its qubits, in the order it names them: a register, an alias, an element or
// slice of either, a physical qubit, or a concatenation. Q102 for an undeclared name, Q110 for
// bits or anything else that is not qubits, Q109 for a qubit named twice in the operand.
QasmResult<std::vector<std::uint32_t>> qasm_resolve_operand(ElabContext& context, const Expression& operand);

// The one qubit of an operand `q[3]` or `q` (a register of one qubit) on a qubit register in
// scope, exactly as qasm_resolve_operand gives it; nothing for any other form or any operand
// that would fail there.
std::optional<std::uint32_t> qasm_direct_qubit(const ElabContext& context, const Expression& operand);

// The qubits of a `barrier` or `delay`: every qubit of the program when there is no operand,
// else the operands' qubits in order, a qubit named again dropped.
QasmResult<std::vector<std::uint32_t>> qasm_resolve_gate_operands(ElabContext& context,
                                                                  std::span<const Expression> operands);

// The bits a measurement writes: the shared list of the bit register the target names (Q102 for
// an undeclared name, Q128 for a classical variable, Q110 for qubits or anything else).
QasmResult<RegisterList> qasm_resolve_bit_target(ElabContext& context, const Expression& target);

// Every operand of a call, in order, each with `qasm_resolve_operand`.
QasmResult<std::vector<std::vector<std::uint32_t>>> qasm_resolve_call_operands(ElabContext& context,
                                                                               std::span<const Expression> operands);

// How many applications a call on these resolved operands makes: 1 without operands, else the
// longest list, every list being that long or of one qubit (Q108 at `call` otherwise).
QasmResult<std::size_t> qasm_broadcast_length(const ElabContext& context,
                                              std::span<const std::vector<std::uint32_t>> operands,
                                              const Span& call);

// The qubits of application k: each operand's only qubit, or its k-th.
std::vector<std::uint32_t> broadcast_qubits(std::span<const std::vector<std::uint32_t>> operands, std::size_t k);

// A subroutine called like a gate takes its arguments and then its operands as one list.
std::vector<Expression> join_call_arguments(std::span<const Expression> arguments,
                                            std::span<const Expression> operands);

}  // namespace vop::qasm
