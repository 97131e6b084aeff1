/*
 * Formats states and energies as short text, and copies a reading without its uncertainty.
 * energy_text picks the unit and leaves the rounding to two_digit_text.
 */
#include "landscape/texts.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vop::landscape {

std::string state_text(const State& state) {
    std::string text;
    text.reserve(state.size());
    for (std::int8_t cell : state) text += cell == 1 ? '+' : cell == -1 ? '-' : '0';
    return text;
}

std::string two_digit_text(double x) {
    // Zero and the infinities must return early, because the scaling loops below would not end on
    // them.
    if (x == 0) return "0";
    if (!std::isfinite(x)) return std::isnan(x) ? "NaN" : (x > 0 ? "inf" : "-inf");
    double magnitude = std::fabs(x);
    int d = 0;
    while (magnitude >= 10) {
        magnitude /= 10;
        ++d;
    }
    while (magnitude < 1) {
        magnitude *= 10;
        --d;
    }
    // k is the number of decimals that leaves two digits, negative for large values: 1234 has d =
    // 3 and k = -2, giving 1200; 0.0456 has k = 3, giving 0.046.
    const int k = 1 - d;
    double p = 1;
    for (int i = 0; i < std::abs(k); ++i) p *= 10;
    if (k < 0) p = 1 / p;
    const double v = std::floor(x * p + 0.5) / p;
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", k > 0 ? k : 0, v);
    return text;
}

std::string energy_text(double picojoules) {
    struct Row {
        double at;
        const char* unit;
    };
    static const Row rows[] = {{1e15, "kJ"}, {1e12, "J"}, {1e9, "mJ"}, {1e6, "µJ"}, {1e3, "nJ"}, {1, "pJ"}};
    for (const Row& row : rows)
        if (picojoules >= row.at) return two_digit_text(picojoules / row.at) + " " + row.unit;
    return two_digit_text(picojoules) + " pJ";
}

nlohmann::ordered_json without_energy_uncertainty(const nlohmann::ordered_json& value) {
    nlohmann::ordered_json copy = value;
    if (copy.is_object()) copy.erase("energy_uncertainty");
    return copy;
}

}  // namespace vop::landscape
