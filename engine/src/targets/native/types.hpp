// The native toolchain's vocabulary: exact angles as dyadic fractions of a turn, the operations
// routing moves about, the gates of a compiled program, the compiled program itself and the
// toolchain's one error type with its texts. No floating-point number enters any of them: a
// compiled program is exact.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/compact_circuit.hpp"
#include "core/result.hpp"
#include "targets/native_basis.hpp"

namespace vop::targets {

// m/2^k of a full turn. Normal form: m odd and below 2^k, or zero as (0, 0).
struct Dyadic {
    std::uint64_t m = 0;
    std::uint8_t k = 0;
    friend bool operator==(const Dyadic&, const Dyadic&) = default;
};

// m/2^k reduced modulo a turn and brought to normal form (k at most 63).
Dyadic dyadic(std::uint64_t m, std::uint8_t k);
Dyadic dyadic_add(Dyadic a, Dyadic b);
Dyadic dyadic_neg(Dyadic a);
inline bool dyadic_is_zero(Dyadic a) { return a.m == 0; }

// The angle in radians written with pi: "0", "pi", "pi/4", "3*pi/4", "-pi/4".
std::string dyadic_angle_text(std::uint64_t m, std::uint8_t k);
inline std::string dyadic_angle_text(Dyadic a) { return dyadic_angle_text(a.m, a.k); }

// An operation at routing level, on logical qubits before routing and places after it.
enum class NativeOpKind : std::uint8_t { rz = 0, sx = 1, x = 2, cz = 3, move = 4 };
struct NativeOp {
    NativeOpKind kind = NativeOpKind::rz;
    std::uint16_t a = 0;
    std::uint16_t b = 0;  // cz and move
    Dyadic angle;         // rz
    friend bool operator==(const NativeOp&, const NativeOp&) = default;
};

enum class NativeGateKind : std::uint8_t { Rz = 0, Sx = 1, X = 2, Prx = 3, Cz = 4, Gpi = 5, Gpi2 = 6, Zz = 7, Xx = 8, Move = 9 };

// "rz", "sx", "x", "prx", "cz", "gpi", "gpi2", "zz", "xx", "move".
const char* native_gate_name(NativeGateKind kind);
// Cz, Zz, Xx and Move act on two places (inline: placement scores asks it of every gate).
inline bool native_gate_is_pair(NativeGateKind kind) {
    return kind == NativeGateKind::Cz || kind == NativeGateKind::Zz || kind == NativeGateKind::Xx ||
           kind == NativeGateKind::Move;
}

// For Move, a is the qubit and b the resonator. `first` is the rotation of Rz, Prx, Zz and Xx
// and the phase of Gpi and Gpi2; `second` the phase of Prx.
struct NativeGate {
    NativeGateKind kind = NativeGateKind::Rz;
    std::uint16_t a = 0;
    std::uint16_t b = 0;
    Dyadic first;
    Dyadic second;
    friend bool operator==(const NativeGate&, const NativeGate&) = default;
};

// A z rotation still owed on a place at the end.
struct ResidualRotation {
    std::uint16_t place = 0;
    Dyadic angle;
    friend bool operator==(const ResidualRotation&, const ResidualRotation&) = default;
};

struct NativeCircuit {
    std::vector<std::uint16_t> layout;        // each logical qubit's place at the start
    std::vector<std::uint16_t> final_layout;  // and after the last gate
    std::vector<NativeGate> gates;
    std::vector<ResidualRotation> residual;   // ascending by place; empty in rzsxxcz
    std::uint64_t swaps = 0;                  // moves not counted
    NativeBasis basis = NativeBasis::rzsxxcz;
    std::uint8_t qubits = 0;
    friend bool operator==(const NativeCircuit&, const NativeCircuit&) = default;
};

// The failure of lowering a compact circuit; op is the index of the circuit's gate.
struct CircuitError {
    enum class Kind : std::uint8_t { Invalid = 0, TooManyControls = 1, TooFine = 2, Outcome = 3 };
    Kind kind = Kind::Invalid;
    CompactCircuitError invalid;  // Invalid
    std::uint64_t op = 0;         // TooManyControls, TooFine
    std::uint64_t controls = 0;   // TooManyControls
    std::string text;             // Outcome

    std::string display() const;
};

// The one error of the toolchain and of placement; gate counts the compiled program's gates
// from 0.
struct NativeCheckError {
    enum class Kind : std::uint8_t {
        Device = 0, Coupling = 1, TooFewQubits = 2, TooFine = 3, NotNative = 4, Angle = 5, Resonator = 6,
        TooWideToVerify = 7, Mismatch = 8
    };
    Kind kind = Kind::Device;
    CircuitError device;          // Device
    std::string text;             // Coupling; the why of Resonator
    std::uint64_t number = 0;     // need, gate or qubits
    std::uint64_t largest = 0;    // TooFewQubits
    std::int64_t fidelity = 0;    // Mismatch

    static NativeCheckError of_device(CircuitError e);
    static NativeCheckError coupling(std::string text);
    static NativeCheckError too_few_qubits(std::uint64_t need, std::uint64_t largest);
    static NativeCheckError too_fine();
    static NativeCheckError not_native(std::uint64_t gate);
    static NativeCheckError angle(std::uint64_t gate);
    static NativeCheckError resonator(std::uint64_t gate, std::string why);
    static NativeCheckError too_wide(std::uint64_t qubits);
    static NativeCheckError mismatch(std::int64_t fidelity);

    // The one text every caller reports.
    std::string display() const;
};

template <class T>
using NativeResult = ValueOr<T, NativeCheckError>;
using NativeStatus = ValueOr<void, NativeCheckError>;

// The finest turn a controlled phase is lowered to: 2π/2^32.
inline constexpr unsigned kFinestTurnBits = 32;
// The most controls lowered on one gate.
inline constexpr unsigned kMostControls = 8;
// The most places the check simulates.
inline constexpr unsigned kMostVerifiedPlaces = 26;

// A text in double quotes, its quotes, backslashes, line feeds, returns and tabs escaped.
std::string quoted_debug(const std::string& text);

// The debug form of a circuit check's error: its variant and detail, `Invalid("...")`.
std::string compact_error_debug(const CompactCircuitError& e);

}  // namespace vop::targets
