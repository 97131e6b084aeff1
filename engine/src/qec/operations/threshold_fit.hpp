// The threshold law P(d) = a (p / p*)^((d + 1) / 2) per round, fitted to memory experiments by
// least squares on ln P - x ln p = ln a - x ln p* (x = (d + 1) / 2), each point weighted by its
// failures. The sums run in point order from -0.0 with the engine's own logarithm and
// exponential, so every caller gets the same bits; the resource estimate fits its calibration
// table with it too.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vop::qec {

struct ThresholdPoint {
    double p = 0.0;
    std::uint64_t shots = 0;
    std::uint64_t failures = 0;
    std::uint32_t distance = 0;
    std::uint32_t rounds = 1;
};

struct ThresholdFit {
    double prefactor = 0.0;  // a
    double threshold = 0.0;  // p*
};

// The failure rate of one round: with P = failures / shots held below 1/2,
// (1 - exp(ln(1 - 2P) / rounds)) / 2. Shots and rounds at least 1.
double per_round_rate(const ThresholdPoint& point);

// Nothing when no point has failures, the weights sum to 0, or every point with failures has
// the same distance.
std::optional<ThresholdFit> fit_threshold_law(const std::vector<ThresholdPoint>& points);

}  // namespace vop::qec
