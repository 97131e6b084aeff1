/*
 * Writes angles as short text and a gate as one line. angle_text scales angle/π by each
 * denominator in turn; the first product close enough to a whole number goes through saturate to
 * fraction_text, and an angle that matches none goes to radians_text. gate_line_text sends its
 * parameters through the same path.
 */
#include "draw/angle_text.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numeric>

namespace vop::draw {

namespace {

constexpr double pi = 3.141592653589793;
// Ascending, so a match comes with the smallest denominator: π/2 is met at 2, before 4 or 8.
constexpr int denominators[] = {1, 2, 3, 4, 6, 8, 12, 16};

// Casting a double outside the 64-bit range is undefined, so huge multiples are clamped first.
std::int64_t saturate(double k) {
    if (k >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (k <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(k);
}

std::string radians_text(double angle) {
    if (std::isnan(angle)) return "NaN";
    if (std::isinf(angle)) return angle > 0 ? "inf" : "-inf";
    // glibc's fixed conversion is correctly rounded.
    char buffer[400];
    // 400 characters hold the largest double: 309 digits, sign, point and four decimals.
    std::snprintf(buffer, sizeof buffer, "%.4f", angle);
    std::string text = buffer;
    while (!text.empty() && text.back() == '0') text.pop_back();
    while (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

std::string fraction_text(std::int64_t k, std::int64_t d) {
    // Negated as unsigned, since the lowest int64 has no positive counterpart.
    const std::uint64_t magnitude = k < 0 ? 0 - static_cast<std::uint64_t>(k) : static_cast<std::uint64_t>(k);
    const std::uint64_t g = std::max<std::uint64_t>(1, std::gcd(magnitude, static_cast<std::uint64_t>(d)));
    const std::int64_t n = k / static_cast<std::int64_t>(g);
    const std::int64_t m = d / static_cast<std::int64_t>(g);
    if (n == 0) return "0";
    std::string text;
    if (n == 1) {
        text = "π";
    } else if (n == -1) {
        text = "-π";
    } else {
        text = std::to_string(n) + "π";
    }
    if (m != 1) text += '/' + std::to_string(m);
    return text;
}

}  // namespace

std::string angle_text(double angle) {
    const double t = angle / pi;
    for (const int d : denominators) {
        const double scaled = d * t;
        const double k = std::round(scaled);
        // -3π/4 gives -1.5 at 2 and -3 at 4, hence "-3π/4". For an infinity the difference is NaN,
        // which fails the test.
        if (std::fabs(scaled - k) < 1e-9) return fraction_text(saturate(k), d);
    }
    return radians_text(angle);
}

std::string gate_line_text(const qasm::Op& op) {
    std::string line(qasm::gate_kind_qasm_name(op.kind));
    if (!op.params.empty()) {
        line += '(';
        for (std::size_t i = 0; i < op.params.size(); ++i) {
            if (i > 0) line += ", ";
            line += angle_text(op.params[i]);
        }
        line += ')';
    }
    line += ' ';
    for (std::size_t i = 0; i < op.qubits.size(); ++i) {
        if (i > 0) line += ", ";
        line += 'q' + std::to_string(op.qubits[i]);
    }
    return line;
}

}  // namespace vop::draw
