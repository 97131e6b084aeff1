#include "qec/operations/threshold_fit.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace vop::qec {
namespace {

TEST(ThresholdFit, PerRoundRate) {
    EXPECT_NEAR(per_round_rate({0.01, 10, 6, 3, 1}), 0.499999, 1e-15);
    // (1 - (0.000002)^(1/3)) / 2, with 1 - 2 * 0.499999 as doubles make it.
    EXPECT_NEAR(per_round_rate({0.01, 10, 6, 3, 3}), (1 - std::cbrt(1 - 2 * 0.499999)) / 2, 1e-15);
    EXPECT_NEAR(per_round_rate({0.01, 10, 6, 3, 3}), (1 - std::cbrt(0.000002)) / 2, 1e-12);
    EXPECT_EQ(per_round_rate({0.01, 10, 0, 3, 5}), 0.0);
    EXPECT_NEAR(per_round_rate({0.01, 1000, 37, 3, 1}), 0.037, 1e-16);
    // Two rounds at per-round q fail when exactly one fails: 2q(1 - q).
    const double q = 0.1;
    EXPECT_NEAR(per_round_rate({0.01, 1000000, static_cast<std::uint64_t>(2 * q * (1 - q) * 1000000), 3, 2}), q, 1e-12);
}

TEST(ThresholdFit, WorkedExample) {
    // p = 0.004, P3 = 0.01 and P5 = 0.002 at one round: p* = 0.02 and a = 0.25, whatever the weights.
    const auto fit = fit_threshold_law({{0.004, 100000, 1000, 3, 1}, {0.004, 500000, 1000, 5, 1}});
    ASSERT_TRUE(fit.has_value());
    EXPECT_NEAR(fit->threshold, 0.02, 1e-12);
    EXPECT_NEAR(fit->prefactor, 0.25, 1e-10);
    const auto weighted = fit_threshold_law({{0.004, 100000, 1000, 3, 1}, {0.004, 5000000, 10000, 5, 1}});
    ASSERT_TRUE(weighted.has_value());
    EXPECT_NEAR(weighted->threshold, 0.02, 1e-12);
    EXPECT_NEAR(weighted->prefactor, 0.25, 1e-10);
}

TEST(ThresholdFit, NoFit) {
    EXPECT_FALSE(fit_threshold_law({}).has_value());
    EXPECT_FALSE(fit_threshold_law({{0.004, 100, 0, 3, 1}, {0.004, 100, 0, 5, 1}}).has_value());
    // Failures at one distance only, however many rates.
    EXPECT_FALSE(fit_threshold_law({{0.004, 100, 3, 3, 1}, {0.008, 100, 9, 3, 1}, {0.004, 100, 0, 5, 1}}).has_value());
    // A point without failures is left out, even the one with the most shots.
    const auto with = fit_threshold_law({{0.004, 100000, 1000, 3, 1}, {0.004, 500000, 1000, 5, 1},
                                         {0.004, 90000000, 0, 7, 1}});
    ASSERT_TRUE(with.has_value());
    EXPECT_NEAR(with->threshold, 0.02, 1e-12);
}

}  // namespace
}  // namespace vop::qec
