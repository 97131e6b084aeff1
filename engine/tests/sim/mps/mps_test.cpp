// The chain's state, its centre moves and its two-site update with truncation.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/mps/chain_error.hpp"
#include "sim/mps/mps.hpp"
#include "sim/mps/readouts.hpp"
#include "sim/mps/mps_test_support.hpp"

namespace vop::mps {
namespace {

// Row by row over the pair's index 2 * left + right: rows 2 and 3 are swapped, so the left site is
// the control.
const std::vector<Cd> cnot{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0};

// Works directly on the site's tensor, stored as [(left * 2 + bit) * right_dim + right]. A unitary
// on the bit index alone changes neither the bond sizes nor the centre.
void hadamard(Mps& mps, std::uint64_t q) {
    const double h = 1.0 / std::sqrt(2.0);
    std::vector<Cd>& t = mps.tensors[q];
    const std::uint64_t dl = mps.left_dims[q], dr = mps.right_dims[q];
    for (std::uint64_t l = 0; l < dl; ++l)
        for (std::uint64_t r = 0; r < dr; ++r) {
            const Cd x0 = t[(l * 2) * dr + r], x1 = t[(l * 2 + 1) * dr + r];
            t[(l * 2) * dr + r] = h * (x0 + x1);
            t[(l * 2 + 1) * dr + r] = h * (x0 - x1);
        }
}

TEST(ChainError, Messages) {
    const std::pair<ChainError, std::string> cases[] = {
        {TooManySites{5000}, "5000 qubits; a chain holds at most 4096"},
        {NotOnChain{3}, "gate 3 is not a one- or two-qubit gate on the chain"},
        {ChainMessage{""}, ""},
        {ChainMessage{"as given"}, "as given"},
        {OverBudget{}, "the work passed the run's budget"},
    };
    for (const auto& [error, text] : cases) {
        // The text is appended, so what the string already held must survive.
        std::string out = "> ";
        fmt_chain_error(error, out);
        EXPECT_EQ(out, "> " + text);
    }
}

TEST(Mps, NewStateSettings) {
    // A bond limit of 0 is raised to 1, and a cutoff that is NaN or negative becomes 0.
    const Mps a = mps_new(3, 0, std::nan(""));
    EXPECT_EQ(a.max_bond, 1u);
    EXPECT_EQ(a.cutoff, 0.0);
    EXPECT_EQ(a.centre, 0u);
    EXPECT_EQ(a.fidelity_estimate, 1.0);
    const Mps b = mps_new(2, 7, -1.0);
    EXPECT_EQ(b.max_bond, 7u);
    EXPECT_EQ(b.cutoff, 0.0);
    EXPECT_EQ(mps_new(1, 1, 0.25).cutoff, 0.25);
}

TEST(GramSchmidtQr, ZeroAndDependentColumns) {
    // The input is a list of columns, here two of length 3. A zero matrix still yields one unit
    // vector, with zeros in R, so a bond never shrinks to size 0.
    const QrFactors zero = gram_schmidt_qr({{0, 0, 0}, {0, 0, 0}}, 3);
    ASSERT_EQ(zero.q.size(), 1u);
    EXPECT_EQ(zero.q[0], (std::vector<Cd>{1, 0, 0}));
    EXPECT_EQ(zero.r[0], (std::vector<Cd>{0, 0}));
    const QrFactors dependent = gram_schmidt_qr({{1, 2, 0}, {2, 4, 0}, {0, 0, 1}}, 3);
    // The second column is twice the first and adds no new direction, so only two vectors remain
    // for three columns.
    EXPECT_EQ(dependent.q.size(), 2u);
    // Column j is the sum of R[s][j] Q[s].
    const std::vector<std::vector<Cd>> columns{{1, 2, 0}, {2, 4, 0}, {0, 0, 1}};
    for (std::size_t j = 0; j < 3; ++j)
        for (std::size_t e = 0; e < 3; ++e) {
            Cd sum = 0;
            for (std::size_t s = 0; s < dependent.q.size(); ++s) sum += dependent.r[s][j] * dependent.q[s][e];
            EXPECT_NEAR(std::abs(sum - columns[j][e]), 0.0, 1e-14);
        }
}

TEST(Mps, MovingTheCentreWhereItIsAddsNoWork) {
    Mps mps = mps_new(4, 8, 0.0);
    // A new chain has its centre at site 0, so this move has no step to make and no work to count.
    mps_move_centre(mps, 0);
    EXPECT_EQ(mps.work, 0u);
    mps_move_centre(mps, 3);
    EXPECT_EQ(mps.centre, 3u);
    EXPECT_GT(mps.work, 0u);
}

TEST(Mps, CnotOnASuperpositionMakesABondOfTwo) {
    Mps mps = mps_new(2, 8, 0.0);
    hadamard(mps, 0);
    mps_apply_two_site(mps, 0, cnot);
    // The state is (|00> + |11>) / sqrt(2), whose two equal Schmidt weights both have to be kept.
    EXPECT_EQ(mps.right_dims[0], 2u);
    EXPECT_EQ(mps.max_bond_used, 2u);
    EXPECT_EQ(mps.truncations, 0u);
    EXPECT_EQ(mps.splits, 1u);
    EXPECT_EQ(mps.discarded_weight, 0.0);
    EXPECT_EQ(mps.fidelity_estimate, 1.0);
    // The update leaves the centre on the right site of the pair.
    EXPECT_EQ(mps.centre, 1u);
    EXPECT_NEAR(std::abs(mps_amplitude(mps, {1, 1}).value()), std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(std::abs(mps_amplitude(mps, {1, 0}).value()), 0.0, 1e-15);
}

TEST(Mps, BondOfOneKeepsTheDominantSchmidtVector) {
    // cos(0.3)|00> + sin(0.3)|11> after the CNOT: Schmidt weights cos^2 and sin^2.
    Mps mps = mps_new(2, 1, 0.0);
    const double c = std::cos(0.3), s = std::sin(0.3);
    // Both bonds of a fresh site have size 1, so its tensor is just the amplitudes of 0 and 1.
    mps.tensors[0] = {c, s};
    mps_apply_two_site(mps, 0, cnot);
    EXPECT_EQ(mps.right_dims[0], 1u);
    EXPECT_EQ(mps.truncations, 1u);
    // The lost weight is sin(0.3)^2, about 0.0873, which leaves a fidelity of about 0.9127.
    EXPECT_NEAR(mps.discarded_weight, s * s, 1e-14);
    EXPECT_NEAR(mps.fidelity_estimate, 1.0 - s * s, 1e-14);
    EXPECT_NEAR(mps_expectation(mps, {}).value(), 1.0, 1e-14);  // renormalised
    // The kept vector alone would have amplitude cos(0.3), about 0.955; rescaling brings it to 1.
    EXPECT_NEAR(std::abs(mps_amplitude(mps, {0, 0}).value()), 1.0, 1e-14);
}

TEST(Mps, SmallSchmidtWeightsAndTheCutoff) {
    struct Case {
        double angle;
        double cutoff;
        std::uint64_t bond;
        std::uint64_t truncations;
    };
    // sin^2 of the angle is the smaller weight.
    const Case cases[] = {
        {5e-7, 0.0, 1, 1},     // 2.5e-13: at or below the 1e-12 floor, counted (above 1e-13)
        {2e-7, 0.0, 1, 0},     // 4e-14: dropped but not counted
        {1e-3, 0.0, 2, 0},     // 1e-6 kept
        {1e-3, 1e-5, 1, 1},    // 1e-6 dropped by the cutoff
    };
    for (const Case& k : cases) {
        Mps mps = mps_new(2, 8, k.cutoff);
        mps.tensors[0] = {std::cos(k.angle), std::sin(k.angle)};
        mps_apply_two_site(mps, 0, cnot);
        EXPECT_EQ(mps.right_dims[0], k.bond) << k.angle;
        EXPECT_EQ(mps.truncations, k.truncations) << k.angle;
        EXPECT_EQ(mps.splits, 1u);
        if (k.truncations == 0) {
            // The second case does drop 4e-14, yet the estimate must stay at exactly 1, in step
            // with the truncation count.
            EXPECT_EQ(mps.fidelity_estimate, 1.0);
        }
    }
}

TEST(Mps, AllZeroBlockKeepsOneVectorUnscaled) {
    Mps mps = mps_new(2, 8, 0.0);
    // An all-zero state has no weight to divide by. One vector is kept so the bond exists, and the
    // zeros must not turn into NaN, which would fail the comparison below.
    mps.tensors[0] = {0, 0};
    mps_apply_two_site(mps, 0, cnot);
    EXPECT_EQ(mps.right_dims[0], 1u);
    EXPECT_EQ(mps.truncations, 0u);
    for (const Cd& x : mps.tensors[1]) EXPECT_EQ(x, Cd(0, 0));
}

TEST(Mps, RandomTwoSiteUpdatesMatchTheStateVector) {
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        const std::uint32_t n = 6;
        const auto ops = mps_test::random_circuit(n, 6, true, seed);
        // Six qubits need a bond of at most 2^3 = 8, at the middle, so a limit of 64 never forces
        // a truncation.
        Mps mps = mps_new(n, 64, 0.0);
        for (const SvOp& op : ops) {
            std::vector<Cd> g;
            for (const SvComplex& c : op.matrix) g.emplace_back(c.re, c.im);
            if (op.qubits.size() == 2) {
                // Only the first qubit is passed on, so the circuit's pairs must be neighbours
                // with the left one first.
                mps_apply_two_site(mps, op.qubits[0], g);
                continue;
            }
            std::vector<Cd>& t = mps.tensors[op.qubits[0]];
            const std::uint64_t q = op.qubits[0], dl = mps.left_dims[q], dr = mps.right_dims[q];
            for (std::uint64_t l = 0; l < dl; ++l)
                for (std::uint64_t r = 0; r < dr; ++r) {
                    const Cd x0 = t[(l * 2) * dr + r], x1 = t[(l * 2 + 1) * dr + r];
                    // The 2x2 matrix is stored row by row. Both old values are read beforehand, as
                    // the first write overwrites one of them.
                    t[(l * 2) * dr + r] = g[0] * x0 + g[1] * x1;
                    t[(l * 2 + 1) * dr + r] = g[2] * x0 + g[3] * x1;
                }
        }
        const StateVector dense = mps_test::dense_state(n, ops);
        for (std::uint64_t i = 0; i < (1u << n); ++i) {
            const Cd a = mps_amplitude(mps, mps_test::bits_of(i, n)).value();
            // The complex difference is compared, not the magnitudes, so a wrong phase fails as
            // well.
            EXPECT_NEAR(std::abs(a - mps_test::dense_amplitude(dense, i)), 0.0, 1e-12) << seed << " " << i;
        }
        EXPECT_EQ(mps.truncations, 0u);
    }
}

}  // namespace
}  // namespace vop::mps
