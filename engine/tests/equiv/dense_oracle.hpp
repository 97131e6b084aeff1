// The equivalence tests' oracle: the whole unitary of a gate list as a plain complex matrix
// (at most 10 qubits), each gate's matrix written out here from its textbook definition, and
// equality up to one global phase. Qubit 0 is the most significant bit of an index, as in the
// engine.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "compile/program_text.hpp"
#include "qasm/library.hpp"

namespace equiv_test {

using C = std::complex<double>;
using vop::qasm::GateKind;
using vop::qasm::Op;

inline std::vector<C> gate_matrix(const Op& op) {
    const double pi = std::numbers::pi;
    const C i(0, 1);
    const double a = op.params.empty() ? 0 : op.params[0];
    const double c = std::cos(a / 2), s = std::sin(a / 2);
    auto controlled = [](const std::vector<C>& u) {
        return std::vector<C>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, u[0], u[1], 0, 0, u[2], u[3]};
    };
    auto u3 = [&](double t, double p, double l) {
        return std::vector<C>{std::cos(t / 2), -std::exp(i * l) * std::sin(t / 2), std::exp(i * p) * std::sin(t / 2),
                              std::exp(i * (p + l)) * std::cos(t / 2)};
    };
    const double r = 1 / std::sqrt(2.0);
    switch (op.kind) {
        case GateKind::Id: return {1, 0, 0, 1};
        case GateKind::X: return {0, 1, 1, 0};
        case GateKind::Y: return {0, -i, i, 0};
        case GateKind::Z: return {1, 0, 0, -1};
        case GateKind::H: return {r, r, r, -r};
        case GateKind::S: return {1, 0, 0, i};
        case GateKind::Sdg: return {1, 0, 0, -i};
        case GateKind::T: return {1, 0, 0, std::exp(i * (pi / 4))};
        case GateKind::Tdg: return {1, 0, 0, std::exp(-i * (pi / 4))};
        case GateKind::Sx: return {C(0.5, 0.5), C(0.5, -0.5), C(0.5, -0.5), C(0.5, 0.5)};
        case GateKind::Sxdg: return {C(0.5, -0.5), C(0.5, 0.5), C(0.5, 0.5), C(0.5, -0.5)};
        case GateKind::Rx: return {c, -i * s, -i * s, c};
        case GateKind::Ry: return {c, -s, s, c};
        case GateKind::Rz: return {std::exp(-i * (a / 2)), 0, 0, std::exp(i * (a / 2))};
        case GateKind::P: return {1, 0, 0, std::exp(i * a)};
        case GateKind::U: return u3(op.params[0], op.params[1], op.params[2]);
        case GateKind::Cx: return controlled({0, 1, 1, 0});
        case GateKind::Cy: return controlled({0, -i, i, 0});
        case GateKind::Cz: return controlled({1, 0, 0, -1});
        case GateKind::Ch: return controlled({r, r, r, -r});
        case GateKind::Cp: return controlled({1, 0, 0, std::exp(i * a)});
        case GateKind::Crx: return controlled({c, -i * s, -i * s, c});
        case GateKind::Cry: return controlled({c, -s, s, c});
        case GateKind::Crz: return controlled({std::exp(-i * (a / 2)), 0, 0, std::exp(i * (a / 2))});
        case GateKind::Cu: {
            std::vector<C> u = u3(op.params[0], op.params[1], op.params[2]);
            for (C& e : u) e *= std::exp(i * op.params[3]);
            return controlled(u);
        }
        case GateKind::Swap: return {1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
        case GateKind::Iswap: return {1, 0, 0, 0, 0, 0, i, 0, 0, i, 0, 0, 0, 0, 0, 1};
        case GateKind::Rxx: return {c, 0, 0, -i * s, 0, c, -i * s, 0, 0, -i * s, c, 0, -i * s, 0, 0, c};
        case GateKind::Ryy: return {c, 0, 0, i * s, 0, c, -i * s, 0, 0, -i * s, c, 0, i * s, 0, 0, c};
        case GateKind::Rzz: {
            const C m = std::exp(-i * (a / 2)), p = std::exp(i * (a / 2));
            return {m, 0, 0, 0, 0, p, 0, 0, 0, 0, p, 0, 0, 0, 0, m};
        }
        case GateKind::Ccx:
        case GateKind::Ccz:
        case GateKind::Cswap: {
            std::vector<C> m(64, 0);
            for (int k = 0; k < 8; ++k) m[k * 8 + k] = 1;
            if (op.kind == GateKind::Ccx) {
                m[6 * 8 + 6] = m[7 * 8 + 7] = 0;
                m[6 * 8 + 7] = m[7 * 8 + 6] = 1;
            } else if (op.kind == GateKind::Ccz) {
                m[7 * 8 + 7] = -1;
            } else {
                m[5 * 8 + 5] = m[6 * 8 + 6] = 0;
                m[5 * 8 + 6] = m[6 * 8 + 5] = 1;
            }
            return m;
        }
    }
    throw std::logic_error("no such gate kind");
}

// The unitary of the list on n qubits, row-major, 2^n by 2^n.
inline std::vector<C> dense_unitary(std::span<const Op> ops, std::uint32_t n) {
    if (n > 10) throw std::logic_error("the oracle takes at most 10 qubits");
    const std::uint64_t dim = std::uint64_t{1} << n;
    std::vector<C> u(dim * dim, 0);
    for (std::uint64_t k = 0; k < dim; ++k) u[k * dim + k] = 1;
    for (const Op& op : ops) {
        const std::vector<C> g = gate_matrix(op);
        const std::size_t k = op.qubits.size();
        const std::uint64_t gdim = std::uint64_t{1} << k;
        std::vector<C> next(dim * dim, 0);
        for (std::uint64_t row = 0; row < dim; ++row) {
            // The gate's row index from the bits of this row on its qubits.
            std::uint64_t gr = 0;
            for (std::size_t t = 0; t < k; ++t) gr = (gr << 1) | ((row >> (n - 1 - op.qubits[t])) & 1);
            for (std::uint64_t gc = 0; gc < gdim; ++gc) {
                const C factor = g[gr * gdim + gc];
                if (factor == C(0)) continue;
                std::uint64_t src = row;
                for (std::size_t t = 0; t < k; ++t) {
                    const std::uint64_t bit = std::uint64_t{1} << (n - 1 - op.qubits[t]);
                    const bool on = (gc >> (k - 1 - t)) & 1;
                    src = on ? (src | bit) : (src & ~bit);
                }
                for (std::uint64_t col = 0; col < dim; ++col) next[row * dim + col] += factor * u[src * dim + col];
            }
        }
        u = std::move(next);
    }
    return u;
}

// The least operator-norm distance over global phases, min over φ of ‖A − e^(iφ)B‖, written
// plainly: W = B†A is unitary, so the distance at φ is the largest |λ − e^(iφ)| over its
// eigenvalues, least with φ in the middle of the shortest arc that holds their phases, 2·sin(w/4)
// for an arc w wide. The eigenvectors come from cyclic Jacobi rotations of the Hermitian
// H1 + 0.37·H2 (H1 = (W + W†)/2, H2 = (W − W†)/2i share W's eigenvectors), each phase from the
// two parts' Rayleigh quotients.
inline double least_distance_oracle(const std::vector<C>& a, const std::vector<C>& b, std::uint32_t n) {
    const std::size_t dim = std::size_t{1} << n;
    std::vector<C> w(dim * dim, 0);
    for (std::size_t r = 0; r < dim; ++r)
        for (std::size_t c = 0; c < dim; ++c)
            for (std::size_t k = 0; k < dim; ++k) w[r * dim + c] += std::conj(b[k * dim + r]) * a[k * dim + c];
    std::vector<C> h1(dim * dim), h2(dim * dim), m(dim * dim), v(dim * dim, 0);
    for (std::size_t r = 0; r < dim; ++r) {
        v[r * dim + r] = 1;
        for (std::size_t c = 0; c < dim; ++c) {
            h1[r * dim + c] = (w[r * dim + c] + std::conj(w[c * dim + r])) / 2.0;
            h2[r * dim + c] = (w[r * dim + c] - std::conj(w[c * dim + r])) / C(0, 2);
            m[r * dim + c] = h1[r * dim + c] + 0.37 * h2[r * dim + c];
        }
    }
    for (int sweep = 0; sweep < 60; ++sweep) {
        double off = 0;
        for (std::size_t p = 0; p < dim; ++p)
            for (std::size_t q = p + 1; q < dim; ++q) off += std::norm(m[p * dim + q]);
        if (off < 1e-40) break;
        for (std::size_t p = 0; p < dim; ++p) {
            for (std::size_t q = p + 1; q < dim; ++q) {
                const double size = std::abs(m[p * dim + q]);
                if (size < 1e-300) continue;
                // Column and row q turned by the entry's phase make it real, then a real rotation.
                const C turn = std::conj(m[p * dim + q]) / size;
                for (std::size_t k = 0; k < dim; ++k) {
                    m[k * dim + q] *= turn;
                    v[k * dim + q] *= turn;
                }
                for (std::size_t k = 0; k < dim; ++k) m[q * dim + k] *= std::conj(turn);
                const double app = m[p * dim + p].real(), aqq = m[q * dim + q].real(), apq = m[p * dim + q].real();
                const double tau = (aqq - app) / (2 * apq);
                const double t = tau >= 0 ? 1 / (tau + std::sqrt(1 + tau * tau)) : -1 / (-tau + std::sqrt(1 + tau * tau));
                const double cs = 1 / std::sqrt(1 + t * t), sn = t * cs;
                for (std::size_t k = 0; k < dim; ++k) {
                    const C kp = m[k * dim + p], kq = m[k * dim + q];
                    m[k * dim + p] = cs * kp - sn * kq;
                    m[k * dim + q] = sn * kp + cs * kq;
                    const C vp = v[k * dim + p], vq = v[k * dim + q];
                    v[k * dim + p] = cs * vp - sn * vq;
                    v[k * dim + q] = sn * vp + cs * vq;
                }
                for (std::size_t k = 0; k < dim; ++k) {
                    const C pk = m[p * dim + k], qk = m[q * dim + k];
                    m[p * dim + k] = cs * pk - sn * qk;
                    m[q * dim + k] = sn * pk + cs * qk;
                }
            }
        }
    }
    std::vector<double> phases;
    for (std::size_t col = 0; col < dim; ++col) {
        C re = 0, im = 0;
        for (std::size_t r = 0; r < dim; ++r)
            for (std::size_t c = 0; c < dim; ++c) {
                re += std::conj(v[r * dim + col]) * h1[r * dim + c] * v[c * dim + col];
                im += std::conj(v[r * dim + col]) * h2[r * dim + c] * v[c * dim + col];
            }
        phases.push_back(std::atan2(im.real(), re.real()));
    }
    std::sort(phases.begin(), phases.end());
    const double pi = std::numbers::pi;
    // The shortest arc: from the first phase to the last, unless a gap between two is wider
    // than the one round the back (taken apart, so that a narrow arc keeps its digits).
    double width = phases.back() - phases.front();
    for (std::size_t k = 1; k < phases.size(); ++k) width = std::min(width, 2 * pi - (phases[k] - phases[k - 1]));
    return 2 * std::sin(width / 4);
}

// Whether two unitaries agree up to one global phase within `tolerance` in every entry.
inline bool same_up_to_phase(const std::vector<C>& a, const std::vector<C>& b, double tolerance = 1e-7) {
    if (a.size() != b.size()) return false;
    std::size_t best = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (std::abs(a[k]) > std::abs(a[best])) best = k;
    }
    if (std::abs(b[best]) < 1e-12) return false;
    const C phase = a[best] / b[best];
    if (std::fabs(std::abs(phase) - 1) > tolerance) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (std::abs(a[k] - phase * b[k]) > tolerance) return false;
    }
    return true;
}

// The program a test text reads to; a text that does not read fails the test loudly.
inline vop::qasm::Program read(const std::string& text) {
    auto program = vop::program_from_qasm(text);
    if (!program) throw std::logic_error("test program does not read: " + program.error());
    return std::move(program).value();
}

// "OPENQASM 3.0; qubit[n] q;" followed by the body.
inline std::string on_qubits(std::uint32_t n, const std::string& body) {
    return "OPENQASM 3.0;\nqubit[" + std::to_string(n) + "] q;\n" + body;
}

}  // namespace equiv_test
