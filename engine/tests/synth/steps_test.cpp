/*
 * Checks how rotations by multiples of π/4 become exact gate words, how a word multiplies out to a
 * matrix, how a one-qubit unitary splits into Euler angles, and how much angle the exact words
 * leave out. Any other angle must come through as a single rz with its parameter untouched.
 * Matrices that may differ by a global phase are compared through a trace that ignores it.
 */
#include "synth/steps.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/angle_reduction.hpp"
#include "core/portable_math.hpp"
#include "core/splitmix.hpp"
#include "forms/gate_matrices.hpp"

namespace vop::synth {
namespace {

using G = qasm::GateKind;
using qasm::Complex;
using qasm::Op;

constexpr double steps_pi = 3.141592653589793;

std::vector<G> steps_kinds(const std::vector<Op>& steps) {
    std::vector<G> out;
    for (const Op& op : steps) out.push_back(op.kind);
    return out;
}

TEST(RzSteps, MultiplesOfAQuarterTurnAreExactWords) {
    struct Case {
        double theta;
        std::vector<G> word;
    };
    // Words follow the number of quarter turns of π/4 modulo 8: 9π/4 counts 9, which is 1, hence
    // T; 3π/2 counts 6, hence Sdg; −π/4 counts 7, hence Tdg. At the negative end of saturation,
    // −2^63 has low bits 0 and gives the empty word.
    const Case cases[] = {
        {0.0, {}},
        {steps_pi / 4, {G::T}},
        {steps_pi / 2, {G::S}},
        {3 * steps_pi / 4, {G::S, G::T}},
        {steps_pi, {G::Z}},
        {5 * steps_pi / 4, {G::Z, G::T}},
        {3 * steps_pi / 2, {G::Sdg}},
        {-steps_pi / 4, {G::Tdg}},
        {2 * steps_pi, {}},
        {9 * steps_pi / 4, {G::T}},
        {steps_pi / 4 + 1e-13, {G::T}},
        // Saturated: a huge multiple takes the low bits of 2^63 − 1.
        {1e300, {G::Tdg}},
        {-1e300, {}},
    };
    for (const Case& c : cases) {
        const auto steps = rz_steps(c.theta, 3);
        EXPECT_EQ(steps_kinds(steps), c.word) << c.theta;
        for (const Op& op : steps) {
            EXPECT_EQ(op.qubits, std::vector<std::uint32_t>{3});
            EXPECT_TRUE(op.params.empty());
        }
    }
    // 1e-9 off π/4 is too far for the exact word, while the 1e-13 in the table above is not. NaN
    // and infinity are passed on as an rz, not refused here.
    for (double theta : {steps_pi / 4 + 1e-9, 0.3, std::nan(""), std::numeric_limits<double>::infinity()}) {
        const auto steps = rz_steps(theta, 1);
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(steps[0].kind, G::Rz);
        EXPECT_EQ(steps[0].qubits, std::vector<std::uint32_t>{1});
        ASSERT_EQ(steps[0].params.size(), 1u);
        // NaN is unequal to itself, so it needs its own test.
        EXPECT_TRUE(std::isnan(theta) ? std::isnan(steps[0].params[0]) : steps[0].params[0] == theta);
    }
    EXPECT_EQ(steps_kinds(rz_exact_word(3, 0)), (std::vector<G>{G::S, G::T}));
}

TEST(WordMatrixExact, MultipliesInOrderOfApplication) {
    EXPECT_TRUE(ring_eq(word_matrix_exact({}), ring_identity()));
    const RingMatrix th = word_matrix_exact({G::H, G::T});
    // The word lists gates in the order they act, so H then T is the product T·H, the later gate
    // on the left.
    EXPECT_TRUE(ring_eq(th, ring_mul(ring_gate_matrix(G::T), ring_gate_matrix(G::H))));
    EXPECT_TRUE(ring_eq(word_matrix_exact({G::H, G::H, G::Id}), ring_identity()));
}

qasm::Matrix2 u_matrix(double theta, double phi, double lambda) {
    return qasm::one_qubit_matrix(G::U, std::vector<double>{theta, phi, lambda});
}

// |tr(A†B)| = 2 exactly when A and B agree up to a global phase.
double phase_blind_gap(const qasm::Matrix2& a, const qasm::Matrix2& b) {
    double re = 0, im = 0;
    for (int i = 0; i < 4; ++i) {
        re += a[i].re * b[i].re + a[i].im * b[i].im;
        im += a[i].re * b[i].im - a[i].im * b[i].re;
    }
    return 2.0 - std::sqrt(re * re + im * im);
}

TEST(EulerAngles, EdgeCasesAndRandomUnitaries) {
    const qasm::Matrix2 identity{Complex{1, 0}, Complex{0, 0}, Complex{0, 0}, Complex{1, 0}};
    const EulerAngles id = euler_angles(identity);
    EXPECT_EQ(id.phase, 0.0);
    EXPECT_EQ(id.alpha, 0.0);
    EXPECT_EQ(id.theta, 0.0);
    EXPECT_EQ(id.gamma, 0.0);
    // With θ = 0 only the sum of alpha and gamma is determined. The test fixes the even split: λ =
    // 0.3 must give 0.15 and 0.15.
    for (double lambda : {0.3, -2.0, 3.0, 6.2}) {
        const auto [s, c] = portable_sincos(lambda / 2);
        const qasm::Matrix2 rz{Complex{c, -s}, Complex{0, 0}, Complex{0, 0}, Complex{c, s}};
        const EulerAngles e = euler_angles(rz);
        EXPECT_NEAR(e.phase, 0.0, 1e-15);
        EXPECT_EQ(e.theta, 0.0);
        EXPECT_NEAR(e.alpha, lambda / 2, 1e-15);
        EXPECT_NEAR(e.gamma, lambda / 2, 1e-15);
    }
    const double s = std::sqrt(0.5);
    const EulerAngles h = euler_angles({Complex{s, 0}, Complex{s, 0}, Complex{s, 0}, Complex{-s, 0}});
    EXPECT_NEAR(h.theta, steps_pi / 2, 1e-15);

    std::uint64_t state = 12;
    // The top 53 bits scaled by 2^-53 give a double in [0, 1).
    auto uniform = [&] { return static_cast<double>(splitmix64_next(state) >> 11) * 0x1p-53; };
    for (int i = 0; i < 200; ++i) {
        const qasm::Matrix2 m = u_matrix(uniform() * steps_pi, (uniform() - 0.5) * 4 * steps_pi, (uniform() - 0.5) * 4 * steps_pi);
        const EulerAngles e = euler_angles(m);
        EXPECT_GE(e.theta, 0.0);
        EXPECT_LE(e.theta, steps_pi);
        // The rebuilt matrix leaves e.phase out, so only a comparison blind to the phase can match
        // it with m.
        EXPECT_NEAR(phase_blind_gap(u_matrix(e.theta, e.alpha, e.gamma), m), 0.0, 1e-13);
    }
}

}  // namespace
// What writing rz(θ) as an exact word leaves out, against 2·sin(|δ|/4) (|δ|/2 bounds it).
TEST(RzRoundingDistance, FromTheAngleLeftOut) {
    EXPECT_EQ(rz_rounding_distance(0.3), 0.0);  // kept as an rz
    EXPECT_EQ(rz_rounding_distance(steps_pi / 4), 0.0);
    EXPECT_EQ(rz_rounding_distance(3 * steps_pi / 4), 0.0);
    EXPECT_EQ(rz_rounding_distance(-steps_pi / 2), 0.0);
    EXPECT_EQ(rz_rounding_distance(2 * steps_pi), 0.0);
    for (const double delta : {1e-13, -3e-13, 7e-13}) {
        for (const double base : {0.0, steps_pi / 4, steps_pi, -5 * steps_pi / 4, 8 * steps_pi}) {
            const double theta = base + delta;
            // Uses theta − base, not delta, because the sum was rounded: doubles near 8π are about
            // 3.6e-15 apart, which matters against a delta of 1e-13.
            const double truth = 2 * std::sin(std::fabs(theta - base) / 4);
            // Both sides know π and the base only to the rounding of doubles.
            EXPECT_GE(rz_rounding_distance(theta), truth - 1e-15) << theta;
            // Together with the lower bound this also shows that the angle was turned into a word:
            // kept as an rz its distance would be 0, while a delta of 7e-13 demands about 3.5e-13.
            EXPECT_LE(rz_rounding_distance(theta), truth * (1 + 1e-3) + 1e-15) << theta;
        }
    }
    EXPECT_TRUE(std::isnan(quarter_turn_rounding(std::nan(""), 0)));
    // A far angle is reduced exactly: its double quotient is whole, yet the word it counts is far
    // from the gate, and the distance says so.
    const double far = 1e16;
    // 1e16 divided by π/4 is about 1.27e16, above 2^53, where every double is a whole number.
    // Wholeness alone therefore says nothing about the angle.
    EXPECT_TRUE(quarter_turns(far).whole);
    const double reduced = reduce_gate_angle(far);
    // Folds the difference between the reduced angle and the counted word into [−π, π]; half its
    // size is the expected distance.
    const double left = std::remainder(reduced - static_cast<double>(quarter_turns(far).low_bits(3)) * steps_pi / 4, 2 * steps_pi);
    EXPECT_NEAR(rz_rounding_distance(far), std::fabs(left) / 2, 1e-12);
    EXPECT_GT(rz_rounding_distance(far), 0.01);
}

}  // namespace vop::synth
