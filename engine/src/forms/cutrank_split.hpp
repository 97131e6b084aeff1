// Circuits reshaped for simulators that need a special form: a Clifford circuit followed by one
// layer of one-qubit gates (cut-rank simulation), gates on at most two qubits (the three-qubit
// kinds in parts), and the work of a program on a matrix product state.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "forms/clifford_gate.hpp"
#include "qasm/elab/program.hpp"
#include "qasm/library.hpp"
#include "core/amplitudes.hpp"

namespace vop::qasm {

// The Clifford circuit, then `layer[q]` on each qubit q (the identity where none), and the
// global phase the Clifford rewriting dropped (modulus 1): the program's unitary is
// phase * layer * clifford.
struct CutrankSplit {
    std::vector<CliffordGate> clifford;
    std::vector<Matrix2> layer;
    Complex phase{1.0, 0.0};
};

// Fails with a message when a gate on several qubits follows a non-Clifford gate on one of
// them, when a gate on several qubits is not Clifford, or when lowering whole gates is refused.
Result<CutrankSplit> cutrank_split(const Program& program);

// phi with (the op's dense matrix) = phi * (the product of the Clifford operations written for
// it), read at the first entry of largest magnitude over all columns; 1 when nothing is found.
// The operations act on the op's own qubits.
Complex clifford_phase(const Op& op, std::span<const CliffordGate> gates);

// g * m.
Matrix2 matmul_2x2(const Matrix2& g, const Matrix2& m);

// Ccx on (control, control, target) as 15 gates on one or two qubits, in application order:
// each a kind and positions among the three qubits.
struct ToffoliPart {
    GateKind kind = GateKind::Id;
    std::uint8_t positions[2] = {0, 0};  // one position for a one-qubit kind
};
std::span<const ToffoliPart> toffoli_parts();

// Appends the dense operations of each op, Ccx, Ccz and Cswap in parts of one or two qubits;
// every other op whole, with all its qubits. Fails only for a whole gate whose dense matrix is
// refused (more than 12 controls).
Status two_qubit_dense_ops(std::span<const Op> ops, std::vector<SvOp>& out);

// Appends the dense matrix of one gate.
Status push_dense_op(GateKind kind, std::span<const std::uint32_t> qubits, std::span<const double> params,
                     std::vector<SvOp>& out);

// The work of the program's gates and `shots` samples on a matrix product state of bond
// dimension `chi` (held to 1 .. 256 by the caller), saturating at 2^64 - 1.
std::uint64_t mps_work_estimate(const Program& program, std::uint64_t shots, std::uint64_t chi);

}  // namespace vop::qasm
