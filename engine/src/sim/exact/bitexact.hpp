// The bit-exact state vector: a compact circuit run on fixed-point integer amplitudes at scale
// 2^-30, so that the same circuit gives the same bits on every computer; its bytes, its digest
// and shots drawn from it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "receipt/digest.hpp"
#include "core/compact_circuit.hpp"

namespace vop {

// 1.0 at the fixed-point scale.
inline constexpr std::int64_t exact_one = std::int64_t{1} << 30;

// The most qubits an exact state holds: 2^26 amplitudes of 16 bytes, 1 GiB.
inline constexpr std::uint8_t exact_max_qubits = 26;

// (re, im), each read as the integer divided by 2^30.
struct ExactAmplitude {
    std::int64_t re = 0;
    std::int64_t im = 0;

    friend bool operator==(const ExactAmplitude&, const ExactAmplitude&) = default;
};

// Amplitude index i holds the basis state whose qubit q is bit q of i: qubit 0 is the least
// significant bit, the opposite of the floating-point `StateVector`.
struct ExactState {
    std::vector<ExactAmplitude> amplitudes;
    std::uint8_t n = 0;
};

// Checks the circuit, then runs it from |0...0>. `TooManyQubits` from 27 qubits on, before any
// memory is taken.
std::variant<ExactState, CompactCircuitError> exact_statevector(const CompactCircuit& circuit);

// Applies one op in place. The op must fit n qubits and `amplitudes` hold 2^n entries; an op
// or a list that does not is refused with `Invalid` and nothing changes.
std::optional<CompactCircuitError> exact_apply_gate(std::span<ExactAmplitude> amplitudes, std::uint8_t n,
                                                    const CompactOp& op, bool revised);

// Real then imaginary part of each amplitude in index order, 8-byte little-endian two's
// complement each.
std::vector<std::uint8_t> amplitude_bytes(std::span<const ExactAmplitude> amplitudes);

// BLAKE3 of "vop:quantum-statevector", 0x01, n, the scale exponent 30 as u32 little-endian and
// the amplitude bytes.
Digest32 statevector_digest(const ExactState& state);

// One count per amplitude index: `shots` draws of SplitMix64 from `seed`, each landing on the
// first index whose cumulative squared magnitude exceeds the draw modulo the total. A state of
// zero total (or of a total of 2^127 or more) gives zero counts.
std::vector<std::uint64_t> exact_sample(std::span<const ExactAmplitude> amplitudes, std::uint64_t seed,
                                        std::uint64_t shots);

}  // namespace vop
