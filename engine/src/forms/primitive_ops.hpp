// Standard gates written in the vocabulary of the sparse Pauli propagation: a few Clifford
// gates and rotations exp(-i a/2 P) about Pauli strings. Global phase is dropped throughout.
#pragma once

#include <cstdint>
#include <vector>

#include "qasm/library.hpp"

namespace vop::qasm {

// Tags 0 to 11; the owner of a list may keep further kinds after 11.
enum class PropagationTag : std::uint8_t {
    H = 0,
    S = 1,
    Sdg = 2,
    Sx = 3,
    Sxdg = 4,
    X = 5,
    Y = 6,
    Z = 7,
    Cx = 8,  // control, target
    Cz = 9,
    Swap = 10,
    Rotation = 11,
};

// One factor of a rotation's Pauli string: letter 0 X, 1 Y, 2 Z.
struct PropagationTerm {
    std::uint32_t qubit = 0;
    std::uint8_t letter = 0;

    friend bool operator==(const PropagationTerm&, const PropagationTerm&) = default;
};

// A Clifford gate on `a` (and `b`), or the rotation by `angle` about `pauli`.
struct PropagationOp {
    PropagationTag tag = PropagationTag::H;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    double angle = 0.0;
    std::vector<PropagationTerm> pauli;

    friend bool operator==(const PropagationOp&, const PropagationOp&) = default;
};

// Appends the operations of one standard gate (no whole gate under controls: the program is
// lowered first). Extra parameters are ignored.
void push_gate_ops(std::vector<PropagationOp>& out, const Op& op);

}  // namespace vop::qasm
