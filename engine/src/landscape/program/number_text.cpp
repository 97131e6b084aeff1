/*
 * Writes whole numbers in decimal with commas, the signed form reusing the unsigned one.
 */
#include "landscape/program/number_text.hpp"

namespace vop::landscape {

std::string grouped_decimal(std::uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string grouped_decimal(std::int64_t value) {
    if (value >= 0) return grouped_decimal(static_cast<std::uint64_t>(value));
    // Negating in unsigned arithmetic stays defined for the smallest int64, whose magnitude no
    // int64 can hold.
    return "-" + grouped_decimal(0 - static_cast<std::uint64_t>(value));
}

}  // namespace vop::landscape
