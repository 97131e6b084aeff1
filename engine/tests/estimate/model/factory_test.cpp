/*
 * Checks the search for a T state factory and the binomial quantile and rounding helper beside it.
 * The quantile is compared with a slow direct sum over pseudo-random cases from a fixed seed, so a
 * failure can be repeated. The factory tests recompute error and failure rates from the leading
 * terms of distillation, then check how rounds chain together: what one round delivers must cover
 * what the next one consumes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/splitmix.hpp"
#include "estimate/model/factory.hpp"
#include "estimate/request/read.hpp"

namespace {

using vop::estimate::binomial_quantile;
using vop::estimate::find_factory;

// The least k with P(X <= k) >= q for X binomial(n, s), summed exactly in long double.
std::uint64_t exact_quantile(std::uint64_t n, double s, double q) {
    // One entry for each outcome from 0 to n, so n = 0 still has an entry and the quantile is 0.
    std::vector<long double> pmf(n + 1);
    long double total = 0;
    for (std::uint64_t k = 0; k <= n; ++k) {
        long double c = 1;  // C(n, k) built as a product
        // After step j the product is C(n - k + j, j), so it grows gradually and no factorial is
        // formed that could overflow.
        for (std::uint64_t j = 1; j <= k; ++j) c = c * static_cast<long double>(n - k + j) / static_cast<long double>(j);
        pmf[k] = c * std::pow(static_cast<long double>(s), static_cast<long double>(k)) *
                 std::pow(1.0L - static_cast<long double>(s), static_cast<long double>(n - k));
        total += pmf[k];
    }
    long double running = 0;
    for (std::uint64_t k = 0; k <= n; ++k) {
        running += pmf[k];
        // Comparing with q times the computed total, and not with q, cancels the rounding error
        // the terms have in common. The return after the loop covers a sum that still falls short.
        if (running >= static_cast<long double>(q) * total) return k;
    }
    return n;
}

TEST(EstimateFactory, BinomialQuantileAgainstExactSums) {
    std::uint64_t rng = 2024;
    int checked = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const std::uint64_t n = vop::splitmix64_next(rng) % 201;
        // The shift leaves 53 random bits, which scaled by 2^-53 give a value in [0, 1), so s runs
        // from 0.02 to just under 0.99.
        const double s = 0.02 + 0.97 * static_cast<double>(vop::splitmix64_next(rng) >> 11) * 0x1p-53;
        // Every third trial uses q = 0.01, since the divisor is then 1. The others spread q from
        // 0.001 to about 0.9.
        const double q = (trial % 3 == 0) ? 0.01 / (1 + trial % 3) : 0.001 + 0.9 * static_cast<double>(vop::splitmix64_next(rng) >> 11) * 0x1p-53;
        const std::uint64_t exact = exact_quantile(n, s, q);
        EXPECT_EQ(binomial_quantile(n, s, q), exact) << "n " << n << " s " << s << " q " << q;
        ++checked;
    }
    EXPECT_EQ(checked, 400);
    // At s = 1 or s = 0 the outcome is certain, and with no trials it is zero, whatever q is.
    EXPECT_EQ(binomial_quantile(37, 1.0, 0.01), 37u);
    EXPECT_EQ(binomial_quantile(37, 0.0, 0.01), 0u);
    EXPECT_EQ(binomial_quantile(0, 0.5, 0.01), 0u);
}

TEST(EstimateFactory, AOneRoundFactoryFollowsTheLeadingTermOfDistillation) {
    const auto qubit = vop::estimate::reference_qubit("ns-e3");
    const auto scheme = vop::estimate::assumed_schemes(vop::estimate::InstructionSet::gate)[0];
    // A target one round reaches: the cheapest factory is a single round.
    const auto factory = find_factory(qubit, scheme, 1e-7, 3, 51);
    ASSERT_TRUE(factory.has_value());
    ASSERT_EQ(factory->rounds.size(), 1u);
    const auto& round = factory->rounds[0];
    const double e = qubit.t_error;
    // Distance 1 means bare qubits, which carry the physical Clifford error. From distance 3 on
    // the code's law applies, and (d + 1) / 2 is a whole number because d is odd.
    const double w = round.distance == 1 ? qubit.clifford_error
                                         : 0.03 * std::pow(qubit.clifford_error / 0.01, (round.distance + 1) / 2);
    // Fifteen input states leave an error of third order, so halving e cuts the first term by
    // eight, while the Clifford term is linear in w.
    EXPECT_NEAR(round.output_error, 35 * e * e * e + 7.1 * w, 1e-12 * round.output_error);
    EXPECT_NEAR(round.failure, 15 * e + 356 * w, 1e-15);
    EXPECT_LE(round.output_error, 1e-7);
    EXPECT_GE(round.copies, 1u);
    EXPECT_EQ(factory->qubits, round.copies * round.unit_qubits);
    EXPECT_EQ(factory->duration_ns, round.duration_ns);
    EXPECT_EQ(factory->output_error, round.output_error);
    EXPECT_EQ(factory->outputs, 1u);
    // A target below what three rounds reach finds none.
    EXPECT_FALSE(find_factory(qubit, scheme, 1e-300, 3, 51).has_value());
    // With no rounds allowed there is nothing to build, even for a target that one round reaches
    // above.
    EXPECT_FALSE(find_factory(qubit, scheme, 1e-7, 0, 51).has_value());
}

TEST(EstimateFactory, DeeperTargetsTakeMoreRoundsAndBareQubitsComeFirst) {
    const auto qubit = vop::estimate::reference_qubit("ns-e3");
    const auto scheme = vop::estimate::assumed_schemes(vop::estimate::InstructionSet::gate)[0];
    const auto deep = find_factory(qubit, scheme, 1e-15, 3, 51);
    ASSERT_TRUE(deep.has_value());
    EXPECT_GE(deep->rounds.size(), 2u);
    for (std::size_t j = 1; j < deep->rounds.size(); ++j) {
        // Bare qubits are possible in the first round alone, so the loop starts from the second.
        EXPECT_GE(deep->rounds[j].distance, 3u);
        EXPECT_GE(deep->rounds[j].distance, deep->rounds[j - 1].distance);
        // The round before delivers 15 states for each unit of this one.
        EXPECT_GE(deep->rounds[j - 1].copies, 15 * deep->rounds[j].copies);
    }
    EXPECT_EQ(deep->rounds.back().copies, 1u);
    // A qubit whose bare T gates are far better than its Clifford gates distils from bare qubits.
    vop::estimate::QubitModel bare = qubit;
    // One bare round gives 35 * 1e-12 + 7.1 * 1e-9, about 7.1e-9, which is already under the 1e-8
    // target, so encoding the first round would gain nothing.
    bare.t_error = 1e-4;
    bare.clifford_error = 1e-9;
    const auto first = find_factory(bare, scheme, 1e-8, 3, 51);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->rounds[0].distance, 1u);
}

TEST(EstimateFactory, Counts) {
    EXPECT_EQ(vop::estimate::ceil_count(2.0), 2u);
    EXPECT_EQ(vop::estimate::ceil_count(2.5), 3u);
    // Negative values and NaN become 0 and large ones stop at the top of the range, because
    // converting such doubles to an unsigned integer directly is undefined in C++.
    EXPECT_EQ(vop::estimate::ceil_count(-1.0), 0u);
    EXPECT_EQ(vop::estimate::ceil_count(std::nan("")), 0u);
    EXPECT_EQ(vop::estimate::ceil_count(1e30), ~std::uint64_t{0});
}

}  // namespace
