// How the taste and convergence answers write a fractional number: to the nearest thousandth,
// halves away from zero, and null when the result is not finite. Comparisons use the value
// before rounding; only what is written is rounded.
#pragma once

#include <cmath>

#include <nlohmann/json.hpp>

namespace vop::taste {

using Json = nlohmann::ordered_json;

inline double round3_value(double x) { return std::round(x * 1000.0) / 1000.0; }

inline Json round3(double x) {
    const double r = round3_value(x);
    if (!std::isfinite(r)) return Json(nullptr);
    return Json(r);
}

}  // namespace vop::taste
