/*
 * Turns declared limits into JSON in a fixed member order, leaving out each limit that has no
 * value and each group that declares nothing, so a reader can tell an undeclared limit from a
 * declared zero.
 */
#include "landscape/member/capacity.hpp"

namespace vop::landscape {

namespace capacity_detail {

template <class T>
void put_present(nlohmann::ordered_json& out, const char* name, const std::optional<T>& value) {
    // The test is on the optional and not on its value, so a limit of 0 is written.
    if (value) out[name] = *value;
}

}  // namespace capacity_detail

nlohmann::ordered_json limit_group_json(const LimitGroup& group) {
    using capacity_detail::put_present;
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    put_present(out, "field", group.field);
    put_present(out, "field_bound", group.field_bound);
    put_present(out, "cost", group.cost);
    return out;
}

nlohmann::ordered_json capacity_json(const DeclaredCapacity& c) {
    using capacity_detail::put_present;
    if (c.declares_nothing()) return nullptr;
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    put_present(out, "cells", c.cells);
    put_present(out, "couplings", c.couplings);
    // An undeclared group would come out as an empty object, so it is tested before the call.
    if (c.at_zero.declared()) out["at_zero"] = limit_group_json(c.at_zero);
    if (c.above_zero.declared()) out["above_zero"] = limit_group_json(c.above_zero);
    put_present(out, "table_entries", c.table_entries);
    put_present(out, "uncertain_span", c.uncertain_span);
    put_present(out, "sweeps", c.sweeps);
    put_present(out, "chains_per_call", c.chains_per_call);
    return out;
}

}  // namespace vop::landscape
