// Lists of route records, as the route choice writes them and the verifier reads them back:
// their readers, auto's pick among them, their invariants of form and the class each record
// must state.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vop::planner {

using Json = nlohmann::ordered_json;

std::optional<std::string> route_name(const Json& record);
// The "class" of the first record of that route.
std::optional<std::string> route_class(const Json& routes, std::string_view route);
// The local route of least auto rank (the earlier on a tie); "method:statevector" alone for a
// placement on the fabric; nothing when the job names a route.
std::optional<std::string> auto_pick(const Json& routes, const Json& request, const std::optional<std::string>& named);
// Every record of its form: route and kind agreeing, an outcome with its rejection, a price of
// its form, an auto rank on a local route, a class and a host flag.
bool route_records_well_formed(const Json& routes);
// The record's class and host flag are those its method or provider states for this request.
bool route_class_agrees(const Json& record, const Json& request);
// The route when it is "method:" and a name.
std::optional<std::string> is_method_route(std::string_view route);
// 0 no fabric (or "auto"), 1 "cpu", 2 a placement on fabric members.
std::uint8_t fabric_kind(const Json& request);

struct StaticMethodRecord {
    std::array<std::optional<std::uint32_t>, 4> auto_ranks;
    std::vector<std::string> accuracy_classes;
};
// The catalogue's record of a built-in method, the pulse method included.
std::optional<StaticMethodRecord> method_record(std::string_view name);

}  // namespace vop::planner
