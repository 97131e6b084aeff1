#include "synth/rz/synthesize.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

#include "core/angle_reduction.hpp"
#include "core/splitmix.hpp"
#include "forms/gate_matrices.hpp"
#include "synth/mat.hpp"
#include "synth/steps.hpp"

namespace vop::synth {
namespace {

using G = qasm::GateKind;
constexpr double synthesize_pi = 3.141592653589793;
constexpr double inf = std::numeric_limits<double>::infinity();

RzWord synthesized(double theta, double epsilon) {
    auto r = synthesize_rz(theta, epsilon);
    EXPECT_TRUE(r) << r.error();
    return r ? *r : RzWord{};
}

TEST(SynthesizeRz, RefusalsWithTheirMessages) {
    struct Case {
        double theta, epsilon;
        const char* message;
    };
    const Case cases[] = {
        {std::nan(""), 1e-3, "the angle NaN is not a number"},
        {inf, 1e-3, "the angle inf is not a number"},
        {-inf, 1e-3, "the angle -inf is not a number"},
        {std::nan(""), 2.0, "the angle NaN is not a number"},
        {0.3, 0.6, "ε = 6e-1: a rotation is approximated to an ε between 1e-15 and 0.5"},
        {0.3, 1e-16, "ε = 1e-16: a rotation is approximated to an ε between 1e-15 and 0.5"},
        {0.3, 0.0, "ε = 0e0: a rotation is approximated to an ε between 1e-15 and 0.5"},
        {0.3, std::nan(""), "ε = NaN: a rotation is approximated to an ε between 1e-15 and 0.5"},
        {0.0, 0.6, "ε = 6e-1: a rotation is approximated to an ε between 1e-15 and 0.5"},
    };
    for (const Case& c : cases) {
        auto r = synthesize_rz(c.theta, c.epsilon);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.message);
    }
    EXPECT_TRUE(synthesize_rz(0.3, 0.5));
    EXPECT_TRUE(synthesize_rz(0.0, 1e-15));
}

TEST(SynthesizeRz, MultiplesOfAQuarterTurn) {
    struct Case {
        double theta;
        GateWord word;
    };
    const Case cases[] = {
        {0.7853981633974483, {G::T}},    {-0.7853981633974483, {G::Tdg}}, {3 * synthesize_pi / 4, {G::S, G::T}},
        {synthesize_pi, {G::Z}},                    {5 * synthesize_pi / 4, {G::Z, G::T}},     {3 * synthesize_pi / 2, {G::Sdg}},
        {2 * synthesize_pi, {}},                    {9 * synthesize_pi / 4, {G::T}},           {synthesize_pi / 4 + 1e-12 * synthesize_pi / 4 * 0.5, {G::T}},
    };
    for (const Case& c : cases) {
        for (double epsilon : {0.5, 1e-15}) {
            // The word must lie within ε: 4e-13 off π/4 it does not at 1e-15 (below, it is searched).
            if (c.theta == synthesize_pi / 4 + 1e-12 * synthesize_pi / 4 * 0.5 && epsilon < 0.5) continue;
            const RzWord w = synthesized(c.theta, epsilon);
            EXPECT_EQ(w.word, c.word) << c.theta;
            EXPECT_TRUE(w.exact);
            EXPECT_EQ(w.k, 0u);
            EXPECT_EQ(w.candidates, 0u);
            EXPECT_EQ(w.tried, 0u);
            EXPECT_EQ(w.epsilon, epsilon);
            EXPECT_EQ(w.t_count, word_t_count(c.word));
        }
    }
    const RzWord zero = synthesized(0.0, 1e-10);
    EXPECT_TRUE(zero.word.empty());
    EXPECT_EQ(zero.t_count, 0u);
    EXPECT_NEAR(zero.distance, std::ldexp(1.0, -136), 1e-55);
    EXPECT_GT(zero.distance, 0.0);
    // Just past the tolerance the search takes over.
    EXPECT_FALSE(synthesized(synthesize_pi / 4 + 2e-12 * synthesize_pi / 4, 1e-3).exact);
}

// The word's distance to rz(θ) recomputed apart from the fixed-point bound: the word multiplied
// out in exact ring arithmetic, its entries (a + b√2 over √2^(k+1), exact integers a and b) then
// taken to long doubles, θ reduced exactly modulo 4π, and the operator norm of t·rz(θ)†W − I,
// t aligning the trace, from its 2×2 Gram matrix.
double ring_distance(const GateWord& word, double theta) {
    using C = std::complex<long double>;
    const RingMatrix m = word_matrix_exact(word);
    const long double root2 = std::sqrt(2.0L);
    const long double scale = std::pow(root2, -static_cast<long double>(m.k + 1));
    auto big = [](const BigInt& x) { return std::stold(to_decimal(x)); };
    auto entry = [&](const ZOmega& u) {
        const long double re = big(sub(u.c1, u.c3)) + big(u.c0) * root2;
        const long double im = big(add(u.c1, u.c3)) + big(u.c2) * root2;
        return C(re * scale, im * scale);
    };
    const long double r = reduce_gate_angle(theta);
    const C z(std::cos(r / 2), std::sin(r / 2));  // rz(θ)† = diag(e^{iθ/2}, e^{−iθ/2})
    C w[4] = {z * entry(m.entries[0]), z * entry(m.entries[1]), std::conj(z) * entry(m.entries[2]),
              std::conj(z) * entry(m.entries[3])};
    const C trace = w[0] + w[3];
    const C t = std::abs(trace) > 0 ? std::conj(trace) / std::abs(trace) : C(1.0L);
    for (C& e : w) e *= t;
    w[0] -= 1.0L;
    w[3] -= 1.0L;
    const long double a = std::norm(w[0]) + std::norm(w[2]), d = std::norm(w[1]) + std::norm(w[3]);
    const C b = std::conj(w[0]) * w[1] + std::conj(w[2]) * w[3];
    return static_cast<double>(std::sqrt((a + d) / 2 + std::sqrt((a - d) * (a - d) / 4 + std::norm(b))));
}

// A far angle is reduced exactly before the multiple-of-π/4 test: its double quotient says nothing
// of the gate, so none of these is "exact", and every answer lies within ε.
TEST(SynthesizeRz, FarAnglesAreReducedFirst) {
    struct Case {
        double theta, epsilon;
    };
    for (const Case c : {Case{1e16, 1e-9}, Case{1e20, 1e-6}, Case{1e100, 1e-3}, Case{1e300, 1e-3}, Case{1e308, 1e-3},
                         Case{1e20, 1e-15}}) {
        SCOPED_TRACE(std::to_string(c.theta) + " " + std::to_string(c.epsilon));
        const RzWord w = synthesized(c.theta, c.epsilon);
        EXPECT_FALSE(w.exact);
        EXPECT_LE(w.distance, c.epsilon);
        EXPECT_EQ(rz_word_distance(w.word, c.theta), w.distance);
        EXPECT_LE(ring_distance(w.word, c.theta), c.epsilon);
    }
}

// Within the multiple-of-π/4 tolerance but farther than ε from the exact word, or just outside
// it: searched, within ε, however near the grid (the grid problems there outgrow their limit,
// and two rotations either side of θ are searched instead).
TEST(SynthesizeRz, NearMultiplesOutsideEpsilonAreSearched) {
    struct Case {
        double theta, epsilon;
    };
    const Case cases[] = {
        {synthesize_pi / 4 + 1e-13, 1e-15}, {synthesize_pi / 4 - 3e-13, 1e-15}, {synthesize_pi / 4 + 1e-13, 1e-14}, {1e-13, 1e-15},
        {-1e-13, 1e-15},         {synthesize_pi + 4e-13, 1e-15},     {synthesize_pi / 4 + 1e-12 * synthesize_pi / 4 * 0.5, 1e-15},
        // Just off the tolerance, where the direct search meets a grid problem past its limit.
        {synthesize_pi / 4 + 1.95e-12, 1e-15},
        // Near many quarter turns, where θ + π/8 in plain doubles loses more than ε.
        {785.3981633974484, 1e-14}, {7854.767032137882, 1e-13}, {-785.3981633974484, 1e-15},
        {7854.767032137882, 1e-15}, {1e6 * synthesize_pi / 4 + 3e-11, 1e-15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.theta) + " " + std::to_string(c.epsilon));
        const RzWord w = synthesized(c.theta, c.epsilon);
        EXPECT_FALSE(w.exact);
        EXPECT_LE(w.distance, c.epsilon);
        EXPECT_EQ(w.t_count, word_t_count(w.word));
        EXPECT_EQ(rz_word_distance(w.word, c.theta), w.distance);
        EXPECT_LE(ring_distance(w.word, c.theta), c.epsilon);
    }
    // Where the exact word is within ε it stays the answer.
    const RzWord t = synthesized(synthesize_pi / 4 + 1e-13, 1e-13);
    EXPECT_TRUE(t.exact);
    EXPECT_EQ(t.word, GateWord{G::T});
    EXPECT_LE(ring_distance(t.word, synthesize_pi / 4 + 1e-13), 1e-13);
}

