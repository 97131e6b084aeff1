/*
 * Builds a step's dense matrix from 2x2 library matrices and a few two-qubit forms written out by
 * hand. gate_dense_matrix first separates gates held whole, which have more qubits than their kind
 * takes, from ordinary ones, which go through a switch on the kind. Controlled forms from both
 * paths meet in controlled_matrix, which places a small matrix in the last block of an identity.
 * Rxx and Ryy share one formula. Nothing is kept between calls.
 */
#include "forms/gate_matrices.hpp"

#include <stdexcept>
#include <string>

#include "core/amplitudes.hpp"
#include "core/angle_reduction.hpp"

namespace vop::qasm {

namespace {

constexpr const char* not_one_qubit = "internal error: entered unreachable code: not a one-qubit gate";

// e^{ix}, the lower-right entry of P(x).
SvComplex phase_factor(double x) {
    const double angle[] = {x};
    return library_gate_matrix(GateKind::P, angle)[3];
}

// (sin(theta/2), cos(theta/2)), read off Ry(theta).
struct HalfAngle {
    double sn = 0.0;
    double cs = 0.0;
};

// Row-major, Ry is (cos, -sin; sin, cos), so entry 2 is the sine and entry 0 the cosine. Going
// through the library matrix keeps these values equal to those of a plain Ry.
HalfAngle half_angle(double theta) {
    const double angle[] = {theta};
    const Matrix2 ry = library_gate_matrix(GateKind::Ry, angle);
    return HalfAngle{ry[2].re, ry[0].re};
}

Matrix2 scaled(const Matrix2& m, SvComplex factor) {
    Matrix2 out{};
    for (std::size_t i = 0; i < m.size(); ++i) {
        const double a = m[i].re;
        const double b = m[i].im;
        out[i] = SvComplex{a * factor.re - b * factor.im, b * factor.re + a * factor.im};
    }
    return out;
}

std::vector<SvComplex> swap_matrix() {
    std::vector<SvComplex> m(16);
    // Indices are 2 * first qubit + second qubit, so entries (1,2) and (2,1) exchange 01 and 10.
    m[0 * 4 + 0] = {1, 0};
    m[1 * 4 + 2] = {1, 0};
    m[2 * 4 + 1] = {1, 0};
    m[3 * 4 + 3] = {1, 0};
    return m;
}

std::vector<SvComplex> iswap_matrix() {
    std::vector<SvComplex> m(16);
    m[0 * 4 + 0] = {1, 0};
    m[1 * 4 + 2] = {0, 1};
    m[2 * 4 + 1] = {0, 1};
    m[3 * 4 + 3] = {1, 0};
    return m;
}

std::vector<SvComplex> rzz_matrix(double theta) {
    // Equal bits (00 and 11) take e^{-i theta/2}, unequal bits (01 and 10) take e^{+i theta/2}.
    // The pair is read sine first.
    const auto [sn_minus, cs_minus] = gate_angle_sincos(-0.5 * theta);
    const auto [sn_plus, cs_plus] = gate_angle_sincos(theta * 0.5);
    std::vector<SvComplex> m(16);
    m[0 * 4 + 0] = {cs_minus, sn_minus};
    m[1 * 4 + 1] = {cs_plus, sn_plus};
    m[2 * 4 + 2] = {cs_plus, sn_plus};
    m[3 * 4 + 3] = {cs_minus, sn_minus};
    return m;
}

// `params` must be laid out as the one-qubit kind reads them, because they are handed on
// unchanged.
std::vector<SvComplex> controlled_one(GateKind kind, std::span<const double> params, std::uint32_t controls) {
    const Matrix2 m = one_qubit_matrix(kind, params);
    return controlled_matrix(m, controls);
}

std::vector<SvComplex> fixed_kind_matrix(const Op& op) {
    const std::span<const double> params = op.params;
    switch (op.kind) {
        case GateKind::Cx: return controlled_one(GateKind::X, params, 1);
        case GateKind::Cy: return controlled_one(GateKind::Y, params, 1);
        case GateKind::Cz: return controlled_one(GateKind::Z, params, 1);
        case GateKind::Ch: return controlled_one(GateKind::H, params, 1);
        case GateKind::Cp: return controlled_one(GateKind::P, params, 1);
        case GateKind::Crx: return controlled_one(GateKind::Rx, params, 1);
        case GateKind::Cry: return controlled_one(GateKind::Ry, params, 1);
        case GateKind::Crz: return controlled_one(GateKind::Rz, params, 1);
        case GateKind::Cu: {
            // gamma has to multiply U before the control is added. It then acts only where the
            // control is 1, which makes it a relative phase; scaling the finished 4x4 matrix would
            // give just a global one. U reads the first three parameters.
            const SvComplex gamma = phase_factor(params[3]);
            return controlled_matrix(scaled(one_qubit_matrix(GateKind::U, params), gamma), 1);
        }
        case GateKind::Swap: return swap_matrix();
        case GateKind::Iswap: return iswap_matrix();
        case GateKind::Rxx: return pauli_pair_rotation(one_qubit_matrix(GateKind::X, {}), params[0]);
        case GateKind::Ryy: return pauli_pair_rotation(one_qubit_matrix(GateKind::Y, {}), params[0]);
        case GateKind::Rzz: return rzz_matrix(params[0]);
        case GateKind::Ccx: return controlled_one(GateKind::X, params, 2);
        case GateKind::Ccz: return controlled_one(GateKind::Z, params, 2);
        // The 4x4 swap fills the last half of an 8x8 identity, where the first qubit is 1.
        case GateKind::Cswap: return controlled_matrix(swap_matrix(), 1);
        default: {
            // Kinds not listed above must be one-qubit kinds; one_qubit_matrix throws for anything
            // else.
            const Matrix2 m = one_qubit_matrix(op.kind, params);
            return std::vector<SvComplex>(m.begin(), m.end());
        }
    }
}

}  // namespace

Matrix2 one_qubit_matrix(GateKind kind, std::span<const double> params) {
    if (gate_arity(kind) != 1) throw std::logic_error(not_one_qubit);
    if (params.size() < gate_param_count(kind)) throw std::out_of_range("internal error: index out of range");
    return library_gate_matrix(kind, params);
}

std::vector<SvComplex> controlled_matrix(std::span<const SvComplex> matrix, std::uint32_t controls) {
    // Finds the side d of the square matrix by integer steps: 4 entries give 2 and 16 give 4.
    std::uint64_t d = 0;
    while ((d + 1) * (d + 1) <= matrix.size()) ++d;
    const std::uint64_t dim = d << controls;
    // The last d indices are those with every control bit 1, as controls are the most significant
    // bits. X under 2 controls has d = 2, dim = 8 and offset = 6, so it exchanges indices 6 and 7.
    const std::uint64_t offset = dim - d;
    std::vector<SvComplex> out(dim * dim);
    for (std::uint64_t i = 0; i < offset; ++i) out[i * dim + i] = SvComplex{1, 0};
    for (std::uint64_t r = 0; r < d; ++r) {
        for (std::uint64_t c = 0; c < d; ++c) out[(offset + r) * dim + offset + c] = matrix[r * d + c];
    }
    return out;
}

std::vector<SvComplex> pauli_pair_rotation(const Matrix2& p, double theta) {
    // Expands the exponential as cos(theta/2) I - i sin(theta/2) P(x)P, which holds only when
    // P(x)P squares to the identity, as it does for X and Y.
    const HalfAngle half = half_angle(theta);
    std::vector<SvComplex> out(16);
    for (std::size_t r = 0; r < 4; ++r) {
        for (std::size_t c = 0; c < 4; ++c) {
            // The high bit of r and c picks the entry of the first factor, the low bit that of the
            // second.
            const SvComplex x = p[(r >> 1) * 2 + (c >> 1)];
            const SvComplex y = p[(r & 1) * 2 + (c & 1)];
            // Multiplying x*y by -i turns its imaginary part into the real part and its negated
            // real part into the imaginary one. For X at r = 0, c = 3, x = y = 1 gives -i
            // sin(theta/2).
            double re = half.sn * (x.im * y.re + x.re * y.im);
            if (r == c) re += half.cs;
            const double im = -(x.re * y.re - x.im * y.im) * half.sn;
            out[r * 4 + c] = SvComplex{re, im};
        }
    }
    return out;
}

Result<SvOp> gate_dense_matrix(const Op& op) {
    // Checked up front because fixed_kind_matrix indexes the parameters without a check.
    if (op.params.size() < gate_param_count(op.kind)) throw std::out_of_range("internal error: index out of range");
    const std::uint32_t arity = gate_arity(op.kind);
    SvOp out;
    if (op.qubits.size() > arity) {
        if (arity != 1) throw std::logic_error(not_one_qubit);
        const std::uint64_t controls = op.qubits.size() - arity;
        // Tested before any allocation, since each further control multiplies the entries by four.
        // X on 3 qubits has 2 controls and gives an 8x8 matrix; 13 controls are refused.
        if (controls > max_dense_controls) {
            return fail(std::to_string(controls) + " controls: a whole gate's dense matrix has 4^" +
                        std::to_string(controls + 1) +
                        " entries; run it through Program::sv_ops, or write it in standard gates (Program::lowered)");
        }
        out.matrix = controlled_one(op.kind, op.params, static_cast<std::uint32_t>(controls));
    } else {
        out.matrix = fixed_kind_matrix(op);
    }
    out.qubits = op.qubits;
    return out;
}

}  // namespace vop::qasm
