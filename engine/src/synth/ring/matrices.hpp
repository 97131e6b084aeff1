// Exact 2×2 matrices over one shared power of √2, always in lowest terms once reduced:
// `RingMatrix` (ZOmega numerators; the operator of a Clifford+T gate or word) and
// `GridOperator` (ZRoot2 numerators; the grid operators of the rotation search). Equal reduced
// matrices are equal operators, and a reduced RingMatrix's exponent is the operator's least
// denominator exponent.
//
// A `GateWord` is a one-qubit Clifford+T word, codes 0 to 8 (id x y z h s sdg t tdg) in the
// order of application: the word g1 … gn has the operator Gn·…·G1.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "qasm/library.hpp"
#include "synth/ring/number_rings.hpp"

namespace vop::synth {

using GateWord = std::vector<qasm::GateKind>;

// The number of t and tdg codes.
std::uint64_t word_t_count(const GateWord& word);

// (1/√2)^k · [[m00, m01], [m10, m11]].
struct RingMatrix {
    std::array<ZOmega, 4> entries;
    std::int32_t k = 0;
};

// (1/√2)^k · [[g00, g01], [g10, g11]].
struct GridOperator {
    std::array<ZRoot2, 4> entries;
    std::int32_t k = 0;

    friend bool operator==(const GridOperator&, const GridOperator&) = default;
};

RingMatrix ring_identity();
// The matrix of a code 0 to 8. Any other kind is a broken precondition of the caller: throws
// std::logic_error "{Name} is not a gate of a Clifford+T word".
RingMatrix ring_gate_matrix(qasm::GateKind kind);
// A·B in lowest terms.
RingMatrix ring_mul(const RingMatrix& a, const RingMatrix& b);
// A·B with exponent A.k + B.k, not reduced.
RingMatrix ring_mul_unreduced(const RingMatrix& a, const RingMatrix& b);
// ring_mul(ring_gate_matrix(kind), m), worked on the rows: a unit times a row, a row exchange,
// or the Hadamard's sum and difference.
RingMatrix ring_gate_times(qasm::GateKind kind, const RingMatrix& m);
// x·ω^j for j in 0..7.
ZOmega zomega_times_omega_pow(const ZOmega& x, std::uint32_t j);
RingMatrix ring_adjoint(const RingMatrix& a);
RingMatrix ring_reduce(const RingMatrix& a);
bool ring_eq(const RingMatrix& a, const RingMatrix& b);
// Every entry times ω^j; not reduced.
RingMatrix ring_times_omega_pow(const RingMatrix& a, std::uint32_t j);

GridOperator grid_op_from_ints(std::int64_t g00, std::int64_t g01, std::int64_t g10, std::int64_t g11,
                               std::int32_t k);
GridOperator grid_op_reduce(const GridOperator& g);
GridOperator grid_op_mul(const GridOperator& g, const GridOperator& h);
// G•: every entry √2-conjugated, and negated when k is odd.
GridOperator grid_op_bullet(const GridOperator& g);
// The four entries as fixed-point values, g00, g01, g10, g11.
std::array<BigInt, 4> grid_op_to_fixed(const GridOperator& g);

// The shears [[1, −2n], [0, 1]], [[1, 0], [−2n, 1]], [[1, √2·n], [0, 1]], [[1, 0], [√2·n, 1]].
GridOperator grid_op_a_pow(const BigInt& n);
GridOperator grid_op_at_pow(const BigInt& n);
GridOperator grid_op_b_pow(const BigInt& n);
GridOperator grid_op_bt_pow(const BigInt& n);
using ShearFamily = GridOperator (*)(const BigInt&);

}  // namespace vop::synth
