// A request's null members read as absent: a member whose value is null, in an object at any
// depth, is as if it were not written. Elements of arrays are values, not members, and stay.
// The walk keeps its own stack, so nesting costs no call stack.
#pragma once

#include <nlohmann/json.hpp>

namespace vop {

// Whether any object, at any depth, holds a member that is null.
bool has_null_member(const nlohmann::ordered_json& value);

// The value with every null member left out, at any depth; the rest as it stands, in order.
nlohmann::ordered_json without_null_members(nlohmann::ordered_json value);

// `read(request)` on the request with its null members left out, copied only when it holds one.
template <class Read>
auto with_null_members_absent(const nlohmann::ordered_json& request, Read&& read) {
    if (!has_null_member(request)) return read(request);
    const nlohmann::ordered_json absent = without_null_members(request);
    return read(absent);
}

}  // namespace vop
