/*
 * Reads unsigned whole numbers from text or JSON and lowers ASCII letters, returning nothing
 * instead of a clamped or wrapped number when the input does not fit.
 */
#include "lib/number_text.hpp"

namespace vop::qpu {

std::optional<std::uint64_t> read_decimal_u64(std::string_view text) {
    std::size_t i = !text.empty() && text[0] == '+' ? 1 : 0;
    // Refuses both the empty text and a lone '+', which hold no digit.
    if (i == text.size()) return std::nullopt;
    std::uint64_t v = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        auto d = static_cast<std::uint64_t>(c - '0');
        // Tests v * 10 + d against the limit without computing it, as the product could wrap. With
        // v = 1844674407370955161 a last digit 5 is accepted and 6 is refused.
        if (v > (UINT64_MAX - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

std::optional<std::uint64_t> json_whole_unsigned(const Json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    // A JSON integer made from a signed C++ value is stored as signed even when positive, so this
    // second test is needed.
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(value.get<std::int64_t>());
    return std::nullopt;
}

std::string ascii_lowercase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return text;
}

}  // namespace vop::qpu
