/*
 * Checks the expectation values of Pauli products after noisy Clifford programs, with their
 * standard errors. A helper runs the estimator with a fixed seed and unwraps the result, and the
 * tests compare against values derived by hand. Products with no noise acting on them must come
 * out exact, while noisy ones are sampled and only need to be near. The refusal test calls the
 * estimator directly to read its errors.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/frame/frame.hpp"

namespace vop {
namespace {

using Observables = std::vector<std::vector<PauliTerm>>;

const std::vector<NoisyStep> bell = {noisy_gate({CliffordOp::H, 0, 0}), noisy_gate({CliffordOp::Cx, 0, 1})};

std::vector<ExpectationEstimate> estimate(std::uint32_t n, const std::vector<NoisyStep>& steps, const Observables& obs,
                                          std::uint64_t shots, unsigned threads = 1) {
    auto r = stabilizer_noisy_expectations(n, steps, obs, shots, 3, threads);
    EXPECT_TRUE(r.ok()) << fmt_tableau_error(r.error());
    return r.ok() ? r.value() : std::vector<ExpectationEstimate>{};
}

TEST(NoisyExpectations, NoiselessValuesAreExact) {
    // The Bell state is fixed by ZZ and XX, and their product makes YY equal to -1. A lone Z
    // anticommutes with XX, so its value is 0, and the empty product is the identity, worth 1.
    const Observables obs = {{{0, U'Z'}, {1, U'Z'}}, {{0, U'X'}, {1, U'X'}}, {{0, U'Y'}, {1, U'Y'}}, {{0, U'Z'}}, {}};
    EXPECT_EQ(estimate(2, bell, obs, 1000),
              (std::vector<ExpectationEstimate>{{1, 0}, {1, 0}, {-1, 0}, {0, 0}, {1, 0}}));
    EXPECT_EQ(estimate(2, bell, {}, 1000), std::vector<ExpectationEstimate>{});
}

TEST(NoisyExpectations, DepolarizedBellPair) {
    std::vector<NoisyStep> steps = bell;
    steps.push_back(noisy_depolarizing_1q(0, 0.3));
    // The lower-case z is deliberate: factor letters are accepted in either case.
    const Observables obs = {{{0, U'Z'}, {1, U'z'}}, {{0, U'X'}}};
    const auto one = estimate(2, steps, obs, 100000);
    ASSERT_EQ(one.size(), 2u);
    // X and Y on qubit 0 flip the sign of ZZ, together with probability 0.2, so the mean is 1 - 2
    // * 0.2 = 0.6.
    EXPECT_NEAR(one[0].value, 0.6, 0.01);
    // For values of +1 and -1 the error is sqrt((1 - 0.6^2) / 100000), about 0.00253.
    EXPECT_NEAR(one[0].standard_error, 0.0025, 0.0001);
    // X on qubit 0 anticommutes with ZZ, so it is exactly 0 with no sampling error, noise or not.
    EXPECT_EQ(one[1], (ExpectationEstimate{0, 0}));
    for (unsigned threads : {2u, 3u, 8u}) EXPECT_EQ(estimate(2, steps, obs, 100000, threads), one) << threads;
}

TEST(NoisyExpectations, FewShots) {
    std::vector<NoisyStep> steps = {noisy_gate({CliffordOp::X, 0, 0}), noisy_depolarizing_1q(0, 0.5)};
    // Zero shots must still give +1 or -1, not the NaN of 0 / 0, and a single sample has no spread
    // to report.
    for (std::uint64_t shots : {0u, 1u}) {
        const auto r = estimate(1, steps, {{{0, U'Z'}}}, shots);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_TRUE(r[0].value == 1.0 || r[0].value == -1.0);
        EXPECT_EQ(r[0].standard_error, 0.0);
    }
}

TEST(NoisyExpectations, RefusalsBeforeAnyBatch) {
    struct Case {
        std::vector<NoisyStep> steps;
        Observables obs;
        const char* message;
    };
    // Noise steps are refused before gate qubits, and those before the observables. The last case
    // shows the letter raised to upper case before it is reported.
    const Case cases[] = {
        {{}, {{{5, U'Z'}}}, "qubit 5 of a 4-qubit tableau"},
        {{noisy_dephasing(0, 2.0), noisy_gate({CliffordOp::H, 7, 0})}, {{{5, U'Z'}}}, "2 is not a probability"},
        {{noisy_gate({CliffordOp::H, 7, 0})}, {{{5, U'Z'}}}, "qubit 7 of a 4-qubit tableau"},
        {{}, {{{0, U'Z'}}, {{1, U'Z'}, {1, U'X'}}}, "qubit 1 named twice"},
        {{}, {{{0, U'w'}}}, "'W' is not a Pauli factor"},
    };
    for (const Case& c : cases) {
        auto r = stabilizer_noisy_expectations(4, c.steps, c.obs, 100, 1, 1);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(fmt_tableau_error(r.error()), c.message);
    }
}

}  // namespace
}  // namespace vop
