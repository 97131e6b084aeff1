// Applying one operation to a state: a checked dense operation or a one-qubit gate held whole
// under controls; a dense operation of controlled form takes the controlled pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/statevector/state.hpp"

namespace vop {

// Applies an operation that passed `sv_check_op` for the state's n. Fails only when a thread
// fails or cannot be started; the state must then be discarded.
Status sv_apply_op(StateVector& state, const SvOp& op);

// True when every entry off the diagonal is zero in both parts (-0.0 is zero, NaN is not).
bool sv_matrix_is_diagonal(std::span<const SvComplex> matrix, std::uint64_t dim);

// A one-qubit gate held whole under controls (each acting on 1).
struct SvControlledGate {
    std::vector<std::uint32_t> controls;
    SvComplex matrix[4];
    std::uint32_t target = 0;
};

// Nothing when the controls and the target are distinct and below n, else `BadGate` with index.
std::optional<BadGate> check_controlled_gate(std::uint32_t n, const SvControlledGate& gate,
                                             std::uint64_t index);

// Applies a gate that passed `check_controlled_gate`, one pass over the pairs it touches.
Status sv_apply_controlled(StateVector& state, const SvControlledGate& gate);

// Widest operation `sv_controlled_form` examines: the search reads 4^k entries k times.
inline constexpr std::size_t sv_controlled_form_max_qubits = 6;

// The operation as a one-qubit gate under controls when its matrix is exactly the identity
// wherever the other qubits are not all 1 (cx, cz, cp, crz, ccx and their kin), the first such
// target in the op's qubit order. `sv_apply_op` applies it so, with the arithmetic of the dense
// and diagonal passes: the same bits, save that untouched amplitudes keep a zero's sign.
std::optional<SvControlledGate> sv_controlled_form(const SvOp& op);

}  // namespace vop
