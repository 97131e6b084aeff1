/*
 * Reads digits into a 64-bit value, refusing empty text, other characters and overflow.
 */
#include "core/decimal.hpp"

namespace vop {

std::optional<std::uint64_t> unsigned_decimal(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so nothing wraps: after 1844674407370955161 a 5 fits, a 6
        // does not.
        if (value > (~std::uint64_t{0} - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace vop
