// Shot estimates on their SplitMix64 streams and the fits back to noise zero: the weights
// against Lagrange interpolation and least squares in exact fractions.
#include "mitigate/shots.hpp"

#include <cmath>
#include <numeric>

#include <gtest/gtest.h>

namespace vop::mitigate {
namespace {

// A fraction in lowest terms with a positive denominator.
struct Fraction {
    // The default is zero, written 0/1.
    std::int64_t num = 0;
    std::int64_t den = 1;
};
// d must not be 0. The sign moves to the numerator, and zero becomes 0/1 because gcd(0, d) is d,
// so equal fractions have equal fields.
Fraction reduced(std::int64_t n, std::int64_t d) {
    if (d < 0) n = -n, d = -d;
    const std::int64_t g = std::gcd(n, d);
    return {n / g, d / g};
}
// Reducing after each operation keeps the products small enough for 64 bits and lets the test
// compare num and den directly.
Fraction operator*(Fraction a, Fraction b) { return reduced(a.num * b.num, a.den * b.den); }
Fraction operator+(Fraction a, Fraction b) { return reduced(a.num * b.den + b.num * a.den, a.den * b.den); }
Fraction operator/(Fraction a, Fraction b) { return reduced(a.num * b.den, a.den * b.num); }
double value(Fraction f) { return static_cast<double>(f.num) / static_cast<double>(f.den); }

// Weight i is the product over l ≠ i of (0 − x_l)/(x_i − x_l), so the points must be distinct. For
// {1, 3, 5} the first is (−3/−2)·(−5/−4) = 15/8.
std::vector<Fraction> lagrange_at_zero(const std::vector<std::int64_t>& x) {
    std::vector<Fraction> out;
    for (std::size_t i = 0; i < x.size(); ++i) {
        Fraction w{1, 1};
        for (std::size_t l = 0; l < x.size(); ++l) {
            if (l != i) w = w * (Fraction{-x[l], 1} / Fraction{x[i] - x[l], 1});
        }
        out.push_back(w);
    }
    return out;
}

// The intercept of the least-squares line through (x_i, y_i) is Σ c_i y_i with
// c_i = (Σx² − x_i Σx) / (r Σx² − (Σx)²).
std::vector<Fraction> intercept_weights(const std::vector<std::int64_t>& x) {
    std::int64_t sx = 0, sxx = 0;
    for (const std::int64_t v : x) sx += v, sxx += v * v;
    const std::int64_t r = static_cast<std::int64_t>(x.size());
    std::vector<Fraction> out;
    // For {1, 3, 5}, Σx = 9 and Σx² = 35, so the denominator is 3·35 − 81 = 24 and the weights are
    // 26/24, 8/24 and −10/24.
    for (const std::int64_t v : x) out.push_back(reduced(sxx - v * sx, r * sxx - sx * sx));
    return out;
}

std::vector<double> weights(Extrapolation fit, const std::vector<std::int64_t>& x) {
    std::vector<double> xs(x.begin(), x.end());
    return extrapolation_weights(fit, xs);
}

// The sets include one out of order, as weights must follow the caller's order, and one without
// scale 1.
TEST(Extrapolation, WeightsAgainstExactFractions) {
    const std::vector<std::vector<std::int64_t>> sets = {{1, 3, 5}, {1, 3}, {5, 1, 3}, {1, 3, 5, 7, 9}, {3, 5, 7}};
    for (const auto& x : sets) {
        const std::vector<Fraction> lagrange = lagrange_at_zero(x);
        const std::vector<Fraction> least = intercept_weights(x);
        const std::vector<double> r = weights(Extrapolation::richardson, x);
        const std::vector<double> l = weights(Extrapolation::linear, x);
        const std::vector<double> e = weights(Extrapolation::exponential, x);
        Fraction sum{0, 1};
        for (std::size_t i = 0; i < x.size(); ++i) {
            EXPECT_NEAR(r[i], value(lagrange[i]), 1e-13) << i;
            EXPECT_NEAR(l[i], value(least[i]), 1e-13) << i;
            // The exponential fit is a straight line through the logarithms, so it uses the linear
            // weights unchanged.
            EXPECT_EQ(e[i], l[i]);
            sum = sum + lagrange[i];
        }
        // Weights that add up to 1 return a constant unchanged.
        EXPECT_EQ(sum.num, 1);
        EXPECT_EQ(sum.den, 1);
    }
    EXPECT_EQ(weights(Extrapolation::richardson, {1, 3, 5}), (std::vector<double>{15.0 / 8, -5.0 / 4, 3.0 / 8}));
    EXPECT_EQ(weights(Extrapolation::richardson, {1, 3}), (std::vector<double>{1.5, -0.5}));
    const std::vector<double> linear = weights(Extrapolation::linear, {1, 3, 5});
    EXPECT_NEAR(linear[0], 13.0 / 12, 1e-15);
    EXPECT_NEAR(linear[1], 1.0 / 3, 1e-15);
    EXPECT_NEAR(linear[2], -5.0 / 12, 1e-15);
}

TEST(Extrapolation, Estimates) {
    const std::vector<ScalePoint> points = {{1, 0.8, 0.01}, {3, 0.5, 0.02}, {5, 0.3, 0.03}};
    auto richardson = extrapolate_to_zero(Extrapolation::richardson, points);
    ASSERT_TRUE(richardson.ok());
    EXPECT_NEAR(richardson->first, 15.0 / 8 * 0.8 - 5.0 / 4 * 0.5 + 3.0 / 8 * 0.3, 1e-15);
    // The errors are taken as independent: each is multiplied by its weight and they add in
    // squares.
    EXPECT_NEAR(richardson->second,
                std::sqrt(std::pow(15.0 / 8 * 0.01, 2) + std::pow(5.0 / 4 * 0.02, 2) + std::pow(3.0 / 8 * 0.03, 2)), 1e-15);

    auto exponential = extrapolate_to_zero(Extrapolation::exponential, points);
    ASSERT_TRUE(exponential.ok());
    const double log_estimate = 13.0 / 12 * std::log(0.8) + 1.0 / 3 * std::log(0.5) - 5.0 / 12 * std::log(0.3);
    EXPECT_NEAR(exponential->first, std::exp(log_estimate), 1e-14);
    EXPECT_NEAR(exponential->first, 1.029, 5e-4);  // above 1, not clipped
    // The error of ln v is s/v, so the weighted relative errors add in squares, and the estimate
    // scales the result back.
    EXPECT_NEAR(exponential->second,
                exponential->first * std::sqrt(std::pow(13.0 / 12 * 0.01 / 0.8, 2) + std::pow(1.0 / 3 * 0.02 / 0.5, 2) +
                                               std::pow(5.0 / 12 * 0.03 / 0.3, 2)),
                1e-14);
    // With all values negative the fit runs on their magnitudes and the sign is put back, so the
    // result is the exact mirror image.
    const std::vector<ScalePoint> negative = {{1, -0.8, 0.01}, {3, -0.5, 0.02}, {5, -0.3, 0.03}};
    EXPECT_EQ(extrapolate_to_zero(Extrapolation::exponential, negative)->first, -exponential->first);

    const std::string message =
        "mitigate: exponential extrapolation needs the values to keep one sign and never be zero: use linear or richardson";
    // A change of sign, a zero at the last point and a zero at the first: none has a usable set of
    // logarithms. The linear fit below takes the first list without trouble.
    const std::vector<std::vector<ScalePoint>> refused = {
        {{1, 0.8, 0}, {3, -0.1, 0}, {5, 0.3, 0}}, {{1, 0.8, 0}, {3, 0.0, 0}}, {{1, 0.0, 0}, {3, 0.5, 0}}};
    for (const auto& list : refused) EXPECT_EQ(extrapolate_to_zero(Extrapolation::exponential, list).error(), message);
    EXPECT_TRUE(extrapolate_to_zero(Extrapolation::linear, refused[0]).ok());
}

// The stream rule written out plainly: stream j starts at j·golden XOR seed'.
TEST(ShotEstimate, StreamRule) {
    // shot_estimate takes the seed already mixed, so the caller applies shot_seed_mix once.
    const std::uint64_t seed = 12345 ^ shot_seed_mix;
    const double exact = 0.3;
    for (const std::uint64_t j : {1ull, 2ull, 7ull}) {
        std::uint64_t state = (j * 0x9e3779b97f4a7c15ull) ^ seed;
        std::uint64_t k = 0;
        for (int i = 0; i < 1000; ++i) {
            state += 0x9e3779b97f4a7c15ull;
            std::uint64_t z = state;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
            // SplitMix64's last step, z ^ (z >> 31), is merged with the shift by 11 that keeps the
            // top 53 bits, hence the shifts by 11 and 42. The result lies in [0, 1).
            const double u = static_cast<double>((z >> 11) ^ (z >> 42)) * 0x1p-53;
            // An expectation of 0.3 means outcome +1 with probability (1 + 0.3)/2 = 0.65.
            if (0.65 > u) ++k;
        }
        const auto [v, s] = shot_estimate(exact, 1000, seed, j);
        EXPECT_EQ(v, 2.0 * k / 1000 - 1) << j;
        // The mean of n outcomes of ±1 has variance (1 − v²)/n, taken at the estimate v and not at
        // the exact value.
        EXPECT_EQ(s, std::sqrt((1 - v * v) / 1000));
    }
    // Since u lies in [0, 1), probability 1 hits on each shot and probability 0 on none, so both
    // ends are exact with error 0.
    EXPECT_EQ(shot_estimate(1.0, 100, seed, 1), (std::pair<double, double>{1.0, 0.0}));
    EXPECT_EQ(shot_estimate(-1.0, 100, seed, 1), (std::pair<double, double>{-1.0, 0.0}));
    EXPECT_EQ(shot_estimate(3.0, 10, seed, 1).first, 1.0);  // clamped to a probability
}

}  // namespace
}  // namespace vop::mitigate
