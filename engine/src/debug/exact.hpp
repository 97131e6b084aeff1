// The exact method's state: fixed-point amplitudes at 2^-30 (qubit q at bit q of the index),
// changed by the bit-exact simulator's gates and renormalised after a projection in the same
// integers, so every step gives the same bits on every machine.
#pragma once

#include <cstdint>
#include <vector>

#include "core/result.hpp"
#include "sim/exact/bitexact.hpp"

namespace vop::debug {

// One op's dyadic gates, checked as a circuit on the state's qubits, then applied in order.
Status exact_gate_step(ExactState& state, const std::vector<CompactOp>& gates);

// S1 / S over the exact 128-bit sums of squares; 0 for an empty (or overflowed) state.
double exact_state_one_probability(const ExactState& state, std::uint32_t qubit);

// Keeps the amplitudes where the qubit reads `outcome` and renormalises them to the nearest
// integer, halves upward; "qubit q cannot read o" when less than one unit of norm is left.
Status exact_project(ExactState& state, std::uint32_t qubit, std::uint8_t outcome);

// X on the qubit: the amplitudes at i and i + 2^q swap.
void exact_flip(ExactState& state, std::uint32_t qubit);

}  // namespace vop::debug
