/*
 * Simulates finite shots on exact expectation values and extrapolates the noisy values to zero
 * noise. A ShotStream is a random sequence fixed by the mixed seed and a stream number, so an
 * estimate can be repeated from those two. Each fit is reduced to one weight per factor, used for
 * both the value and its error bar.
 */
#include "mitigate/shots.hpp"

#include <cmath>

#include "core/portable_math.hpp"
#include "core/splitmix.hpp"

namespace vop::mitigate {

ShotStream::ShotStream(std::uint64_t mixed, std::uint64_t stream) : state_((stream * splitmix64_increment) ^ mixed) {}

std::uint64_t ShotStream::draw() { return splitmix64_next(state_); }

// The top 53 bits fit a double exactly, giving a value from 0 up to but not including 1.
double ShotStream::uniform() { return static_cast<double>(draw() >> 11) * 0x1p-53; }

double ShotStream::estimate(double exact, std::uint64_t shots) {
    // An expectation e of ±1 outcomes means +1 comes with chance (e + 1) / 2; the clamp absorbs
    // rounding outside -1 to 1.
    const double p = std::min(1.0, std::max(0.0, (exact + 1.0) * 0.5));
    std::uint64_t k = 0;
    // As draws stay below 1, p = 1 counts every shot and p = 0 none. 75 hits in 100 give 0.5.
    for (std::uint64_t i = 0; i < shots; ++i) k += p > uniform() ? 1 : 0;
    return static_cast<double>(2 * k) / static_cast<double>(shots) + -1.0;
}

double shot_stderr(double value, std::uint64_t shots) {
    return std::sqrt(std::max(1.0 - value * value, 0.0) / static_cast<double>(shots));
}

std::pair<double, double> shot_estimate(double exact, std::uint64_t shots, std::uint64_t mixed, std::uint64_t j) {
    ShotStream stream(mixed, j);
    const double value = stream.estimate(exact, shots);
    return {value, shot_stderr(value, shots)};
}

std::vector<double> extrapolation_weights(Extrapolation fit, std::span<const double> x) {
    const std::size_t r = x.size();
    std::vector<double> c(r, 0.0);
    if (fit == Extrapolation::richardson) {
        for (std::size_t i = 0; i < r; ++i) {
            double w = 1.0;
            for (std::size_t l = 0; l < r; ++l) {
                // Lagrange weights at zero: factors 1, 3, 5 give 1.875, -1.25 and 0.375, which sum
                // to 1. Equal factors would divide by zero.
                if (l != i) w = w * ((0.0 - x[l]) / (x[i] - x[l]));
            }
            c[i] = w;
        }
        return c;
    }
    double sum = -0.0;
    for (const double xi : x) sum = sum + xi;
    const double mean = sum / static_cast<double>(r);
    double s = -0.0;
    for (const double xi : x) s = s + (xi - mean) * (xi - mean);
    // The intercept of a least-squares line, written as weights: factors 1, 3, 5 give about 1.083,
    // 0.333 and -0.417.
    for (std::size_t i = 0; i < r; ++i) c[i] = 1.0 / static_cast<double>(r) - ((x[i] - mean) * mean) / s;
    return c;
}

Result<std::pair<double, double>> extrapolate_to_zero(Extrapolation fit, std::span<const ScalePoint> points) {
    std::vector<double> x;
    for (const ScalePoint& p : points) x.push_back(p.factor);
    const std::vector<double> c = extrapolation_weights(fit, x);
    double estimate = -0.0;
    double variance = -0.0;
    if (fit != Extrapolation::exponential) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            estimate = estimate + c[i] * points[i].value;
            variance = variance + ((c[i] * c[i]) * points[i].stderr_) * points[i].stderr_;
        }
        return std::pair{estimate, std::sqrt(variance)};
    }
    // The exponential is a straight line through the logarithms of the magnitudes, so all points
    // must share the first one's sign, which is put back at the end.
    const bool negative = std::signbit(points.front().value);
    for (const ScalePoint& p : points) {
        if (p.value == 0.0 || std::isnan(p.value) || std::signbit(p.value) != negative) {
            return fail(run::mitigate_message(
                "exponential extrapolation needs the values to keep one sign and never be zero: use linear or "
                "richardson"));
        }
    }
    double log_sum = -0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        log_sum = log_sum + c[i] * portable_log(std::fabs(points[i].value));
        // The error of a logarithm is the relative error of its value, so the result's bar is
        // scaled back by the estimate.
        const double s = points[i].stderr_ / points[i].value;
        variance = variance + ((c[i] * c[i]) * s) * s;
    }
    estimate = (negative ? -1.0 : 1.0) * portable_exp(log_sum);
    return std::pair{estimate, std::fabs(estimate) * std::sqrt(variance)};
}

}  // namespace vop::mitigate
