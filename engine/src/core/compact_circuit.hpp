// The compact circuit: the small circuit form of exact simulation and of the native toolchain.
// At most 255 qubits, ten gates, any number of controls on each gate, phases of 2π/2^k.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vop {

// P with param k is diag(1, e^{2πi/2^k}); every other gate ignores its param.
enum class CompactGate : std::uint8_t { I = 0, X = 1, Y = 2, Z = 3, H = 4, S = 5, Sdg = 6, T = 7, Tdg = 8, P = 9 };

// The largest k of a phase gate P(k).
inline constexpr std::uint16_t compact_max_phase_k = 32;

struct CompactOp {
    std::vector<std::uint8_t> controls;
    std::uint16_t param = 0;
    CompactGate gate = CompactGate::I;
    std::uint8_t target = 0;

    friend bool operator==(const CompactOp&, const CompactOp&) = default;
};

// `revised` selects the second revision of the rules: repeated controls and stray params are
// refused, and the exact arithmetic rounds its constants to nearest.
struct CompactCircuit {
    std::vector<CompactOp> ops;
    bool revised = false;
    std::uint8_t n_qubits = 0;

    friend bool operator==(const CompactCircuit&, const CompactCircuit&) = default;
};

struct CompactCircuitError {
    enum class Kind : std::uint8_t { Malformed = 0, Invalid = 1, Contract = 2, TooManyQubits = 3 };

    Kind kind = Kind::Invalid;
    std::string text;        // Malformed, Invalid, Contract
    std::uint8_t qubits = 0;  // TooManyQubits

    // "malformed VQC: ...", the text alone, "contract mismatch: ...", "too many qubits: 27".
    std::string display() const;

    friend bool operator==(const CompactCircuitError&, const CompactCircuitError&) = default;
};

// "I", "X", ..., "Sdg", "T", "Tdg", "P".
std::string_view fmt_circuit_gate(CompactGate gate);

// Nothing when the circuit is valid, else `Invalid` with the first fault found, in op order.
std::optional<CompactCircuitError> check_circuit(const CompactCircuit& circuit);

// The check of one op against a qubit count, as `check_circuit` makes it for each op.
std::optional<CompactCircuitError> check_compact_op(const CompactOp& op, std::uint8_t n_qubits, bool revised);

}  // namespace vop
