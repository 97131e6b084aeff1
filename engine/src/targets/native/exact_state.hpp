// The bit-exact state of a circuit for the native check, amplitude for amplitude the state
// `exact_statevector` gives, reached with less work:
// - a qubit still on a basis value (|0>, or |1> after an X) takes no bit of the stored state,
//   since a pair of zero amplitudes stays zero under every gate; it gets one when a gate
//   could move it off that value;
// - the gates run block by block, each block of 2^14 amplitudes going through a run of gates
//   while it sits in cache, and from 2^18 stored amplitudes on the blocks are shared among
//   threads; a gate that needs a top bit as its target first exchanges that bit with a lower
//   one, which moves amplitudes without any arithmetic; a block of zeros is skipped, since it
//   stays zeros.
// Every pair of amplitudes goes through the same fixed-point steps as in `exact_statevector`,
// so the bits are the same whatever the thread count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

#include "core/compact_circuit.hpp"
#include "sim/exact/bitexact.hpp"

namespace vop::targets {

// Amplitude j of `amplitudes` is the full state's amplitude at the index whose qubit
// `qubit_at[b]` is bit b of j, every other qubit at its bit of `fixed_ones`.
struct SparseExactState {
    std::vector<ExactAmplitude> amplitudes;
    std::vector<std::uint8_t> qubit_at;
    std::uint64_t fixed_ones = 0;
    std::uint8_t n = 0;
};

// The circuit's faults and `TooManyQubits` as `exact_statevector` answers them. `threads` 0 or
// 1 runs on the calling thread alone; `local_bits` (at least 1) sizes the blocks.
std::variant<SparseExactState, CompactCircuitError> sparse_exact_state(const CompactCircuit& circuit,
                                                                       std::size_t threads,
                                                                       std::uint8_t local_bits = 14);

// The 2^n amplitudes in `exact_statevector`'s order.
ExactState full_exact_state(const SparseExactState& state);

// |<a|b>|^2 at scale 2^30, each product rounded half up at scale 2^30 before it is summed.
// The states must have the same n.
std::int64_t exact_fidelity(const SparseExactState& a, const SparseExactState& b, std::size_t threads);

// |<a|b>|^2 / (<a|a> <b|b>), every sum exact before the one division: no rounding of the terms,
// and each state's own norm divided out, so wide states compare as they are.
long double normalised_fidelity(const SparseExactState& a, const SparseExactState& b);

// How far below 1 the normalised fidelity of two n-qubit fixed-point states of one circuit may
// fall after `gates` gates between them, at 2^-30 a step; never below 2^-16.
long double fidelity_tolerance(unsigned qubits, std::uint64_t gates);

}  // namespace vop::targets
