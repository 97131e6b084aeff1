// What a member declares its hardware holds: twelve optional limits, and their JSON form.
#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace vop::landscape {

struct LimitGroup {
    std::optional<std::int64_t> field;
    std::optional<std::int64_t> field_bound;
    std::optional<std::int64_t> cost;

    bool declared() const { return field || field_bound || cost; }
};

struct DeclaredCapacity {
    std::optional<std::uint64_t> cells;
    std::optional<std::uint64_t> couplings;
    LimitGroup at_zero;
    LimitGroup above_zero;
    std::optional<std::uint64_t> table_entries;
    std::optional<std::uint64_t> uncertain_span;
    std::optional<std::uint64_t> sweeps;
    std::optional<std::uint64_t> chains_per_call;

    bool declares_nothing() const {
        return !cells && !couplings && !at_zero.declared() && !above_zero.declared() && !table_entries &&
               !uncertain_span && !sweeps && !chains_per_call;
    }
};

// Null when the capacity declares nothing; otherwise only the present limits, in field order.
nlohmann::ordered_json capacity_json(const DeclaredCapacity& capacity);
nlohmann::ordered_json limit_group_json(const LimitGroup& group);

}  // namespace vop::landscape
