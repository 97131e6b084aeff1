/*
 * Finds and strips null object members by walking a JSON tree on an explicit stack of pointers
 * into it; the stripping walk edits each object before it takes pointers to that object's
 * children.
 */
#include "json/null_members.hpp"

#include <string>
#include <vector>

namespace vop {

using Json = nlohmann::ordered_json;

// A null root or a null array element gives false, since only object members are tested.
bool has_null_member(const Json& value) {
    std::vector<const Json*> pending{&value};
    while (!pending.empty()) {
        const Json* at = pending.back();
        pending.pop_back();
        if (at->is_object()) {
            for (const auto& member : at->items()) {
                if (member.value().is_null()) return true;
                if (member.value().is_structured()) pending.push_back(&member.value());
            }
        } else if (at->is_array()) {
            for (const Json& element : *at) {
                if (element.is_structured()) pending.push_back(&element);
            }
        }
    }
    return false;
}

Json without_null_members(Json value) {
    std::vector<Json*> pending{&value};
    std::vector<std::string> nulls;
    while (!pending.empty()) {
        Json* at = pending.back();
        pending.pop_back();
        if (at->is_object()) {
            nulls.clear();
            for (auto& member : at->items()) {
                if (member.value().is_null()) nulls.push_back(member.key());
            }
            // Keys are gathered first because an erase shifts the members behind it and would
            // upset the loop above; pointers to children are taken only afterwards for the same
            // reason.
            for (const std::string& key : nulls) at->erase(key);
            for (auto& member : at->items()) {
                if (member.value().is_structured()) pending.push_back(&member.value());
            }
        } else if (at->is_array()) {
            for (Json& element : *at) {
                if (element.is_structured()) pending.push_back(&element);
            }
        }
    }
    return value;
}

}  // namespace vop
