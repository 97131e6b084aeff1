// Objects built member by member: room made once for the members to come (an object's members
// are a vector whose names are copied, not moved, when it grows), and a member whose name the
// caller knows to be new appended straight to the end, with no search for an earlier one (the
// records the planner builds for every route are built this way, many times a plan).
#pragma once

#include <cstddef>
#include <utility>

#include <nlohmann/json.hpp>

namespace vop::planner {

inline nlohmann::ordered_json object_with_room(std::size_t members) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object.get_ref<nlohmann::ordered_json::object_t&>().reserve(members);
    return object;
}

inline void append_new_member(nlohmann::ordered_json& object, const char* name, nlohmann::ordered_json value) {
    object.get_ref<nlohmann::ordered_json::object_t&>().emplace_back(name, std::move(value));
}

}  // namespace vop::planner
