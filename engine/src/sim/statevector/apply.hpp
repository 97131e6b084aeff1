// Applying one operation to a state: a checked dense operation or a one-qubit gate held whole
// under controls.
#pragma once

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

}  // namespace vop
