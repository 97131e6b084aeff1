// Simulated shot noise and the fits back to noise zero, shared by the arms. An exact ±1-valued
// expectation measured with N shots is N coin tosses on a SplitMix64 stream; stream j starts in
// the state j·0x9e3779b97f4a7c15 XOR seed', seed' the options' seed XOR 0x6d171647a7e30001.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "mitigate/options.hpp"

namespace vop::mitigate {

inline constexpr std::uint64_t shot_seed_mix = 0x6d171647a7e30001ull;

// The seed' of the options' seed.
inline std::uint64_t mixed_seed(std::uint64_t seed) { return seed ^ shot_seed_mix; }

// One stream: its draws, its uniforms (the top 53 bits times 2^-53) and shot estimates that
// continue it.
class ShotStream {
public:
    ShotStream(std::uint64_t mixed_seed, std::uint64_t stream);
    std::uint64_t draw();
    double uniform();
    // 2k/N − 1, k the draws of N below p = (exact + 1)/2 limited to [0, 1].
    double estimate(double exact, std::uint64_t shots);

private:
    std::uint64_t state_;
};

// √(max(1 − v², 0) / N).
double shot_stderr(double value, std::uint64_t shots);

// (value, stderr) of `exact` measured with `shots` shots on stream j.
std::pair<double, double> shot_estimate(double exact, std::uint64_t shots, std::uint64_t mixed_seed, std::uint64_t j);

// One noise scale's point for one observable.
struct ScalePoint {
    double factor = 0.0;
    double value = 0.0;
    double stderr_ = 0.0;
};

// The weights c_i whose sum Σ c_i y_i is the fit's value at x = 0: Lagrange's for Richardson,
// the least-squares intercept's for linear and exponential (the latter on ln|y|).
std::vector<double> extrapolation_weights(Extrapolation fit, std::span<const double> factors);

// (estimate, error bar) at noise zero; at least two points with distinct factors. The
// exponential fit fails, with its "mitigate: " message, on values that are zero or change sign.
Result<std::pair<double, double>> extrapolate_to_zero(Extrapolation fit, std::span<const ScalePoint> points);

}  // namespace vop::mitigate
