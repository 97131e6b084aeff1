// The standard gate library: the 33 gate kinds every part of the engine speaks, one gate step
// on resolved qubits (`Op`), the names under which programs write the kinds, and the dense
// unitaries through which the elaborator decides whether a program's own definition restates
// a library gate. All of it is pure; every sine and cosine comes from the engine's portable
// maths, of the angle reduced modulo 4π from 2^20 on (gate_angle_sincos), so matrices have the
// same bits on every computer and an angle of any size gives its gate.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "core/complex.hpp"

namespace vop::qasm {

// One byte each, in this fixed order: the first 16 act on one qubit, the next 14 on two, the
// last 3 on three. In every controlled kind the controls are the leading qubits and act on 1.
enum class GateKind : std::uint8_t {
    Id = 0,
    X = 1,
    Y = 2,
    Z = 3,
    H = 4,
    S = 5,
    Sdg = 6,
    T = 7,
    Tdg = 8,
    Sx = 9,
    Sxdg = 10,
    Rx = 11,
    Ry = 12,
    Rz = 13,
    P = 14,
    U = 15,
    Cx = 16,
    Cy = 17,
    Cz = 18,
    Ch = 19,
    Cp = 20,
    Crx = 21,
    Cry = 22,
    Crz = 23,
    Cu = 24,
    Swap = 25,
    Iswap = 26,
    Rxx = 27,
    Ryy = 28,
    Rzz = 29,
    Ccx = 30,
    Ccz = 31,
    Cswap = 32,
};

inline constexpr std::uint32_t gate_kind_count = 33;

// The kind of a code below `gate_kind_count`.
constexpr GateKind gate_kind_at(std::uint32_t code) { return static_cast<GateKind>(code); }
constexpr std::uint32_t gate_kind_code(GateKind kind) { return static_cast<std::uint32_t>(kind); }

// Qubits the kind acts on: 1, 2 or 3.
constexpr std::uint32_t gate_arity(GateKind kind) {
    const auto code = gate_kind_code(kind);
    return code < 16 ? 1u : (code < 30 ? 2u : 3u);
}

// Parameters an `Op` of the kind holds: U 3, Cu 4, the rotations and phases 1, the others 0.
std::uint32_t gate_param_count(GateKind kind);

// Whether the kind turns by one angle (the rotations and phases): its power and its inverse
// scale that angle.
inline bool gate_is_one_angle(GateKind kind) { return gate_param_count(kind) == 1; }

// The name messages and debug renderings show ("Id", "Cx", "Cswap").
std::string_view gate_kind_name(GateKind kind);

// The lower-case name under which the kind is written in OpenQASM ("id", "cx", "cswap").
std::string_view gate_kind_qasm_name(GateKind kind);

// A gate name as a program writes it, with the number of parameters that name takes (which
// can differ from the kind's own: `u2` takes 2, `cu3` takes 3).
struct GateName {
    GateKind kind = GateKind::Id;
    std::uint32_t params = 0;

    friend bool operator==(const GateName&, const GateName&) = default;
};

// The standard name table, exact and case-sensitive (`CX` and `U` are the only upper-case
// names); nothing for any other name. No allocation, no state.
std::optional<GateName> gate_kind_from_name(std::string_view name);

// One gate step on resolved qubits. `qubits` holds the kind's arity, or for a one-qubit kind
// held whole under controls, the controls (each acting on 1) followed by the target.
struct Op {
    GateKind kind = GateKind::Id;
    std::vector<std::uint32_t> qubits;
    std::vector<double> params;

    friend bool operator==(const Op&, const Op&) = default;
};

// A standard gate that takes no parameters, on its first gate_arity(kind) qubits: what a
// streamed reading hands on for a plain call, without an op and its list.
struct PlainGate {
    GateKind kind = GateKind::Id;
    std::array<std::uint32_t, 3> qubits{};
};

// A complex number as two doubles; products are always (ac - bd) + (ad + bc)i, written out.
using Complex = vop::Complex;

// A one-qubit matrix, row-major: m00, m01, m10, m11.
using Matrix2 = std::array<Complex, 4>;

// The matrix of a one-qubit kind (codes 0 to 15); `params` holds at least the kind's count.
Matrix2 library_gate_matrix(GateKind kind, std::span<const double> params);

// The dense 2^n x 2^n matrix of a gate or gate body, row-major. Position t of the qubit list
// it is built over is bit n-1-t of an index: the first listed qubit is the most significant.
struct DenseUnitary {
    std::vector<Complex> entries;
    std::uint64_t qubit_count = 0;
};

// The identity on n qubits.
DenseUnitary identity_unitary(std::uint64_t qubit_count);

// A condition on one position of a dense unitary: acts on the rows whose bit there equals
// `polarity`.
struct UnitaryControl {
    std::uint64_t position = 0;
    bool polarity = true;
};

// U := G * U, G the kind's gate on `positions` (in the kind's qubit order) acting only on the
// basis states that satisfy every extra control. Positions are distinct, inside the unitary,
// and none of them is also a control.
void apply_gate_to_unitary(DenseUnitary& unitary, GateKind kind, std::span<const double> params,
                           std::span<const std::uint64_t> positions,
                           std::span<const UnitaryControl> controls);

// U := D * U, D multiplying by e^{i angle} the basis states that satisfy every control (all of
// them when there is none).
void apply_phase_to_unitary(DenseUnitary& unitary, double angle,
                            std::span<const UnitaryControl> controls);

// One control of a gate-body step: the qubit and whether it acts on 1 (`ctrl`) or 0 (`negctrl`).
struct ControlPair {
    std::uint32_t qubit = 0;
    bool polarity = true;

    friend bool operator==(const ControlPair&, const ControlPair&) = default;
};

// e^{i angle} on the states where every control of the step holds.
struct GlobalPhase {
    double angle = 0.0;

    friend bool operator==(const GlobalPhase&, const GlobalPhase&) = default;
};

// A barrier inside a gate body; the identity.
struct BarrierStep {
    std::vector<std::uint32_t> qubits;

    friend bool operator==(const BarrierStep&, const BarrierStep&) = default;
};

// One derivative row per gate parameter: the partial derivatives with respect to each input
// the elaboration follows.
using DerivativeRows = std::vector<std::vector<double>>;

// One step of a gate body as the definition inliner holds it.
struct BodyStep {
    std::vector<ControlPair> controls;
    std::optional<DerivativeRows> rows;  // ignored by every matrix here
    std::variant<Op, GlobalPhase, BarrierStep> action;

    friend bool operator==(const BodyStep&, const BodyStep&) = default;
};

// The unitary G_last * ... * G_first of the steps over `qubits`; nothing when a step names a
// qubit (or a control) that the list does not hold.
std::optional<DenseUnitary> body_unitary(std::span<const BodyStep> steps,
                                         std::span<const std::uint32_t> qubits);

// Entry by entry within 1e-12; different qubit counts are never equal; NaN is never equal.
bool unitaries_equal(const DenseUnitary& a, const DenseUnitary& b);

// a = r * b entry by entry within 1e-12, r fixed by b's entry of largest magnitude (the later on
// ties); an all-zero b falls back to `unitaries_equal`.
bool unitaries_proportional(const DenseUnitary& a, const DenseUnitary& b);

}  // namespace vop::qasm
