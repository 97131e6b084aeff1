// A member of a JSON value looked up leniently: nothing when the value is not an object or
// has no member of that name.
#pragma once

#include <nlohmann/json.hpp>

namespace vop::study {

inline const nlohmann::ordered_json* study_member(const nlohmann::ordered_json& value, const char* name) {
    if (!value.is_object()) return nullptr;
    const auto it = value.find(name);
    return it == value.end() ? nullptr : &*it;
}

}  // namespace vop::study
