#include "planner/digest.hpp"

#include "receipt/digest.hpp"
#include "receipt/receipt.hpp"

namespace vop::planner {

namespace {

bool is_host_independent(const Json& record) {
    if (!record.is_object()) return false;
    auto kind = record.find("kind");
    auto dependent = record.find("host_dependent");
    return kind != record.end() && *kind == "local" && dependent != record.end() && dependent->is_boolean() &&
           !dependent->get<bool>();
}

Json at_pointer(const Json& record, const char* pointer) {
    const Json::json_pointer path(pointer);
    if (!record.contains(path)) return nullptr;
    return record.at(path);
}

// A route host-dependent or of a non-false flag is harmless only when rejected for a reason
// any host shares.
bool rejected_everywhere(const Json& record) {
    const Json code = at_pointer(record, "/rejected/code");
    return code == "class" || code == "fabric" || code == "not_named";
}

}  // namespace

Json host_independent_routes(const Json& routes, const Json& job_bytes, const std::optional<std::string>& choice,
                             const Contract& contract) {
    Json names = Json::array();
    Json costs = Json::array();
    bool choice_among = false;
    bool others_rejected = true;
    if (routes.is_array()) {
        for (const Json& record : routes) {
            if (is_host_independent(record)) {
                const Json route = at_pointer(record, "/route");
                names.push_back(route);
                costs.push_back(Json{{"route", route},
                                     {"class", at_pointer(record, "/class")},
                                     {"seconds", at_pointer(record, "/price/time/seconds")},
                                     {"memory_bytes", at_pointer(record, "/price/memory_bytes")},
                                     {"work", at_pointer(record, "/price/work")}});
                if (choice && route.is_string() && route.get_ref<const std::string&>() == *choice) choice_among = true;
            }
            const Json flag = record.is_object() ? at_pointer(record, "/host_dependent") : Json(nullptr);
            if (!(flag.is_boolean() && !flag.get<bool>()) && !(record.is_object() && rejected_everywhere(record))) {
                others_rejected = false;
            }
        }
    }
    const Json input{{"job_bytes", job_bytes}, {"routes", costs}};
    Json stable = Json::object();
    stable["scope"] =
        "digest: what each route that depends on nothing of the host costs, the same for this request and job memory "
        "on every host of one engine; choice: whether the route chosen is one of those whatever the host";
    stable["routes"] = std::move(names);
    stable["digest"] = hex_digest(blake3(canonical_json(input)));
    stable["choice"] = choice.has_value() && choice_among && others_rejected &&
                       contract.providers != ProvidersTerm::Allowed && !contract.max_joules.has_value();
    return stable;
}

}  // namespace vop::planner
