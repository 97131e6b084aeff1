/*
 * Checks the noisy density-matrix operations on mixtures of one to three qubits. A mixture over n
 * qubits is stored as a state vector of 2n qubits, with entry (row, col) at row * 2^n + col, and
 * the helpers build and read it through that layout. The tests apply gates with chosen noise
 * rates, then project or reset qubits, and compare entries with hand-worked values. The operations
 * change the mixture in place, so later calls in a test depend on earlier ones.
 */
#include "debug/density.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "sim/statevector/state.hpp"

namespace vop::debug {
namespace {

const double r = 1.0 / std::sqrt(2.0);
SvOp h(std::uint32_t q) { return one_qubit_op(q, {r, 0}, {r, 0}, {r, 0}, {-r, 0}); }
SvOp x(std::uint32_t q) { return pauli_op(q, 1); }
// The matrix is row-major and the control, listed first, is the high bit of its index. Entries 11
// = 2 * 4 + 3 and 14 = 3 * 4 + 2 exchange |10> and |11>.
SvOp cx(std::uint32_t c, std::uint32_t t) {
    SvOp op;
    op.qubits = {c, t};
    op.matrix.assign(16, SvComplex{});
    op.matrix[0] = {1, 0};
    op.matrix[5] = {1, 0};
    op.matrix[11] = {1, 0};
    op.matrix[14] = {1, 0};
    return op;
}

DensityState zero(std::uint32_t n) {
    auto vec = state_vector_new(2 * n);
    EXPECT_TRUE(vec.ok());
    return DensityState{std::move(*vec), n};
}

double entry_re(const DensityState& rho, std::uint64_t row, std::uint64_t col) {
    return rho.vec.re[row * (std::uint64_t{1} << rho.n) + col];
}

double trace(const DensityState& rho) {
    double t = 0.0;
    for (std::uint64_t i = 0; i < (std::uint64_t{1} << rho.n); ++i) t += entry_re(rho, i, i);
    return t;
}

TEST(DebugDensity, GateWithoutNoiseConjugates) {
    DensityState rho = zero(1);
    ASSERT_TRUE(density_gate_step(rho, h(0), NoiseRates{}).ok());
    for (std::uint64_t i = 0; i < 4; ++i) EXPECT_NEAR(rho.vec.re[i], 0.5, 1e-15) << i;
}

TEST(DebugDensity, ChannelsAfterGates) {
    struct Case {
        NoiseRates rates;
        SvOp gate;
        double zero_zero, one_one, zero_one;
    };
    // The coherence after h is 0.5. Dephasing by p scales it by 1 - 2p, which is 0 at p = 0.5;
    // depolarising scales it by 1 - 4p/3, which is 0 at p = 0.75.
    const Case cases[] = {
        {NoiseRates{0, 0, 1.0, 0, 0}, x(0), 1.0, 0.0, 0.0},    // damping of 1 returns the qubit to 0
        {NoiseRates{0, 0, 0, 0.5, 0}, h(0), 0.5, 0.5, 0.0},    // dephasing of 0.5 removes the coherence
        {NoiseRates{0.75, 0, 0, 0, 0}, h(0), 0.5, 0.5, 0.0},   // depolarising of 0.75 mixes fully
    };
    for (const Case& c : cases) {
        DensityState rho = zero(1);
        ASSERT_TRUE(density_gate_step(rho, c.gate, c.rates).ok());
        EXPECT_NEAR(entry_re(rho, 0, 0), c.zero_zero, 1e-15);
        EXPECT_NEAR(entry_re(rho, 1, 1), c.one_one, 1e-15);
        EXPECT_NEAR(entry_re(rho, 0, 1), c.zero_one, 1e-15);
    }
}

TEST(DebugDensity, TwoQubitChannelOnlyAfterTwoQubitGates) {
    NoiseRates rates;
    // At 15/16 the identity and the fifteen other Pauli pairs weigh 1/16 apiece, which mixes two
    // qubits fully and leaves 0.25 on the diagonal.
    rates.depolarizing_2q = 15.0 / 16.0;
    DensityState one = zero(2);
    ASSERT_TRUE(density_gate_step(one, x(0), rates).ok());
    EXPECT_DOUBLE_EQ(entry_re(one, 2, 2), 1.0);  // |10>: no two-qubit noise on a one-qubit gate

    DensityState pair = zero(2);
    ASSERT_TRUE(density_gate_step(pair, cx(0, 1), rates).ok());
    for (std::uint64_t i = 0; i < 4; ++i) EXPECT_NEAR(entry_re(pair, i, i), 0.25, 1e-15) << i;

    NoiseRates single;
    single.depolarizing_1q = 0.75;
    DensityState kept = zero(2);
    ASSERT_TRUE(density_gate_step(kept, cx(0, 1), single).ok());
    EXPECT_DOUBLE_EQ(entry_re(kept, 0, 0), 1.0);  // no one-qubit depolarising after a cx
}

TEST(DebugDensity, ReadoutProjection) {
    DensityState rho = zero(1);
    DensityProjection zero_reading = project_density_qubit(rho, 0, 0, 0.1);
    EXPECT_NEAR(zero_reading.probability, 0.9, 1e-15);
    EXPECT_NEAR(entry_re(rho, 0, 0), 1.0, 1e-15);
    // The qubit is still |0>, so a reading of 1 comes from the readout error alone: probability
    // 0.1, and the renormalised state is |0> again.
    DensityProjection one_reading = project_density_qubit(rho, 0, 1, 0.1);
    EXPECT_NEAR(one_reading.probability, 0.1, 1e-15);
    EXPECT_NEAR(entry_re(rho, 0, 0), 1.0, 1e-15);
    EXPECT_NEAR(trace(rho), 1.0, 1e-15);
    // Without readout error this reading cannot occur. The normaliser is then 1, so nothing is
    // scaled by the inverse of a zero probability.
    DensityProjection never = project_density_qubit(rho, 0, 1, 0.0);
    EXPECT_EQ(never.probability, 0.0);
    EXPECT_EQ(never.normaliser, 1.0);
}

TEST(DebugDensity, ResetOfPlusGivesZero) {
    DensityState rho = zero(2);
    ASSERT_TRUE(density_gate_step(rho, h(1), NoiseRates{}).ok());
    reset_density_qubit(rho, 1);
    EXPECT_NEAR(entry_re(rho, 0, 0), 1.0, 1e-15);
    for (std::size_t i = 1; i < rho.vec.re.size(); ++i) EXPECT_NEAR(rho.vec.re[i], 0.0, 1e-15) << i;
    EXPECT_EQ(density_one_probability(rho, 1), 0.0);
}

TEST(DebugDensity, TraceSurvivesEveryChannel) {
    NoiseRates rates{0.05, 0.1, 0.2, 0.3, 0.0};
    DensityState rho = zero(3);
    const SvOp ops[] = {h(0), cx(0, 1), h(2), cx(2, 0), x(1)};
    for (const SvOp& op : ops) ASSERT_TRUE(density_gate_step(rho, op, rates).ok());
    EXPECT_NEAR(trace(rho), 1.0, 1e-12);
    reset_density_qubit(rho, 0);
    EXPECT_NEAR(trace(rho), 1.0, 1e-12);
    // Qubit 2 has some weight on 1 here, so the projection has a non-zero probability to
    // renormalise by.
    project_density_qubit(rho, 2, 1, 0.0);
    EXPECT_NEAR(trace(rho), 1.0, 1e-12);
}

TEST(DebugDensity, RefusedOperationLeavesTheMixtureUnchanged) {
    DensityState rho = zero(1);
    const DensityState before = rho;
    // The valid term comes first in the list, so a mixture written before the second term was
    // checked would show up as a difference.
    SvOp outside = x(5);
    EXPECT_EQ(mix_density(rho, {{1.0, pauli_op(0, 0)}, {1.0, outside}}).error(), "BadGate(0)");
    EXPECT_EQ(rho.vec.re, before.vec.re);
}

}  // namespace
}  // namespace vop::debug
