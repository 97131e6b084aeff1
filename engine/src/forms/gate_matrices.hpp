// The dense matrix of one gate step, for every simulator that works with dense unitaries. All
// sines and cosines come from the portable maths (of angles reduced modulo 4π from 2^20 on), so
// every matrix has the same bits everywhere.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "qasm/library.hpp"
#include "core/result.hpp"
#include "core/amplitudes.hpp"

namespace vop::qasm {

// Most controls a whole gate may carry here: its matrix then has 4^13 entries.
inline constexpr std::uint32_t max_dense_controls = 12;

// The gate's qubits (copied in order) and its 2^k x 2^k matrix, row-major, the first qubit the
// most significant bit of an index. Fails, with nothing built, for a whole gate under more than
// `max_dense_controls` controls.
Result<SvOp> gate_dense_matrix(const Op& op);

// The 2x2 matrix of a one-qubit kind (codes 0 to 15). Throws std::logic_error for any other
// kind and std::out_of_range when `params` is shorter than the kind reads: neither comes out
// of an elaborated program.
Matrix2 one_qubit_matrix(GateKind kind, std::span<const double> params);

// The d x d `matrix` (d^2 entries) under `controls` controls: dimension d * 2^controls, the
// identity except for `matrix` in the last d rows and columns.
std::vector<SvComplex> controlled_matrix(std::span<const SvComplex> matrix, std::uint32_t controls);

// exp(-i theta/2 P (x) P) as 16 entries, row-major.
std::vector<SvComplex> pauli_pair_rotation(const Matrix2& p, double theta);

}  // namespace vop::qasm
