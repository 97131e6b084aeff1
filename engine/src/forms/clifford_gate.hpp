// One Clifford operation as the Clifford lists write it and the stabiliser tableau applies it.
#pragma once

#include <cstdint>

namespace vop::qasm {

// Codes 0 to 11 are the Clifford set; 12 and 13 occur only in Clifford+T lists.
enum class CliffordOp : std::uint32_t {
    H = 0,
    S = 1,
    Sdg = 2,
    X = 3,
    Y = 4,
    Z = 5,
    Sx = 6,
    Sxdg = 7,
    Cx = 8,  // control, target
    Cy = 9,  // control, target
    Cz = 10,
    Swap = 11,
    T = 12,
    Tdg = 13,
};

// One operation; `second` carries meaning only for the two-qubit codes.
struct CliffordGate {
    CliffordOp op = CliffordOp::H;
    std::uint32_t qubit = 0;
    std::uint32_t second = 0;

    friend bool operator==(const CliffordGate&, const CliffordGate&) = default;
};

// Qubits the operation acts on: 2 for cx, cy, cz and swap, else 1.
std::uint32_t clifford_op_arity(CliffordOp op);

}  // namespace vop::qasm
