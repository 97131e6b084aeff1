/*
 * Pins how circuits turn into dense matrices and how far apart two such matrices are once a global
 * phase is ignored. Matrices are row-major, with qubit 0 as the highest bit of the index.
 * distance_up_to_phase is held to closed-form values, and least_distance_up_to_phase to the best
 * phase that can be chosen, which the tests work out on their own from known eigenphases. A gate
 * too wide for a dense matrix comes back as an error value, while broken preconditions throw
 * std::logic_error.
 */
#include "synth/mat.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/portable_math.hpp"

namespace vop::synth {
namespace {

using G = qasm::GateKind;
using qasm::Complex;
using qasm::DenseUnitary;
using qasm::Op;

DenseUnitary unitary(std::uint32_t n, const std::vector<Op>& ops) {
    auto u = circuit_unitary(n, ops);
    EXPECT_TRUE(u) << u.error();
    return *u;
}

// Row r, column c of a matrix with 2^n columns: on two qubits, (3, 0) is entry 3 · 4 + 0 = 12.
// Column c holds the image of basis state c.
Complex at(const DenseUnitary& u, std::uint64_t r, std::uint64_t c) {
    return u.entries[r * (std::uint64_t{1} << u.qubit_count) + c];
}

DenseUnitary one_qubit(Complex a, Complex b, Complex c, Complex d) { return DenseUnitary{{a, b, c, d}, 1}; }

TEST(CircuitUnitary, EmptyListsAndQubitOrder) {
    const DenseUnitary id3 = unitary(3, {});
    for (std::uint64_t r = 0; r < 8; ++r) {
        for (std::uint64_t c = 0; c < 8; ++c) EXPECT_EQ(at(id3, r, c), (Complex{r == c ? 1.0 : 0.0, 0.0}));
    }
    const DenseUnitary scalar = unitary(0, {});
    ASSERT_EQ(scalar.entries.size(), 1u);
    EXPECT_EQ(scalar.entries[0], (Complex{1, 0}));

    // H on qubit 0 sends |00⟩ to an even mix of |00⟩ and |10⟩, and Cx turns |10⟩ into |11⟩, so
    // column 0 holds √½ in rows 0 and 3.
    const DenseUnitary bell = unitary(2, {Op{G::H, {0}, {}}, Op{G::Cx, {0, 1}, {}}});
    const double s = std::sqrt(0.5);
    EXPECT_NEAR(at(bell, 0, 0).re, s, 1e-16);
    EXPECT_NEAR(at(bell, 3, 0).re, s, 1e-16);
    EXPECT_EQ(at(bell, 1, 0), (Complex{0, 0}));
    EXPECT_EQ(at(bell, 2, 0), (Complex{0, 0}));

    // x on qubit 1, the low bit: rows 0 and 1, 2 and 3 exchanged.
    const DenseUnitary x1 = unitary(2, {Op{G::X, {1}, {}}});
    for (std::uint64_t c = 0; c < 4; ++c) EXPECT_EQ(at(x1, c ^ 1, c), (Complex{1, 0}));
    // cx with control 1 and target 0: |01⟩ ↔ |11⟩.
    const DenseUnitary cx10 = unitary(2, {Op{G::Cx, {1, 0}, {}}});
    EXPECT_EQ(at(cx10, 3, 1), (Complex{1, 0}));
    EXPECT_EQ(at(cx10, 1, 3), (Complex{1, 0}));
    EXPECT_EQ(at(cx10, 2, 2), (Complex{1, 0}));
    EXPECT_EQ(at(cx10, 0, 0), (Complex{1, 0}));
}

// Fourteen qubits on an X mean thirteen controls and one target. The width decides the message,
// although the gate also names qubits outside the two-qubit circuit.
TEST(CircuitUnitary, RefusesAGateTooWideForADenseMatrix) {
    std::vector<std::uint32_t> qubits;
    for (std::uint32_t q = 0; q < 14; ++q) qubits.push_back(q);
    auto u = circuit_unitary(2, {Op{G::X, qubits, {}}});
    ASSERT_FALSE(u);
    EXPECT_EQ(u.error(),
              "13 controls: a whole gate's dense matrix has 4^14 entries; run it through Program::sv_ops, or write it "
              "in standard gates (Program::lowered)");
}

// First a target index past the last qubit, then two targets with a 4-entry matrix where two
// qubits need 4 · 4 = 16.
TEST(ApplyGateDense, BrokenPreconditionsThrow) {
    DenseUnitary u = qasm::identity_unitary(2);
    const std::vector<Complex> x{{0, 0}, {1, 0}, {1, 0}, {0, 0}};
    const std::vector<std::uint32_t> outside{2};
    EXPECT_THROW(apply_gate_dense(u, outside, x), std::logic_error);
    const std::vector<std::uint32_t> two{0, 1};
    EXPECT_THROW(apply_gate_dense(u, two, x), std::logic_error);
}

// The expected values follow from aligning with the phase of the trace of B†A. For S the trace 1 +
// i has phase π/4, both eigenphases 0 and π/2 are π/4 away, and the distance is 2·sin(π/8) = √(2 −
// √2) ≈ 0.7654; T gives 2·sin(π/16) the same way. X and Z have trace zero, which leaves no phase
// to align, and their eigenvalue −1 is 2 away from 1.
TEST(DistanceUpToPhase, TheListedDistances) {
    const DenseUnitary id = one_qubit({1, 0}, {0, 0}, {0, 0}, {1, 0});
    const DenseUnitary x = one_qubit({0, 0}, {1, 0}, {1, 0}, {0, 0});
    const DenseUnitary z = one_qubit({1, 0}, {0, 0}, {0, 0}, {-1, 0});
    const DenseUnitary s = one_qubit({1, 0}, {0, 0}, {0, 0}, {0, 1});
    const double r = std::sqrt(0.5);
    const DenseUnitary t = one_qubit({1, 0}, {0, 0}, {0, 0}, {r, r});
    EXPECT_NEAR(distance_up_to_phase(x, id), 2.0, 1e-15);
    EXPECT_NEAR(distance_up_to_phase(z, id), 2.0, 1e-15);
    EXPECT_NEAR(distance_up_to_phase(s, id), std::sqrt(2 - std::sqrt(2.0)), 1e-15);
    EXPECT_NEAR(distance_up_to_phase(s, id), 0.7654, 1e-4);
    EXPECT_NEAR(distance_up_to_phase(t, id), 2 * std::sin(3.141592653589793 / 16), 1e-15);
    EXPECT_NEAR(distance_up_to_phase(id, s), distance_up_to_phase(s, id), 1e-15);
    // A global phase alone is no distance.
    const DenseUnitary u = unitary(2, {Op{G::H, {0}, {}}, Op{G::Cx, {0, 1}, {}}, Op{G::Rz, {1}, {0.7}}});
    for (double phi : {0.3, 2.0, -3.0}) {
        const auto [sp, cp] = portable_sincos(phi);
        DenseUnitary v = u;
        // Multiplies each entry by e^(iφ) = cp + i·sp; portable_sincos yields the sine first.
        for (Complex& e : v.entries) e = Complex{cp * e.re - sp * e.im, cp * e.im + sp * e.re};
        EXPECT_NEAR(distance_up_to_phase(v, u), 0.0, 1e-7);
    }
    const DenseUnitary scalar{{Complex{0, 1}}, 0};
    EXPECT_NEAR(distance_up_to_phase(scalar, DenseUnitary{{Complex{1, 0}}, 0}), 0.0, 1e-15);
    EXPECT_THROW(distance_up_to_phase(id, qasm::identity_unitary(2)), std::logic_error);
}

// Truths written here: for eigenphases θ_k of B†A, min over φ of max_k |e^(iθ_k) − e^(iφ)|,
// found by scanning φ, and for phases spread over an arc w, 2·sin(w/4).
TEST(LeastDistanceUpToPhase, TheBestPhaseOfTheEigenphases) {
    // The number of phases must be a power of two: n is the exponent that reaches it, while the
    // entries are sized from the phases.
    const auto diagonal = [](const std::vector<double>& phases) {
        const std::size_t dim = phases.size();
        std::uint32_t n = 0;
        while ((std::size_t{1} << n) < dim) ++n;
        DenseUnitary d{std::vector<Complex>(dim * dim), n};
        for (std::size_t k = 0; k < dim; ++k) d.entries[k * dim + k] = Complex{std::cos(phases[k]), std::sin(phases[k])};
        return d;
    };
    // Brute force over φ in [−0.5, 0.5] in steps of 5e-6, so the best phase has to lie in that
    // window. The start value 4 exceeds the largest possible chord, 2.
    const auto scanned = [](const std::vector<double>& phases) {
        double best = 4;
        for (int i = -100000; i <= 100000; ++i) {
            const double phi = i * 5e-6;
            double worst = 0;
            for (double t : phases) worst = std::max(worst, std::abs(2 * std::sin((t - phi) / 2)));
            best = std::min(best, worst);
        }
        return best;
    };
    // W D W† for a W that mixes every basis state, so the eigenvectors are not the basis.
    const auto mixed = [&](const DenseUnitary& d) {
        const std::uint32_t n = d.qubit_count;
        std::vector<Op> ops;
        for (std::uint32_t q = 0; q < n; ++q) ops.push_back(Op{G::H, {q}, {}});
        for (std::uint32_t q = 0; q + 1 < n; ++q) ops.push_back(Op{G::Cx, {q, q + 1}, {}});
        for (std::uint32_t q = 0; q < n; ++q) ops.push_back(Op{G::Ry, {q}, {0.3 + q}});
        const DenseUnitary w = unitary(n, ops);
        const std::uint64_t dim = std::uint64_t{1} << n;
        DenseUnitary out{std::vector<Complex>(dim * dim), n};
        for (std::uint64_t r = 0; r < dim; ++r)
            for (std::uint64_t c = 0; c < dim; ++c) {
                double re = 0, im = 0;
                for (std::uint64_t k = 0; k < dim; ++k) {
                    // W[r,k] · D[k,k] · conj(W[c,k])
                    const Complex a = at(w, r, k), e = at(d, k, k), b = at(w, c, k);
                    const double xr = a.re * e.re - a.im * e.im, xi = a.re * e.im + a.im * e.re;
                    re += xr * b.re + xi * b.im;
                    im += xi * b.re - xr * b.im;
                }
                out.entries[r * dim + c] = Complex{re, im};
            }
        return out;
    };
    // arc is the width from the smallest to the largest phase. The best φ sits in the middle, half
    // a width from either end: phases from −0.2 to 0.1 have width 0.3, φ = −0.05 and truth
    // 2·sin(0.075) ≈ 0.1499.
    const struct {
        const char* name;
        std::vector<double> phases;
        double arc;
    } cases[] = {
        {"a phase on one of two", {0, 1e-6}, 1e-6},
        {"a phase on one of four", {0, 0, 0, 1e-6}, 1e-6},
        {"a phase on one of eight", {0, 0, 0, 0, 0, 0, 0, 0.3}, 0.3},
        {"phases spread both ways", {-0.2, 0.1, 0.05, 0}, 0.3},
        {"phases with a global one", {1.0, 1.2, 1.1, 1.05, 1.0, 1.0, 1.0, 1.0}, 0.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DenseUnitary d = diagonal(c.phases);
        const DenseUnitary id = qasm::identity_unitary(d.qubit_count);
        const double truth = 2 * std::sin(c.arc / 4);
        EXPECT_NEAR(least_distance_up_to_phase(d, id), truth, truth * 1e-8);
        // Conjugating by the unitary W keeps the eigenphases and so the truth; the wider relative
        // tolerance leaves room for rounding in the triple sums.
        EXPECT_NEAR(least_distance_up_to_phase(mixed(d), id), truth, truth * 1e-6);
        std::vector<double> centred = c.phases;
        // Subtracting the first phase brings the optimum into the scanned window: 1.0 to 1.2 would
        // need φ = 1.1, but becomes 0 to 0.2 with φ = 0.1. The shift is a global phase and leaves
        // the distance alone.
        for (double& t : centred) t -= c.phases.front();
        EXPECT_NEAR(scanned(centred), truth, 1e-5);
        EXPECT_LE(least_distance_up_to_phase(d, id), distance_up_to_phase(d, id) + 1e-15);
    }
    // A phase δ on one of 2^n basis states: the trace's phase states nearly δ, twice the truth.
    const DenseUnitary eight = diagonal({0, 0, 0, 0, 0, 0, 0, 1e-6});
    // The trace 7 + e^(iδ) has a phase near δ/8, so the odd entry stays 7δ/8 away where the best
    // phase leaves δ/2: a ratio of 1.75.
    EXPECT_NEAR(distance_up_to_phase(eight, qasm::identity_unitary(3)) / (2 * std::sin(1e-6 / 4)), 1.75, 1e-3);
    // Far apart, the trace phase's distance still bounds the truth (√2 for x against the identity).
    const DenseUnitary id = one_qubit({1, 0}, {0, 0}, {0, 0}, {1, 0});
    const DenseUnitary x = one_qubit({0, 0}, {1, 0}, {1, 0}, {0, 0});
    // The eigenphases of x are 0 and π, so φ = π/2 is best and gives the chord √2. The upper limit
    // 2 is what distance_up_to_phase gives for the same pair; a result between the two is
    // accepted.
    EXPECT_GE(least_distance_up_to_phase(x, id), std::sqrt(2.0) - 1e-15);
    EXPECT_LE(least_distance_up_to_phase(x, id), 2.0 + 1e-15);
    EXPECT_THROW(least_distance_up_to_phase(id, qasm::identity_unitary(2)), std::logic_error);
}

}  // namespace
}  // namespace vop::synth
