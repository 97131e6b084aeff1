// Goodness-of-fit tests of sampled counts against a stated distribution: Pearson's chi-squared
// test and the G-test, both read against the chi-squared law. Outcomes are opaque texts in
// bytewise order (std::map's order); every sum and list runs in that order, so a record is the
// same on every platform. Logarithms and exponentials are the portable ones.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/result.hpp"
#include "job/verdict_document.hpp"

namespace vop::verdict {

using CountsMap = std::map<std::string, std::uint64_t>;
using ExpectedMap = std::map<std::string, double>;

// An object's members as doubles (a non-number gives 0); anything else gives an empty map.
ExpectedMap read_distribution(const Json& value);

// An object's members whose values are non-negative integers; anything else gives an empty map.
CountsMap read_counts(const Json& value);

// The record {test, statistic, dof, p_value, alpha, shots, rejected, smallest_expected,
// impossible, impossible_outcomes, note}, or a message for an unknown test, an alpha outside
// (0, 1) or no samples.
Result<Json> goodness_of_fit(const std::string& test, const CountsMap& counts, const ExpectedMap& expected,
                             double alpha);

// The regularised upper incomplete gamma function Q(a, x), a > 0, clamped to [0, 1].
double gamma_q(double a, double x);

// ln Γ(x) for x > 0 (Lanczos, g = 7, nine coefficients).
double ln_gamma(double x);

}  // namespace vop::verdict
