// Pauli fidelity tables: the twirled noise of a gate, sparse Pauli–Lindblad fidelities, the
// transform to (quasi-)probabilities and the channel steps placed after a gate, checked against
// the channels' own formulas and a plain density matrix.
#include "mitigate/tables.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "mitigate/evaluations.hpp"
#include "sim/statevector/state.hpp"

namespace vop::mitigate {
namespace {

noisy::NoiseStrengths strengths(double p1, double p2, double gamma, double pz) {
    noisy::NoiseStrengths s;
    s.depolarizing_1q = p1;
    s.depolarizing_2q = p2;
    s.amplitude_damping = gamma;
    s.dephasing = pz;
    return s;
}

TEST(FidelityTables, NoNoise) {
    const FidelityTable one = twirled_fidelities({}, 1);
    const FidelityTable two = twirled_fidelities({}, 2);
    EXPECT_FALSE(one.two_qubit);
    EXPECT_TRUE(two.two_qubit);
    EXPECT_EQ(one.values, std::vector<double>(4, 1.0));
    EXPECT_EQ(two.values, std::vector<double>(16, 1.0));
    std::vector<double> p1(4, 0.0), p2(16, 0.0);
    p1[0] = p2[0] = 1.0;
    EXPECT_EQ(fidelities_to_probabilities(1, one.values), p1);
    EXPECT_EQ(fidelities_to_probabilities(2, two.values), p2);
    const std::uint32_t q[] = {0, 1};
    EXPECT_EQ(pauli_channel_terms(1, one.values, q).size(), 1u);
    EXPECT_EQ(pauli_channel_terms(2, two.values, q).size(), 1u);
    // Arity 3 (a Toffoli) takes the one-qubit table.
    EXPECT_FALSE(twirled_fidelities({}, 3).two_qubit);
}

TEST(FidelityTables, Depolarizing) {
    const double p = 0.03;
    const double c = 1 - 4 * p / 3;
    const FidelityTable one = twirled_fidelities(strengths(p, 0, 0, 0), 1);
    ASSERT_EQ(one.values.size(), 4u);
    EXPECT_EQ(one.values[0], 1.0);
    for (int i = 1; i < 4; ++i) EXPECT_NEAR(one.values[i], c, 1e-16);
    const std::vector<double> probabilities = fidelities_to_probabilities(1, one.values);
    EXPECT_NEAR(probabilities[0], 1 - p, 1e-15);
    for (int i = 1; i < 4; ++i) EXPECT_NEAR(probabilities[i], p / 3, 1e-15);

    const FidelityTable two = twirled_fidelities(strengths(0.2, p, 0, 0), 2);
    const std::vector<double> pair = fidelities_to_probabilities(2, two.values);
    EXPECT_NEAR(pair[0], 1 - p, 1e-15);
    for (int i = 1; i < 16; ++i) EXPECT_NEAR(pair[i], p / 15, 1e-15);
}

TEST(FidelityTables, DampingAndDephasing) {
    const double gamma = 0.1, pz = 0.05;
    const FidelityTable one = twirled_fidelities(strengths(0, 0, gamma, pz), 1);
    const double h = std::sqrt(1 - gamma) * (1 - 2 * pz);
    EXPECT_NEAR(one.values[1], h, 1e-16);
    EXPECT_NEAR(one.values[2], h, 1e-16);
    EXPECT_NEAR(one.values[3], 1 - gamma, 1e-16);
    // The pair's entry 4x + y is the product of the qubits' factors.
    const FidelityTable two = twirled_fidelities(strengths(0, 0.02, gamma, pz), 2);
    const double d = 1 - 16 * 0.02 / 15;
    const double g[4] = {1, h, h, 1 - gamma};
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 4; ++y) {
            const double expected = x == 0 && y == 0 ? 1.0 : d * g[x] * g[y];
            EXPECT_NEAR(two.values[4 * x + y], expected, 1e-15) << x << y;
        }
    }
}

// The channel of a table, put after H on |0⟩, leaves ⟨X⟩ = f_X, and after H then S ⟨Y⟩ = f_Y.
TEST(FidelityTables, ChannelShrinksEachPauliByItsFidelity) {
    const FidelityTable table = twirled_fidelities(strengths(0.05, 0, 0.2, 0.03), 1);
    const std::vector<SvOp> h = {one_qubit_op(0, {M_SQRT1_2, 0}, {M_SQRT1_2, 0}, {M_SQRT1_2, 0}, {-M_SQRT1_2, 0})};
    const SvOp s = one_qubit_op(0, {1, 0}, {0, 0}, {0, 0}, {0, 1});
    run::Observable x{"X0", 1.0, {{0, 'X'}}};
    run::Observable y{"Y0", 1.0, {{0, 'Y'}}};
    std::vector<noisy::NoisyStep> steps = {h[0]};
    push_pauli_channels(table, h[0].qubits, steps);
    auto values = noisy_expectations(1, steps, std::vector<run::Observable>{x});
    ASSERT_TRUE(values.ok());
    EXPECT_NEAR((*values)[0], table.values[1], 1e-15);
    steps = {h[0], s};
    push_pauli_channels(table, s.qubits, steps);
    values = noisy_expectations(1, steps, std::vector<run::Observable>{y});
    ASSERT_TRUE(values.ok());
    EXPECT_NEAR((*values)[0], table.values[2], 1e-15);
}

