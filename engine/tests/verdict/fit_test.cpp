/*
 * Checks the goodness-of-fit tests and the special functions under them. gamma_q turns a statistic
 * into a p-value, so it is compared first with reference values and closed forms, as is ln_gamma.
 * goodness_of_fit is then run on counts and expected weights for both the chi-squared and the
 * G-test, and its JSON record is checked for figures, notes and refusals. The last test covers the
 * readers that turn JSON into the two maps it takes.
 */
#include "verdict/fit.hpp"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace vop::verdict {
namespace {

struct GammaCase {
    double a;
    double x;
    double q;
};

// The counts and the expected weights are JSON texts. The two statistics and p-values belong to
// the same data, one pair for each test.
struct FitCase {
    const char* counts;
    const char* expected;
    double chi_statistic;
    double chi_p;
    double g_statistic;
    double g_p;
};

#include "fit_reference.inc"

// Relative to the value while it is above 1e-100, absolute below.
void expect_close(double got, double want, double relative, double absolute) {
    // A p-value far out in the tail needs a relative bound: for 1e-20 and a relative 1e-11 the
    // error may be 1e-31, where an absolute bound would accept 0. For a wanted 0 a relative bound
    // would allow no error at all, so the absolute one takes over.
    if (want > 1e-100) {
        EXPECT_LE(std::abs(got - want), relative * want) << got << " against " << want;
    } else {
        EXPECT_NEAR(got, want, absolute);
    }
}

TEST(GammaQ, AgainstScipy) {
    for (const GammaCase& c : gamma_cases) {
        SCOPED_TRACE("a " + std::to_string(c.a) + " x " + std::to_string(c.x));
        expect_close(gamma_q(c.a, c.x), c.q, 1e-11, 1e-13);
    }
}

TEST(GammaQ, ClosedForms) {
    for (double x : {1e-6, 0.01, 0.3, 1.0, 2.5, 7.0, 20.0, 60.0}) {
        SCOPED_TRACE(x);
        expect_close(gamma_q(1.0, x), std::exp(-x), 1e-12, 1e-15);
        expect_close(gamma_q(0.5, x), std::erfc(std::sqrt(x)), 1e-11, 1e-15);
        // For a whole number k the function is exp(-x) times the sum of x^j / j! for j below k.
        // The loop builds each term from the last: for x = 2.5 and k = 3 it adds 1, 2.5 and 3.125
        // to get 6.625.
        for (int k : {2, 3, 6}) {
            double sum = 0.0, term = 1.0;
            for (int j = 0; j < k; ++j) {
                sum += term;
                term *= x / (j + 1);
            }
            expect_close(gamma_q(k, x), std::exp(-x) * sum, 1e-11, 1e-15);
        }
    }
    // At or below 0 the whole distribution lies above x, so the result is exactly 1. A NaN is
    // passed on and does not turn into a p-value.
    EXPECT_EQ(gamma_q(3.0, 0.0), 1.0);
    EXPECT_EQ(gamma_q(3.0, -1.0), 1.0);
    EXPECT_TRUE(std::isnan(gamma_q(1.0, std::nan(""))));
    // The 5% points of the chi-squared law.
    EXPECT_NEAR(gamma_q(0.5, 3.8414588206941285 / 2), 0.05, 1e-12);
    // The upper tail of a chi-squared law with d degrees of freedom at s is gamma_q(d / 2, s / 2),
    // so 1.5 stands for 3 degrees and the 5.0 below for 10.
    EXPECT_NEAR(gamma_q(1.5, 7.814727903251178 / 2), 0.05, 1e-12);
    EXPECT_NEAR(gamma_q(5.0, 18.30703805327515 / 2), 0.05, 1e-12);
}

TEST(LnGamma, KnownValues) {
    EXPECT_NEAR(ln_gamma(1.0), 0.0, 1e-14);
    EXPECT_NEAR(ln_gamma(2.0), 0.0, 1e-14);
    EXPECT_NEAR(ln_gamma(0.5), 0.5 * std::log(M_PI), 1e-14);
    EXPECT_NEAR(ln_gamma(0.1), std::lgamma(0.1), 1e-13);
    // The value is about 2605, so an absolute 1e-10 is already close to the precision of a double
    // there.
    EXPECT_NEAR(ln_gamma(500.0), std::lgamma(500.0), 1e-10);
}

TEST(GoodnessOfFit, AgainstScipy) {
    for (const FitCase& c : fit_cases) {
        SCOPED_TRACE(c.counts);
        const CountsMap counts = read_counts(Json::parse(c.counts));
        const ExpectedMap expected = read_distribution(Json::parse(c.expected));
        auto chi = goodness_of_fit("chi_squared", counts, expected, 0.05);
        auto g = goodness_of_fit("g_test", counts, expected, 0.05);
        ASSERT_TRUE(chi && g);
        expect_close((*chi)["statistic"].get<double>(), c.chi_statistic, 1e-11, 1e-9);
        expect_close((*chi)["p_value"].get<double>(), c.chi_p, 1e-9, 1e-13);
        expect_close((*g)["statistic"].get<double>(), c.g_statistic, 1e-11, 1e-9);
        expect_close((*g)["p_value"].get<double>(), c.g_p, 1e-9, 1e-13);
        // Rejection is strict: the p-value must be below the level, and one equal to it is not
        // rejected.
        EXPECT_EQ((*chi)["rejected"].get<bool>(), 0.05 > c.chi_p);
    }
}

TEST(GoodnessOfFit, RecordMembersAndNote) {
    auto fit = goodness_of_fit("chi_squared", {{"00", 500}, {"11", 500}}, {{"00", 0.5}, {"11", 0.5}}, 0.05);
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->dump(),
              R"({"test":"chi_squared","statistic":0.0,"dof":1,"p_value":1.0,"alpha":0.05,"shots":1000,"rejected":false,"smallest_expected":500.0,"impossible":[],"impossible_outcomes":0,"note":"Pearson's chi-squared test of 1000 samples against the stated distribution, 1 degrees of freedom"})");

    auto check6 = goodness_of_fit("g_test", {{"00", 520}, {"11", 480}}, {{"00", 0.5}, {"11", 0.5}}, 0.05);
    ASSERT_TRUE(check6);
    // The statistic is 2 (520 ln(520/500) + 480 ln(480/500)), about 1.6004.
    EXPECT_NEAR((*check6)["statistic"].get<double>(), 1.600426939967619, 1e-12);
    EXPECT_NEAR((*check6)["p_value"].get<double>(), 0.20584271761257994, 1e-12);
    EXPECT_EQ((*check6)["note"], "the G-test of 1000 samples against the stated distribution, 1 degrees of freedom");

    // Weights need not sum to 1.
    const CountsMap counts{{"0", 30}, {"1", 70}};
    // Weights are scaled by their sum: 1 and 3 out of 4 expect 25 and 75 of the 100 samples, just
    // as 0.25 and 0.75 do.
    auto weights = goodness_of_fit("chi_squared", counts, {{"0", 1}, {"1", 3}}, 0.05);
    auto probabilities = goodness_of_fit("chi_squared", counts, {{"0", 0.25}, {"1", 0.75}}, 0.05);
    EXPECT_EQ(weights->dump(), probabilities->dump());
}

TEST(GoodnessOfFit, ImpossibleOutcomes) {
    // Only 01 is impossible, with 3 samples where 0 are expected. 10 is missing from the expected
    // map but was sampled 0 times, so it is no evidence against the distribution.
    auto fit = goodness_of_fit("chi_squared", {{"00", 500}, {"01", 3}, {"10", 0}, {"11", 497}},
                               {{"00", 0.5}, {"01", 0.0}, {"11", 0.5}}, 0.05);
    ASSERT_TRUE(fit);
    EXPECT_EQ((*fit)["p_value"], 0.0);
    EXPECT_EQ((*fit)["rejected"], true);
    EXPECT_EQ((*fit)["impossible"].dump(), R"(["01"])");
    EXPECT_EQ((*fit)["note"], "01 sampled, which the stated distribution gives probability 0");

    CountsMap many;
    // The outcomes 100 to 169 are all impossible. The list stops after 64 of them, at 163, and the
    // note counts the other 6, while impossible_outcomes still gives all 70.
    for (int i = 0; i < 70; ++i) many[std::to_string(100 + i)] = 1;
    many["000"] = 5;
    auto seventy = goodness_of_fit("g_test", many, {{"000", 1.0}}, 0.05);
    ASSERT_TRUE(seventy);
    EXPECT_EQ((*seventy)["impossible"].size(), 64u);
    EXPECT_EQ((*seventy)["impossible"][0], "100");
    EXPECT_EQ((*seventy)["impossible_outcomes"], 70);
    const std::string note = (*seventy)["note"];
    const std::string tail = ", 163 and 6 more sampled, which the stated distribution gives probability 0";
    ASSERT_GE(note.size(), tail.size());
    EXPECT_EQ(note.substr(note.size() - tail.size()), tail);

    // With nothing expected there is no smallest expected count, hence the null. The 4 samples are
    // all impossible, which rejects the fit even with 0 degrees of freedom.
    auto empty = goodness_of_fit("chi_squared", {{"0", 4}}, {}, 0.05);
    ASSERT_TRUE(empty);
    EXPECT_EQ((*empty)["dof"], 0);
    EXPECT_TRUE((*empty)["smallest_expected"].is_null());
    EXPECT_EQ((*empty)["rejected"], true);

    // A NaN expectation neither is tested nor makes its outcome impossible.
    auto nan = goodness_of_fit("chi_squared", {{"0", 4}, {"1", 4}}, {{"0", 1.0}, {"1", std::nan("")}}, 0.05);
    ASSERT_TRUE(nan);
    EXPECT_EQ((*nan)["impossible_outcomes"], 0);
    EXPECT_EQ((*nan)["dof"], 0);
}

TEST(GoodnessOfFit, SingleOutcomeSmallCountsAndZeros) {
    auto exact = goodness_of_fit("chi_squared", {{"1", 10}}, {{"1", 1.0}}, 0.05);
    EXPECT_EQ((*exact)["dof"], 0);
    EXPECT_EQ((*exact)["p_value"], 1.0);
    // An outcome with expectation 0 and no samples is left out and does not raise the degrees of
    // freedom or the statistic.
    auto off = goodness_of_fit("chi_squared", {{"1", 10}}, {{"1", 1.0}, {"0", 0.0}}, 0.05);
    EXPECT_EQ((*off)["p_value"], 1.0);

    auto small = goodness_of_fit("chi_squared", {{"0", 5}, {"1", 5}}, {{"0", 0.25}, {"1", 0.75}}, 0.05);
    EXPECT_EQ((*small)["note"],
              "Pearson's chi-squared test of 10 samples against the stated distribution, 1 degrees of freedom; its "
              "chi-squared law is asymptotic, and the smallest expected count here is 2.50, under 5, so the p-value "
              "is a rougher approximation");
    // Here the smallest expected count is exactly 5, and the warning is for counts under 5, so the
    // note stays short. Above it was 10 times 0.25 = 2.5.
    auto five = goodness_of_fit("chi_squared", {{"0", 5}, {"1", 5}}, {{"0", 0.5}, {"1", 0.5}}, 0.05);
    EXPECT_EQ((*five)["note"], "Pearson's chi-squared test of 10 samples against the stated distribution, 1 degrees of freedom");

    // The G-test skips a zero count in its sum, which still counts towards dof.
    auto g = goodness_of_fit("g_test", {{"0", 10}, {"1", 0}}, {{"0", 0.5}, {"1", 0.5}}, 0.05);
    EXPECT_EQ((*g)["dof"], 1);
    // Only the first outcome adds to the sum: 2 * 10 * ln(10 / 5) = 20 ln 2. The logarithm of the
    // zero count would be infinite, so that term cannot be calculated directly.
    EXPECT_NEAR((*g)["statistic"].get<double>(), 20.0 * std::log(2.0), 1e-12);
}

TEST(GoodnessOfFit, Refusals) {
    const CountsMap counts{{"0", 1}};
    const ExpectedMap expected{{"0", 1.0}};
    // The first case has a wrong name and a wrong level, and the name is what gets reported. The
    // level must lie strictly between 0 and 1, and counts that add up to 0 are refused as no
    // samples.
    const std::pair<Result<Json>, const char*> cases[] = {
        {goodness_of_fit("z_test", counts, expected, 0.0), "z_test: the tests are chi_squared and g_test"},
        {goodness_of_fit("g_test", counts, expected, 0.0), "a significance level is between 0 and 1, as 0.01"},
        {goodness_of_fit("g_test", counts, expected, 1.0), "a significance level is between 0 and 1, as 0.01"},
        {goodness_of_fit("g_test", counts, expected, std::nan("")), "a significance level is between 0 and 1, as 0.01"},
        {goodness_of_fit("g_test", {{"0", 0}}, expected, 0.5), "no samples to test"},
    };
    for (const auto& [answer, message] : cases) {
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), message);
    }
}

TEST(GoodnessOfFit, Readers) {
    // The two readers treat bad values differently. A weight that is not a number stays in the map
    // as 0, which makes its outcome impossible if it is sampled. A count that is negative,
    // fractional in type such as 2.0, or a string is dropped, while a true 0 is kept.
    EXPECT_EQ(read_distribution(Json::parse(R"({"0": 1, "1": "x", "2": 0.5})")),
              (ExpectedMap{{"0", 1.0}, {"1", 0.0}, {"2", 0.5}}));
    EXPECT_TRUE(read_distribution(Json::parse("[1]")).empty());
    EXPECT_EQ(read_counts(Json::parse(R"({"0": 3, "1": -1, "2": 2.0, "3": "4", "4": 0})")),
              (CountsMap{{"0", 3}, {"4", 0}}));
    EXPECT_TRUE(read_counts(Json::parse("7")).empty());
}

}  // namespace
}  // namespace vop::verdict
