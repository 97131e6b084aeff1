/*
 * Checks density matrices evolved through gates and noise channels against values worked out by
 * hand and against sums over pure states. Small builders make the gates, and the tests pass them
 * on as steps, where each step is either a gate or a list of weighted Kraus terms. Entries are
 * read back from a state vector of twice as many qubits, with the row in its upper half. The
 * broadest test enumerates the branches of random circuits, runs each one as a state vector, and
 * compares the weighted sum of their outer products with the matrix.
 */
#include "sim/noisy/density.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/splitmix.hpp"
#include "sim/statevector/runs.hpp"

namespace vop::noisy {
namespace {

// The row fills the high n bits of the index and the column the low n bits. With n = 2, row 1 and
// column 2 give (1 << 2) | 2 = 6.
SvComplex at(const DensityMatrix& rho, std::uint64_t r, std::uint64_t c) {
    const std::uint64_t i = (r << rho.n) | c;
    return {rho.state.re[i], rho.state.im[i]};
}

SvOp hadamard(std::uint32_t q) {
    const double h = 1 / std::sqrt(2.0);
    return one_qubit_op(q, {h, 0}, {h, 0}, {h, 0}, {-h, 0});
}

SvOp s_gate(std::uint32_t q) { return one_qubit_op(q, {1, 0}, {0, 0}, {0, 0}, {0, 1}); }

SvOp cx(std::uint32_t c, std::uint32_t t) {
    SvOp op;
    op.qubits = {c, t};
    op.matrix.assign(16, {0, 0});
    // Indices are row * 4 + column with the first listed qubit as the high bit: 11 is row 2,
    // column 3 and 14 is row 3, column 2, so the target flips when the control is 1.
    op.matrix[0] = op.matrix[5] = op.matrix[11] = op.matrix[14] = {1, 0};
    return op;
}

// In a 5-qubit matrix, qubit 3 acts on the row through qubit 3 and on the column through qubit 3 +
// 5 = 8. The product of X and Z keeps the first operand in the high bit, so the entry at row 1,
// column 3 is X[0][1] * Z[1][1] = -1.
TEST(NoisyChannels, SuperoperatorAndKroneckerProduct) {
    const SvOp identity = one_qubit_op(3, {1, 0}, {0, 0}, {0, 0}, {1, 0});
    const SvOp super = channel_superoperator(5, {{1.0, identity}});
    EXPECT_EQ(super.qubits, (std::vector<std::uint32_t>{3, 8}));
    for (std::size_t r = 0; r < 4; ++r) {
        for (std::size_t c = 0; c < 4; ++c) EXPECT_EQ(super.matrix[r * 4 + c], (SvComplex{r == c ? 1.0 : 0.0, 0.0}));
    }
    const SvOp xz = kron_2x2(pauli_op(0, 1), pauli_op(1, 3));
    EXPECT_EQ(xz.qubits, (std::vector<std::uint32_t>{0, 1}));
    const double expected[4][4] = {{0, 0, 1, 0}, {0, 0, 0, -1}, {1, 0, 0, 0}, {0, -1, 0, 0}};
    for (std::size_t r = 0; r < 4; ++r) {
        for (std::size_t c = 0; c < 4; ++c) EXPECT_EQ(xz.matrix[r * 4 + c], (SvComplex{expected[r][c], 0.0}));
    }
}

TEST(DensityMatrices, PureStatesAndTheirPhases) {
    auto empty = density_from_noisy_ops(3, {});
    ASSERT_TRUE(empty);
    EXPECT_EQ(at(*empty, 0, 0), (SvComplex{1, 0}));
    double rest = 0;
    for (std::size_t i = 1; i < empty->state.re.size(); ++i) rest += std::abs(empty->state.re[i]);
    EXPECT_EQ(rest, 0.0);
    // With no qubits the matrix is a single entry, 1.
    auto none = density_from_noisy_ops(0, {});
    ASSERT_TRUE(none);
    EXPECT_EQ(none->state.re, (std::vector<double>{1.0}));

    std::vector<NoisyStep> steps{hadamard(0)};
    auto plus = density_from_noisy_ops(1, steps);
    ASSERT_TRUE(plus);
    for (std::uint64_t r = 0; r < 2; ++r) {
        for (std::uint64_t c = 0; c < 2; ++c) EXPECT_NEAR(at(*plus, r, c).re, 0.5, 1e-15);
    }
    // S multiplies the amplitude of 1 by i, so rho[0][1] is the first amplitude times the
    // conjugate of the second, -0.5i. Exchanging rows and columns would flip both signs, which the
    // real matrix before this step could not show.
    steps.push_back(s_gate(0));
    auto phased = density_from_noisy_ops(1, steps);
    ASSERT_TRUE(phased);
    EXPECT_NEAR(phased->state.im[1], -0.5, 1e-15);  // rho[0][1]
    EXPECT_NEAR(phased->state.im[2], 0.5, 1e-15);   // rho[1][0]
}

TEST(DensityMatrices, RefusalsNameTheStep) {
    EXPECT_EQ(density_from_noisy_ops(17, {}).error().text(), "a density matrix holds at most 16 qubits, not 17; run fewer qubits or another method");
    EXPECT_EQ(density_under_noise({}, 17, {}).error().text(), "a density matrix holds at most 16 qubits, not 17; run fewer qubits or another method");
    const std::vector<NoisyStep> outside{hadamard(0), hadamard(2)};
    EXPECT_EQ(density_from_noisy_ops(2, outside).error().text(), "BadGate(1)");
    const std::vector<NoisyStep> no_terms{hadamard(0), std::vector<KrausTerm>{}};
    EXPECT_EQ(density_from_noisy_ops(2, no_terms).error().text(), "BadGate(1)");
    // Both terms are X on both qubits, but one lists them as 0, 1 and the other as 1, 0. The terms
    // of one channel must list the same qubits in the same order.
    const std::vector<NoisyStep> crossed{std::vector<KrausTerm>{{0.5, kron_2x2(pauli_op(0, 1), pauli_op(1, 1))},
                                                                {0.5, kron_2x2(pauli_op(1, 1), pauli_op(0, 1))}}};
    EXPECT_EQ(density_from_noisy_ops(2, crossed).error().text(), "BadGate(0)");
    const std::vector<NoisyStep> infinite{std::vector<KrausTerm>{{std::numeric_limits<double>::infinity(), pauli_op(0, 1)}}};
    EXPECT_EQ(density_from_noisy_ops(1, infinite).error().text(), "BadGate(0)");
    // A weight has to be finite, but it may be negative, and the weights need not sum to 1.
    const std::vector<NoisyStep> negative{std::vector<KrausTerm>{{-0.5, pauli_op(0, 1)}}};
    EXPECT_TRUE(density_from_noisy_ops(1, negative));
    SvOp repeated = cx(1, 1);
    const std::vector<NoisyStep> twice{hadamard(0), repeated};
    // The number reported for a repeated qubit is 2 although the gate is step 1, so it is not the
    // index into the steps that the refusals above give.
    EXPECT_EQ(density_from_noisy_ops(2, twice).error().text(), "BadGate(2)");
}

// The first strength applies to gates of one or three qubits, with one channel per qubit, and not
// to a two-qubit gate, which takes the second strength as one joint channel. On the Hadamard, four
// nonzero strengths give three channels.
TEST(DensityMatrices, BuiltInChannelsArePlacedByGateWidth) {
    const NoiseStrengths both{0.1, 0.2, 0, 0, 0};
    EXPECT_EQ(builtin_channels_after(cx(0, 1), both).size(), 1u);
    EXPECT_EQ(builtin_channels_after(cx(0, 1), {0.1, 0, 0, 0, 0}).size(), 0u);
    SvOp ccx;
    ccx.qubits = {0, 1, 2};
    EXPECT_EQ(builtin_channels_after(ccx, {0.1, 0, 0, 0, 0}).size(), 3u);
    EXPECT_EQ(builtin_channels_after(hadamard(0), {0.1, 0, 0.3, 0.2, 0.4}).size(), 3u);
    EXPECT_EQ(builtin_channels_after(hadamard(0), {}).size(), 0u);
}

// ---- the noisy state against the average over every branch of every channel ----

struct RandomCircuit {
    std::uint32_t n = 0;
    std::vector<NoisyStep> steps;
};

RandomCircuit random_circuit(std::uint64_t seed) {
    std::uint64_t s = seed;
    const auto draw = [&](std::uint64_t m) { return splitmix64_next(s) % m; };
    RandomCircuit c;
    c.n = 2 + static_cast<std::uint32_t>(draw(2));
    for (int g = 0; g < 4; ++g) {
        const auto q = static_cast<std::uint32_t>(draw(c.n));
        // The offset from q runs from 1 to n - 1, so the two qubits differ. With n = 3, q = 2 and
        // a draw of 1, the result is (2 + 1 + 1) % 3 = 1.
        const auto other = static_cast<std::uint32_t>((q + 1 + draw(c.n - 1)) % c.n);
        switch (draw(3)) {
            case 0: c.steps.emplace_back(hadamard(q)); break;
            case 1: c.steps.emplace_back(s_gate(q)); break;
            default: c.steps.emplace_back(cx(q, other)); break;
        }
        // Channels follow the second and fourth gates, so a circuit has two of them and the number
        // of branches to enumerate stays small.
        if (g % 2 == 1) {
            const double p = 0.05 + 0.1 * static_cast<double>(draw(4));
            if (draw(2) == 0) {
                c.steps.emplace_back(builtin_channels_after(hadamard(q), {p, 0, 0, 0, 0}).front());
            } else {
                std::vector<KrausTerm> damping;
                // Each damping operator has weight 1 because its probability is already inside its
                // matrix; a further factor would count it twice.
                for (SvOp& k : amplitude_damping_ops(other, p)) damping.push_back({1.0, std::move(k)});
                c.steps.emplace_back(std::move(damping));
            }
        }
    }
    return c;
}

TEST(DensityMatrices, EqualTheAverageOverEveryBranch) {
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        const RandomCircuit c = random_circuit(seed);
        auto rho = density_from_noisy_ops(c.n, c.steps);
        ASSERT_TRUE(rho) << rho.error().text();
        std::vector<std::size_t> channel_sizes;
        for (const NoisyStep& step : c.steps) {
            if (const auto* terms = std::get_if<std::vector<KrausTerm>>(&step)) channel_sizes.push_back(terms->size());
        }
        std::size_t branches = 1;
        for (std::size_t m : channel_sizes) branches *= m;
        const std::size_t dim = std::size_t{1} << c.n;
        std::vector<SvComplex> sum(dim * dim, {0, 0});
        for (std::size_t b = 0; b < branches; ++b) {
            auto psi = state_vector_new(c.n);
            ASSERT_TRUE(psi);
            double weight = 1;
            std::size_t rest = b;
            for (const NoisyStep& step : c.steps) {
                const SvOp* op = std::get_if<SvOp>(&step);
                if (const auto* terms = std::get_if<std::vector<KrausTerm>>(&step)) {
                    // The branch number is read as digits, one per channel, each in the base of
                    // that channel's size. With sizes 4 and 2, branch 6 picks term 6 % 4 = 2 and
                    // then term 1 % 2 = 1, so the loop visits each combination once.
                    const KrausTerm& term = (*terms)[rest % terms->size()];
                    rest /= terms->size();
                    weight *= term.weight;
                    op = &term.op;
                }
                // The state may lose norm after a damping term. That loss is the branch's
                // probability, so it must not be normalised away before the outer product is
                // added.
                ASSERT_TRUE(sv_run(*psi, std::span<const SvOp>(op, 1), 1).ok());
            }
            for (std::size_t r = 0; r < dim; ++r) {
                for (std::size_t col = 0; col < dim; ++col) {
                    // z is the conjugate of the column's amplitude, so the two lines below add the
                    // weighted product of the row's amplitude and that conjugate.
                    const SvComplex a{psi->re[r], psi->im[r]}, z{psi->re[col], -psi->im[col]};
                    sum[r * dim + col].re += weight * (a.re * z.re - a.im * z.im);
                    sum[r * dim + col].im += weight * (a.re * z.im + a.im * z.re);
                }
            }
        }
        for (std::size_t i = 0; i < dim * dim; ++i) {
            EXPECT_NEAR(rho->state.re[i], sum[i].re, 1e-12) << "seed " << seed << " entry " << i;
            EXPECT_NEAR(rho->state.im[i], sum[i].im, 1e-12) << "seed " << seed << " entry " << i;
        }
        double trace = 0;
        for (std::size_t i = 0; i < dim; ++i) trace += at(*rho, i, i).re;
        EXPECT_NEAR(trace, 1.0, 1e-12);
    }
}

TEST(DensityMatrices, NoiselessProgramsGiveTheirPureState) {
    // The final S makes the state (|00> + i|11>) / sqrt(2), so the imaginary parts are tested too:
    // entry (0, 3) is -0.5i.
    const std::vector<SvOp> ops{hadamard(0), cx(0, 1), s_gate(1)};
    auto rho = density_under_noise(ops, 2, {});
    ASSERT_TRUE(rho);
    auto psi = state_vector_new(2);
    ASSERT_TRUE(sv_run(*psi, ops, 1).ok());
    for (std::uint64_t r = 0; r < 4; ++r) {
        for (std::uint64_t c = 0; c < 4; ++c) {
            const SvComplex e = at(*rho, r, c);
            EXPECT_NEAR(e.re, psi->re[r] * psi->re[c] + psi->im[r] * psi->im[c], 1e-15);
            EXPECT_NEAR(e.im, psi->im[r] * psi->re[c] - psi->re[r] * psi->im[c], 1e-15);
        }
    }
}

}  // namespace
}  // namespace vop::noisy