TEST(RzWordDistance, BoundsFromAbove) {
    EXPECT_GT(rz_word_distance({}, 3.141592653589793), std::sqrt(2.0));
    EXPECT_LT(rz_word_distance({}, 3.141592653589793), std::sqrt(2.0) + 1e-14);
    const double t = rz_word_distance({G::T}, 0.7853981633974483);
    EXPECT_NEAR(t, 1.53e-17, 0.01e-17);
}

GateWord word_of(const char* codes) {
    GateWord out;
    for (const char* c = codes; *c != 0; ++c) out.push_back(static_cast<G>(*c - '0'));
    return out;
}

// Words found by the search, with their distances to rz(θ) from python3-mpmath at 400 bits: the
// bound is never below and at most a few parts in 10^15 above.
TEST(RzWordDistance, NeverBelowTheTrueDistance) {
    struct Case {
        double theta;
        const char* word;
        double truth;
    };
    const Case cases[] = {
        {3.559811364734998,
         "4374747457474747474574574747457457457474747457474574574574574574574574574745747474745747457457457474"
         "574574574747457457457474747457474574574574574574745747474",
         9.5605228253714069739e-7},
        {4.7934068341896818,
         "1747457474745745747457474747457457474747474747474574747474574574574574574574747474574745747474574574"
         "574745745747457474574745747457457457474",
         9.9281379229204395683e-7},
        {4.6858849795955768,
         "4517457474574574747457457457457457474574574574747474574747474745747457457474745747474574745745745745"
         "7457457457474574574745747457457474574745747474574745747474745747474574747474574747474747474745745747"
         "47457474574745747457457457474574747457474574574574745",
         4.0927385947345650558e-11},
        {1.7939039708751943,
         "4674745745745747457474745747474574574747457457457474747457457457474747474574574574574574574574574574"
         "5747457457474745747474745747457474745745747457457474745747474574574747474574574745747457457474745747"
         "474574747457474574747474574747457457474747457457474",
         9.4719634264296949537e-11},
    };
    for (const Case& c : cases) {
        const double d = rz_word_distance(word_of(c.word), c.theta);
        EXPECT_GE(d, c.truth);
        EXPECT_LE(d, c.truth * (1 + 2e-15));
    }
}

