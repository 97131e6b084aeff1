// The dense state vector: a pure state of up to 32 qubits, operations on some of its qubits,
// shots drawn from it and Pauli expectations.
//
// Every product and every sum here is one separately rounded binary64 operation in a fixed order
// (no fused multiply-add, no reassociation), and every reduction over a state is summed in at
// most 64 fixed blocks added in block order, so results carry the same bits whatever the number
// of threads, chunks or lanes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/amplitudes.hpp"
#include "core/pauli_term.hpp"
#include "core/result.hpp"
#include "qasm/library.hpp"

namespace vop {

// Pauli strings here: the letters 'X', 'Y' and 'Z' of a PauliTerm act, every other one is the
// identity.

// ---- the state and its small operations ----

inline constexpr std::uint32_t sv_max_qubits = 32;

// |0...0> on n qubits. Fails above 32 qubits, and when the two arrays cannot be allocated, with a
// message naming the qubits and the bytes.
Result<StateVector> state_vector_new(std::uint32_t n);
// A copy of the state, or the same message as `state_vector_new` when memory cannot hold it.
Result<StateVector> state_vector_copy(const StateVector& state);

// Nothing when the operation can act on n qubits: at least one qubit, all distinct and below n,
// and exactly 4^k matrix entries. Otherwise `BadGate` with the given index.
std::optional<BadGate> sv_check_op(std::uint32_t n, const SvOp& op, std::uint64_t index);

// kind 1 X, 2 Y, 3 Z, any other value the identity.
SvOp pauli_op(std::uint32_t qubit, std::uint8_t kind);
SvOp one_qubit_op(std::uint32_t qubit, SvComplex m00, SvComplex m01, SvComplex m10, SvComplex m11);
// K0 = [[1, 0], [0, sqrt(1-g)]], K1 = [[0, sqrt(g)], [0, 0]], in that order.
std::vector<SvOp> amplitude_damping_ops(std::uint32_t qubit, double gamma);

// One shot's uniform u in (0, 1], (m + 0.5) 2^-53 from the top 53 bits m of a SplitMix64 draw,
// and the draw's position.
struct SvDraw {
    double u = 0.0;
    std::uint64_t index = 0;
};

// The draws of `shots` shots from `seed`, sorted by u, then by position.
std::vector<SvDraw> sv_draws(std::uint64_t shots, std::uint64_t seed);

// Sorts draws given in ascending position, each u positive, into ascending u, equal ones in
// ascending position: the order of `sv_draws`.
void sv_sort_draws(std::vector<SvDraw>& draws);

// The basis index each sorted draw lands on, entry t for the draw of position t: one walk of the
// cumulative probabilities. A draw past the last cumulative sum goes to the last outcome of
// non-zero probability, so no shot lands on an outcome of probability zero.
Result<std::vector<std::uint64_t>> sv_assign_draws(const StateVector& state, std::span<const SvDraw> draws);

// One basis index per shot, in draw order; the state is only read.
Result<std::vector<std::uint64_t>> sv_sample(const StateVector& state, std::uint64_t shots,
                                             std::uint64_t seed);

// A Pauli string on n qubits as X^x_mask Z^z_mask with y_count factors of i (each Y is i X Z).
// Terms naming a qubit at or above n are left out.
struct PauliMasks {
    std::uint64_t x_mask = 0;
    std::uint64_t z_mask = 0;
    std::uint32_t y_count = 0;
};
PauliMasks pauli_masks(std::uint32_t n, std::span<const PauliTerm> terms);

// Re <psi|P|psi> of the Pauli string; no terms give the squared norm.
Result<double> sv_pauli_expectation(const StateVector& state, std::span<const PauliTerm> terms);

}  // namespace vop