TEST(FidelityTables, SparsePauliLindblad) {
    // One qubit: X anticommutes with Y and Z, and so on.
    const double rates[] = {99.0, 0.01, 0.02, 0.03};
    const std::vector<double> f = spl_fidelities(1, rates);
    EXPECT_EQ(f[0], 1.0);
    EXPECT_NEAR(f[1], std::exp(-2 * (0.02 + 0.03)), 1e-15);
    EXPECT_NEAR(f[2], std::exp(-2 * (0.01 + 0.03)), 1e-15);
    EXPECT_NEAR(f[3], std::exp(-2 * (0.01 + 0.02)), 1e-15);
    // Zero rates: all ones, the inverse is the identity and its cost 1.
    LearnedNoiseModel model;
    model.qubits = 2;
    model.learned_rates.assign(16, 0.0);
    EXPECT_EQ(spl_fidelities(2, model.learned_rates), std::vector<double>(16, 1.0));
    const std::vector<double> q = inverse_quasi_probabilities(model);
    std::vector<double> identity(16, 0.0);
    identity[0] = 1.0;
    EXPECT_EQ(q, identity);
    // A model's inverse composed with its channel is the identity: fidelities multiply to 1.
    model.qubits = 1;
    model.learned_rates = {0, 0.004, 0.001, 0.002};
    const std::vector<double> inverse = inverse_quasi_probabilities(model);
    const std::vector<double> channel = fidelities_to_probabilities(1, spl_fidelities(1, model.learned_rates));
    double gamma = 0;
    for (const double v : inverse) gamma += std::fabs(v);
    EXPECT_GT(gamma, 1.0);
    EXPECT_LT(inverse[1], 0.0);
    // Compose the two Pauli channels: the result has probability 1 on the identity.
    for (int k = 0; k < 4; ++k) {
        double composed = 0;
        for (int i = 0; i < 4; ++i) composed += inverse[i] * channel[i ^ k];
        EXPECT_NEAR(composed, k == 0 ? 1.0 : 0.0, 1e-15) << k;
    }
}

TEST(FidelityTables, MultiplyAndSteps) {
    const FidelityTable a{false, {1, 0.5, 0.5, 0.25}};
    auto product = multiply_tables(a, a);
    ASSERT_TRUE(product.ok());
    EXPECT_EQ(product->values, (std::vector<double>{1, 0.25, 0.25, 0.0625}));
    EXPECT_EQ(multiply_tables(a, twirled_fidelities({}, 2)).error(),
              "internal error: entered unreachable code: a gate's tables have one shape");

    std::vector<noisy::NoisyStep> steps;
    const std::uint32_t three[] = {2, 0, 1};
    push_pauli_channels(twirled_fidelities(strengths(0.01, 0, 0, 0), 3), three, steps);
    ASSERT_EQ(steps.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const auto& terms = std::get<std::vector<noisy::KrausTerm>>(steps[i]);
        EXPECT_EQ(terms.size(), 4u);
        EXPECT_EQ(terms[0].op.qubits, std::vector<std::uint32_t>{three[i]});
    }
    steps.clear();
    push_pauli_channels(twirled_fidelities(strengths(0, 0.01, 0, 0), 2), three, steps);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(std::get<std::vector<noisy::KrausTerm>>(steps[0]).size(), 16u);
    EXPECT_EQ(std::get<std::vector<noisy::KrausTerm>>(steps[0])[0].op.qubits, (std::vector<std::uint32_t>{2, 0}));
}

TEST(FidelityTables, TwoQubitPauli) {
    // Index 6 = 4·X + Y: X on q0 (the high bit), Y on q1.
    const SvOp op = two_qubit_pauli_op(3, 5, 6);
    EXPECT_EQ(op.qubits, (std::vector<std::uint32_t>{3, 5}));
    const SvComplex x[2][2] = {{{0, 0}, {1, 0}}, {{1, 0}, {0, 0}}};
    const SvComplex y[2][2] = {{{0, 0}, {0, -1}}, {{0, 1}, {0, 0}}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const SvComplex a = x[r >> 1][c >> 1], b = y[r & 1][c & 1];
            const SvComplex e{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
            EXPECT_EQ(op.matrix[4 * r + c], e) << r << c;
        }
    }
}

}  // namespace
}  // namespace vop::mitigate