TEST(ExponentLimit, FromTheBiasedExponent) {
    EXPECT_EQ(exponent_limit(0.5), 44u);
    EXPECT_EQ(exponent_limit(0.1), 50u);
    EXPECT_EQ(exponent_limit(0.001), 62u);
    EXPECT_EQ(exponent_limit(1e-6), 82u);
    EXPECT_EQ(exponent_limit(1e-10), 110u);
    EXPECT_EQ(exponent_limit(1e-15), 142u);
}

qasm::DenseUnitary word_unitary(const GateWord& word) {
    std::vector<qasm::Op> ops;
    for (G g : word) ops.push_back({g, {0}, {}});
    return *circuit_unitary(1, ops);
}

qasm::DenseUnitary rz_unitary(double theta) { return *circuit_unitary(1, std::vector<qasm::Op>{qasm::Op{G::Rz, {0}, {theta}}}); }

// Seeded angles: every searched answer is within ε, its figures agree with its word, and the
// fixed-point distance agrees with the dense distance of the word's 2×2 product.
TEST(SynthesizeRz, SeededAnglesWithinEpsilon) {
    for (double epsilon : {1e-3, 1e-6, 1e-10}) {
        std::uint64_t state = 1;
        const std::uint32_t k_max = exponent_limit(epsilon);
        for (int i = 0; i < 100; ++i) {
            const double theta = 2 * synthesize_pi * (static_cast<double>(splitmix64_next(state) >> 11) * 0x1p-53);
            SCOPED_TRACE(std::to_string(epsilon) + " " + std::to_string(theta));
            const RzWord w = synthesized(theta, epsilon);
            if (w.exact) continue;
            EXPECT_LE(w.distance, epsilon);
            EXPECT_EQ(w.t_count, word_t_count(w.word));
            EXPECT_LE(w.k, k_max);
            EXPECT_LE(w.tried, w.candidates);
            EXPECT_LE(w.tried, 128u * (w.k + 1));
            EXPECT_EQ(rz_word_distance(w.word, theta), w.distance);
            const double dense = distance_up_to_phase(word_unitary(w.word), rz_unitary(theta));
            EXPECT_NEAR(w.distance, dense, 1e-12);
        }
    }
}

}  // namespace
}  // namespace vop::synth
