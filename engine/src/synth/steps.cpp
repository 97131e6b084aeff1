/*
 * Turns rotation angles and one-qubit matrices into gates. quarter_turns decides whether an angle
 * counts as a multiple of π/4; rz_steps and rz_rounding_distance both go by that answer, so the
 * reported error belongs to the steps actually emitted. Words are multiplied out exactly in the
 * ring, while euler_angles works in doubles through the portable trigonometric routines.
 */
#include "synth/steps.hpp"

#include <cmath>

#include "core/angle_reduction.hpp"
#include "core/portable_math.hpp"
#include "core/saturating.hpp"

namespace vop::synth {

using qasm::Complex;
using qasm::GateKind;
using qasm::Op;

// Each word adds up quarter turns: T is 1, S is 2, Z is 4, and Sdg and Tdg are −2 and −1, that is
// 6 and 7 modulo 8. So k = 5 is Z then T, and no word holds more than one T.
GateWord rz_exact_code_word(std::uint32_t k) {
    switch (k % 8) {
        case 1: return {GateKind::T};
        case 2: return {GateKind::S};
        case 3: return {GateKind::S, GateKind::T};
        case 4: return {GateKind::Z};
        case 5: return {GateKind::Z, GateKind::T};
        case 6: return {GateKind::Sdg};
        case 7: return {GateKind::Tdg};
        default: return {};
    }
}

std::vector<Op> rz_exact_word(std::uint32_t k, std::uint32_t q) {
    std::vector<Op> out;
    for (GateKind g : rz_exact_code_word(k)) out.push_back(Op{g, {q}, {}});
    return out;
}

// The tolerance applies to the quotient, not the angle: θ = 2.3562 gives about 3.000007, so the
// count is 3 but not whole. For NaN or infinity the difference is NaN, the comparison fails, and
// whole is false.
qasm::AngleCount quarter_turns(double theta) {
    const double x = theta / qasm::quarter_pi;
    const double r = std::round(x);
    return qasm::AngleCount{std::fabs(x - r) <= 1e-12, saturating_i64(r)};
}

double quarter_turn_rounding(double theta, std::int64_t k) {
    if (!std::isfinite(theta)) return std::nan("");
    // The angle written as the double of its quarter turns leaves nothing out.
    if (std::fabs(theta) < angle_reduction_floor && theta == static_cast<double>(k) * qasm::quarter_pi) return 0.0;
    // Taking the low three bits of the unsigned value maps negative counts correctly: −1 becomes
    // 7.
    const auto eighths = static_cast<double>(static_cast<std::uint64_t>(k) & 7);
    // rz(θ + 2π) is −rz(θ): only δ modulo 2π changes the gate beyond a phase.
    const double delta = std::remainder(reduce_gate_angle(theta) - eighths * qasm::quarter_pi, qasm::two_pi);
    // 2·sin(|δ|/4), the distance itself, is at most |δ|/2.
    return std::fabs(delta) / 2;
}

// At the tolerance's edge of 1e-12 quarter turns, the angle is off by about 7.9e-13 and the
// distance by about 3.9e-13.
double rz_rounding_distance(double theta) {
    const qasm::AngleCount count = quarter_turns(theta);
    return count.whole ? quarter_turn_rounding(theta, count.count) : 0.0;
}

std::vector<Op> rz_steps(double theta, std::uint32_t q) {
    const qasm::AngleCount count = quarter_turns(theta);
    if (count.whole) return rz_exact_word(count.low_bits(3), q);
    return {Op{GateKind::Rz, {q}, {theta}}};
}

// Each gate is multiplied on from the left, so the first gate of the word acts first.
RingMatrix word_matrix_exact(const GateWord& word) {
    RingMatrix m = ring_identity();
    for (GateKind g : word) m = ring_gate_times(g, m);
    return m;
}

namespace {

double modulus(Complex z) { return std::sqrt(z.re * z.re + z.im * z.im); }
double arg(Complex z) { return portable_atan2(z.im, z.re); }

}  // namespace

// Divides out half the determinant's phase to get determinant 1, then reads the angles off the
// lower row: the entries are e^(i(α−γ)/2)·sin(θ/2) and e^(i(α+γ)/2)·cos(θ/2). For X the
// determinant is −1, so phase = π/2, the scaled entry w10 is −i, and the result is θ = π, α =
// −π/2, γ = π/2.
EulerAngles euler_angles(const qasm::Matrix2& m) {
    const Complex det{(m[0].re * m[3].re - m[0].im * m[3].im) - (m[1].re * m[2].re - m[1].im * m[2].im),
                      (m[0].re * m[3].im + m[0].im * m[3].re) - (m[1].re * m[2].im + m[1].im * m[2].re)};
    EulerAngles out;
    out.phase = portable_atan2(det.im, det.re) / 2;
    // Named, not a structured binding: clang 14 (the fuzz build) does not let a lambda capture one.
    const std::pair<double, double> sin_cos = portable_sincos(-out.phase);
    const double s = sin_cos.first;
    const double c = sin_cos.second;
    auto scaled = [&](Complex z) { return Complex{c * z.re - s * z.im, c * z.im + s * z.re}; };
    const Complex w10 = scaled(m[2]);
    const Complex w11 = scaled(m[3]);
    const double a = modulus(w10);
    const double b = modulus(w11);
    // v is α + γ and w is α − γ.
    double v = 0.0, w = 0.0;
    // When an entry vanishes its argument is only noise, and just one of v and w is determined;
    // the other is set to 0. A diagonal matrix thus gets α = γ, an antidiagonal one α = −γ.
    if (a <= 1e-14) {
        v = 2 * arg(w11);
    } else {
        v = b <= 1e-14 ? 0.0 : 2 * arg(w11);
        w = 2 * arg(w10);
    }
    // Both moduli are non-negative, which keeps θ within [0, π].
    out.theta = 2 * portable_atan2(a, b);
    out.alpha = (v + w) / 2;
    out.gamma = (v - w) / 2;
    return out;
}

}  // namespace vop::synth
