// The study's sums run in list order from negative zero, so every figure is the same bit for
// bit whoever computes it.
#pragma once

#include <vector>

namespace vop::study {

inline double sum_in_order(const std::vector<double>& xs) {
    double sum = -0.0;
    for (double x : xs) sum += x;
    return sum;
}

// NaN for no values.
inline double mean_in_order(const std::vector<double>& xs) { return sum_in_order(xs) / static_cast<double>(xs.size()); }

}  // namespace vop::study
