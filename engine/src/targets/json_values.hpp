// How the target readers take values from parsed JSON: numbers by the kind they were written in
// (a whole number without fraction or exponent is an integer; 5.0 and 5e0 are not), and a value
// quoted in a message as its compact JSON text.
#pragma once

#include "json/json_write.hpp"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vop::targets {

using Json = nlohmann::ordered_json;

// A whole number written without fraction or exponent and not negative ("-0" counts as 0).
inline std::optional<std::uint64_t> json_unsigned(const Json* value) {
    if (value == nullptr) return std::nullopt;
    if (value->is_number_unsigned()) return value->get<std::uint64_t>();
    if (value->is_number_integer() && value->get<std::int64_t>() == 0) return 0;
    return std::nullopt;
}

// Any finite number, as the nearest double.
inline std::optional<double> json_number(const Json* value) {
    if (value == nullptr || !value->is_number()) return std::nullopt;
    const double x = value->get<double>();
    if (!std::isfinite(x)) return std::nullopt;
    return x;
}

inline const std::string* json_string(const Json* value) {
    if (value == nullptr || !value->is_string()) return nullptr;
    return value->get_ptr<const std::string*>();
}

// The member of an object, or null when the value is not an object or has no such member.
inline const Json* json_member(const Json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

// The same through a pointer that may be null.
inline const Json* json_member(const Json* object, const char* name) {
    return object == nullptr ? nullptr : json_member(*object, name);
}

inline std::string json_compact(const Json& value) { return compact_json_text(value); }

}  // namespace vop::targets
