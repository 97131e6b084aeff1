// Dense unitaries of small gate lists, for checking the program forms against each other.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "forms/gate_matrices.hpp"
#include "forms/primitive_ops.hpp"
#include "core/compact_circuit.hpp"
#include "sim/statevector/state.hpp"
#include "sim/statevector/apply.hpp"

namespace vop::qasm::forms_test {

using Dense = std::vector<SvComplex>;

// The unitary of the operations on n qubits, row-major, built column by column on the state
// vector (qubit 0 the most significant bit of an index).
inline Dense unitary_of_sv_ops(std::span<const SvOp> ops, std::uint32_t n) {
    const std::uint64_t dim = std::uint64_t{1} << n;
    Dense u(dim * dim);
    for (std::uint64_t w = 0; w < dim; ++w) {
        auto state = state_vector_new(n);
        EXPECT_TRUE(state.ok());
        if (!state) return u;
        state->re[0] = 0;
        state->re[w] = 1;
        for (const SvOp& op : ops) {
            EXPECT_FALSE(sv_check_op(n, op, 0).has_value());
            EXPECT_TRUE(sv_apply_op(*state, op).ok());
        }
        for (std::uint64_t r = 0; r < dim; ++r) u[r * dim + w] = SvComplex{state->re[r], state->im[r]};
    }
    return u;
}

inline Dense unitary_of_ops(std::span<const Op> ops, std::uint32_t n) {
    std::vector<SvOp> sv;
    for (const Op& op : ops) {
        auto m = gate_dense_matrix(op);
        EXPECT_TRUE(m.ok()) << (m.ok() ? "" : m.error());
        if (m) sv.push_back(std::move(*m));
    }
    return unitary_of_sv_ops(sv, n);
}

// a = e^{i phi} b entry by entry within `tolerance`, phi fixed at b's largest entry.
inline bool equal_up_to_phase(const Dense& a, const Dense& b, double tolerance = 1e-9) {
    if (a.size() != b.size()) return false;
    std::size_t at = 0;
    double best = -1;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double m = b[i].re * b[i].re + b[i].im * b[i].im;
        if (m > best + 1e-12) best = m, at = i;
    }
    if (best <= 0) return false;
    // r = a[at] / b[at]
    const SvComplex x = a[at], y = b[at];
    const SvComplex r{(x.re * y.re + x.im * y.im) / best, (x.im * y.re - x.re * y.im) / best};
    if (std::fabs(std::hypot(r.re, r.im) - 1) > tolerance) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const SvComplex rb{r.re * b[i].re - r.im * b[i].im, r.re * b[i].im + r.im * b[i].re};
        if (std::fabs(a[i].re - rb.re) > tolerance || std::fabs(a[i].im - rb.im) > tolerance) return false;
    }
    return true;
}

// e^{i phi} * b.
inline Dense times_phase(const Dense& b, double phi) {
    const double c = std::cos(phi), s = std::sin(phi);
    Dense out(b.size());
    for (std::size_t i = 0; i < b.size(); ++i) out[i] = SvComplex{c * b[i].re - s * b[i].im, c * b[i].im + s * b[i].re};
    return out;
}

inline bool equal_exactly_within(const Dense& a, const Dense& b, double tolerance = 1e-9) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::fabs(a[i].re - b[i].re) > tolerance || std::fabs(a[i].im - b[i].im) > tolerance) return false;
    }
    return true;
}

// A compact op as the gate it stands for: X .. Tdg share their codes with the gate kinds, P(k)
// is P(2π/2^k); controls make it a gate held whole.
inline Op compact_as_op(const CompactOp& op) {
    Op out;
    out.kind = op.gate == CompactGate::P ? GateKind::P : gate_kind_at(static_cast<std::uint32_t>(op.gate));
    if (op.gate == CompactGate::P) out.params = {6.283185307179586 / static_cast<double>(std::uint64_t{1} << op.param)};
    out.qubits.assign(op.controls.begin(), op.controls.end());
    out.qubits.push_back(op.target);
    return out;
}

inline Dense unitary_of_compact(const CompactCircuit& circuit) {
    std::vector<Op> ops;
    for (const CompactOp& op : circuit.ops) ops.push_back(compact_as_op(op));
    return unitary_of_ops(ops, circuit.n_qubits);
}

// One propagation op as a dense operation on its own qubits; a rotation by a about the string P
// is cos(a/2) I - i sin(a/2) P, the string's first qubit the most significant bit.
inline SvOp propagation_sv_op(const PropagationOp& op) {
    static constexpr GateKind clifford[] = {GateKind::H,  GateKind::S, GateKind::Sdg, GateKind::Sx,
                                            GateKind::Sxdg, GateKind::X, GateKind::Y,  GateKind::Z,
                                            GateKind::Cx, GateKind::Cz, GateKind::Swap};
    const auto tag = static_cast<std::uint8_t>(op.tag);
    if (tag < 11) {
        Op gate{clifford[tag], {op.a}, {}};
        if (tag >= 8) gate.qubits.push_back(op.b);
        return *gate_dense_matrix(gate);
    }
    static constexpr GateKind letters[] = {GateKind::X, GateKind::Y, GateKind::Z};
    std::vector<SvComplex> p{SvComplex{1, 0}};
    std::uint64_t dim = 1;
    SvOp out;
    for (const PropagationTerm& t : op.pauli) {
        const Matrix2 m = one_qubit_matrix(letters[t.letter], {});
        std::vector<SvComplex> next(dim * dim * 4);
        for (std::uint64_t r = 0; r < 2 * dim; ++r) {
            for (std::uint64_t c = 0; c < 2 * dim; ++c) {
                const SvComplex a = p[(r >> 1) * dim + (c >> 1)];
                const SvComplex b = m[(r & 1) * 2 + (c & 1)];
                next[r * 2 * dim + c] = SvComplex{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
            }
        }
        p = std::move(next);
        dim *= 2;
        out.qubits.push_back(t.qubit);
    }
    const double c = std::cos(op.angle / 2), s = std::sin(op.angle / 2);
    out.matrix.resize(p.size());
    for (std::uint64_t i = 0; i < p.size(); ++i) {
        const double id = (i / dim == i % dim) ? 1.0 : 0.0;
        out.matrix[i] = SvComplex{c * id + s * p[i].im, -s * p[i].re};
    }
    return out;
}

// The product of propagation operations, the first applied first.
inline Dense unitary_of_propagation(std::span<const PropagationOp> ops, std::uint32_t n) {
    std::vector<SvOp> sv;
    for (const PropagationOp& op : ops) sv.push_back(propagation_sv_op(op));
    return unitary_of_sv_ops(sv, n);
}

}  // namespace vop::qasm::forms_test
