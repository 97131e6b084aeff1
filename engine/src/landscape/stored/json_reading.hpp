// Small readers the stored landscape checks share: a member looked up without throwing, a
// member given (present and not null), and decimal integers read without overflow.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vop::landscape {

// The member, or null when the value is not an object or lacks it.
inline const nlohmann::ordered_json* json_at(const nlohmann::ordered_json& value, std::string_view name) {
    if (!value.is_object()) return nullptr;
    const auto it = value.find(name);
    return it == value.end() ? nullptr : &*it;
}

// The member when present and not null.
inline const nlohmann::ordered_json* given(const nlohmann::ordered_json& value, std::string_view name) {
    const auto* at = json_at(value, name);
    return at && !at->is_null() ? at : nullptr;
}

// One or more decimal digits (after an optional '+' when allowed) whose value fits 64 bits.
inline std::optional<std::uint64_t> unsigned_decimal(std::string_view text, bool allow_plus) {
    if (allow_plus && !text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto d = static_cast<std::uint64_t>(c - '0');
        if (v > (UINT64_MAX - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

// An optional '+' or '-' and one or more digits, within the signed 64-bit range.
inline std::optional<std::int64_t> signed_decimal(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative || (!text.empty() && text.front() == '+')) text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    const auto magnitude = unsigned_decimal(text, false);
    if (!magnitude) return std::nullopt;
    if (negative) {
        if (*magnitude > std::uint64_t{1} << 63) return std::nullopt;
        return static_cast<std::int64_t>(0 - *magnitude);
    }
    if (*magnitude > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(*magnitude);
}

}  // namespace vop::landscape
