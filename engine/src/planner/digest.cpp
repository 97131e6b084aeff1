/*
 * Sums up what a plan owes to the host it was made on. One walk over the routes answers two
 * questions: which local routes are free of the host, with their costs gathered for the digest,
 * and whether some other route could win on another host. The digest covers the job bytes and the
 * gathered costs but not the "choice" answer. Routes that are not an array give empty lists and
 * still a digest.
 */
#include "planner/digest.hpp"

#include "planner/new_member.hpp"

#include "receipt/digest.hpp"
#include "receipt/receipt.hpp"

namespace vop::planner {

namespace {

// The flag must be present and a boolean false; a missing or null flag counts as dependent.
bool is_host_independent(const Json& record) {
    if (!record.is_object()) return false;
    auto kind = record.find("kind");
    auto dependent = record.find("host_dependent");
    return kind != record.end() && *kind == "local" && dependent != record.end() && dependent->is_boolean() &&
           !dependent->get<bool>();
}

// The value at a path of member names, or null where a step is missing or not an object.
const Json& digest_member(const Json& record, std::initializer_list<const char*> path) {
    // Static, because a reference to it is returned. Otherwise the result points into the record,
    // which must outlive it.
    static const Json null_value = nullptr;
    const Json* at = &record;
    for (const char* name : path) {
        if (!at->is_object()) return null_value;
        auto it = at->find(name);
        if (it == at->end()) return null_value;
        at = &*it;
    }
    return *at;
}

// A route host-dependent or of a non-false flag is harmless only when rejected for a reason
// any host shares.
bool rejected_everywhere(const Json& record) {
    // A route without a rejection gives null here, which equals none of the codes, so it counts as
    // still in play.
    const Json& code = digest_member(record, {"rejected", "code"});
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
                const Json& route = digest_member(record, {"route"});
                names.push_back(route);
                // The five members appended below fill this room. A missing figure is written as
                // null, so the digest tells it apart from a cost of zero.
                Json cost = object_with_room(5);
                append_new_member(cost, "route", route);
                append_new_member(cost, "class", digest_member(record, {"class"}));
                append_new_member(cost, "seconds", digest_member(record, {"price", "time", "seconds"}));
                append_new_member(cost, "memory_bytes", digest_member(record, {"price", "memory_bytes"}));
                append_new_member(cost, "work", digest_member(record, {"price", "work"}));
                costs.push_back(std::move(cost));
                if (choice && route.is_string() && route.get_ref<const std::string&>() == *choice) choice_among = true;
            }
            const Json& flag = digest_member(record, {"host_dependent"});
            // One route that may depend on the host and is still in play is enough to clear this
            // for the whole plan. The test runs for listed routes too, but their flag is false, so
            // they pass.
            if (!(flag.is_boolean() && !flag.get<bool>()) && !(record.is_object() && rejected_everywhere(record))) {
                others_rejected = false;
            }
        }
    }
    Json input = Json::object();
    append_new_member(input, "job_bytes", job_bytes);
    append_new_member(input, "routes", std::move(costs));
    Json stable = Json::object();
    stable["scope"] =
        "digest: what each route that depends on nothing of the host costs, the same for this request and job memory "
        "on every host of one engine; choice: whether the route chosen is one of those whatever the host";
    stable["routes"] = std::move(names);
    stable["digest"] = hex_digest(blake3(canonical_json(input)));
    // Every condition must hold. A choice among the listed routes is still not stable when
    // providers are Allowed or a max_joules limit is set; Never and NotSaid both pass.
    stable["choice"] = choice.has_value() && choice_among && others_rejected &&
                       contract.providers != ProvidersTerm::Allowed && !contract.max_joules.has_value();
    return stable;
}

}  // namespace vop::planner
