// The bit-exact state vector: amplitudes as pairs of 64-bit integers at scale 2^-30, the ten
// gates of the compact circuit with any number of controls, one fixed rounding rule, the
// state's digest and shots drawn from it. The same circuit gives the same bits everywhere.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "digest.hpp"
#include "result.hpp"

namespace vop {

// 0 I, 1 X, 2 Y, 3 Z, 4 H, 5 S, 6 Sdg, 7 T, 8 Tdg, 9 P (diag(1, e^{2 pi i / 2^param})).
enum class CompactGate : std::uint8_t { I = 0, X = 1, Y = 2, Z = 3, H = 4, S = 5, Sdg = 6, T = 7, Tdg = 8, P = 9 };

// "I", "X", ..., "Tdg", "P".
std::string fmt_circuit_gate(CompactGate gate);

struct CompactOp {
    std::vector<std::uint8_t> controls;
    std::uint16_t param = 0;
    CompactGate gate = CompactGate::I;
    std::uint8_t target = 0;

    friend bool operator==(const CompactOp&, const CompactOp&) = default;
};

// `revised` refuses repeated controls and stray parameters and takes the round-to-nearest
// constants; every circuit written from a program sets it.
struct CompactCircuit {
    std::vector<CompactOp> ops;
    bool revised = true;
    std::uint8_t n_qubits = 0;
};

// Nothing when valid, else the first fault's text ("target 3 ≥ n_qubits 3").
Status check_circuit(const CompactCircuit& circuit);

struct ExactAmplitude {
    std::int64_t re = 0;
    std::int64_t im = 0;

    friend bool operator==(const ExactAmplitude&, const ExactAmplitude&) = default;
};

// Qubit q is bit q of an amplitude index (the opposite of `StateVector`).
struct ExactState {
    std::vector<ExactAmplitude> amplitudes;
    std::uint8_t n = 0;
};

inline constexpr std::uint32_t exact_max_qubits = 26;

// The circuit run from |0...0>: "invalid circuit: " and the check's text, or "too many qubits: "
// and n from 27 qubits on.
Result<ExactState> exact_statevector(const CompactCircuit& circuit);

void exact_apply_gate(std::span<ExactAmplitude> amplitudes, std::uint8_t n, const CompactOp& op, bool revised);

// re then im of each amplitude, 8 bytes little-endian each.
std::vector<std::uint8_t> amplitude_bytes(std::span<const ExactAmplitude> amplitudes);

// BLAKE3 over the tag "vop:quantum-statevector" and 0x01, n, the scale 30 (32-bit LE), the bytes.
Digest32 statevector_digest(const ExactState& state);

// One count per amplitude index: draw j takes the (j+1)-th SplitMix64 output of the seed modulo
// the total weight and lands on the first index whose running sum exceeds it.
std::vector<std::uint64_t> exact_sample(std::span<const ExactAmplitude> amplitudes, std::uint64_t seed,
                                        std::uint64_t shots);

}  // namespace vop
