/*
 * Reads, picks from and checks lists of route records held as loose JSON. Members are fetched as
 * pointers and tested for absence and type before their values are read. route_class and auto_pick
 * search a list; route_records_well_formed checks the form of a whole list; route_class_agrees
 * holds one record against the catalogue, through method_record, and against the request. The two
 * checks are independent: the first does not ask whether a class is the right one, and the second
 * does not look at prices or outcomes.
 */
#include "planner/routes.hpp"

#include "catalog/run_method.hpp"
#include "planner/contract.hpp"
#include "planner/method_routes.hpp"
#include "planner/price.hpp"
#include "targets/json_values.hpp"

namespace vop::planner {

namespace {

// An absent member gives false just as one of another type does, so callers can pass the result of
// a lookup straight in.
bool is_text(const Json* value, std::string_view text) {
    return value != nullptr && value->is_string() && value->get_ref<const std::string&>() == text;
}

// The strict size test turns away the bare prefix: "method:" alone fails, "method:x" passes.
bool has_name_after(std::string_view route, std::string_view prefix) {
    return route.size() > prefix.size() && route.starts_with(prefix);
}

// The JSON library can hold a non-negative integer as unsigned or as signed, depending on how it
// was made, so both forms are accepted. A value of 3.0 is a float and is refused.
bool non_negative_integer(const Json& value) {
    return value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
}

bool non_null(const Json& request, const char* name) {
    const Json* value = targets::json_member(request, name);
    return value != nullptr && !value->is_null();
}

}  // namespace

std::optional<std::string> route_name(const Json& record) {
    const Json* route = targets::json_member(record, "route");
    if (route == nullptr || !route->is_string()) return std::nullopt;
    return route->get<std::string>();
}

// The search ends at the first record of that route. If its class is absent or not a string the
// answer is nothing, even when a later duplicate states one.
std::optional<std::string> route_class(const Json& routes, std::string_view route) {
    if (!routes.is_array()) return std::nullopt;
    for (const Json& record : routes) {
        if (!is_text(targets::json_member(record, "route"), route)) continue;
        const Json* cls = targets::json_member(record, "class");
        if (cls == nullptr || !cls->is_string()) return std::nullopt;
        return cls->get<std::string>();
    }
    return std::nullopt;
}

std::optional<std::string> is_method_route(std::string_view route) {
    if (route.size() > 6 && route.starts_with("method:")) return std::string(route);
    return std::nullopt;
}

// Whatever is neither absent, null, "auto" nor "cpu" counts as a placement, without a look at its
// type or content.
std::uint8_t fabric_kind(const Json& request) {
    const Json* fabric = targets::json_member(request, "fabric");
    if (fabric == nullptr || fabric->is_null() || *fabric == "auto") return 0;
    return *fabric == "cpu" ? 1 : 2;
}

std::optional<std::string> auto_pick(const Json& routes, const Json& request, const std::optional<std::string>& named) {
    if (named || !routes.is_array()) return std::nullopt;
    // A price that is null or absent keeps a local route out of the choice, whatever its rank.
    auto priced_local = [](const Json& record) {
        const Json* price = targets::json_member(record, "price");
        return is_text(targets::json_member(record, "kind"), "local") && price != nullptr && price->is_object();
    };
    // A placement bypasses the ranks: the statevector route is taken if its record is local and
    // priced, even with a null auto_rank, and there is no fall back to the ranking below. A
    // request for "cpu" goes through the ranking as "auto" does.
    if (fabric_kind(request) == 2) {
        for (const Json& record : routes) {
            if (is_text(targets::json_member(record, "route"), "method:statevector") && priced_local(record)) {
                return std::string("method:statevector");
            }
        }
        return std::nullopt;
    }
    const Json* best = nullptr;
    for (const Json& record : routes) {
        const Json* rank = targets::json_member(record, "auto_rank");
        if (!priced_local(record) || rank == nullptr || !rank->is_number()) continue;
        // Indexing best needs the member to exist, which holds because a record becomes best after
        // its auto_rank was found to be a number. With priced local records ranked 2, null, 1, 1
        // the third one wins.
        if (best == nullptr || rank->get<double>() < (*best)["auto_rank"].get<double>()) best = &record;
    }
    return best != nullptr ? route_name(*best) : std::nullopt;
}

// Stops at the first record that breaks the form. An empty array is well formed, as it has no
// record to fail.
bool route_records_well_formed(const Json& routes) {
    if (!routes.is_array()) return false;
    for (const Json& record : routes) {
        if (!record.is_object()) return false;
        const auto route = route_name(record);
        if (!route) return false;
        const Json* kind = targets::json_member(record, "kind");
        const bool local = has_name_after(*route, "method:") && is_text(kind, "local");
        const bool provider = has_name_after(*route, "provider:") && is_text(kind, "provider");
        if (!local && !provider) return false;
        const Json* outcome = targets::json_member(record, "outcome");
        const Json* rejected = targets::json_member(record, "rejected");
        // A route that was not rejected must lack the "rejected" member altogether; a null one
        // counts as present and fails.
        if (is_text(outcome, "met") || is_text(outcome, "chosen")) {
            if (rejected != nullptr) return false;
        } else if (is_text(outcome, "rejected")) {
            const Json* code = rejected != nullptr ? targets::json_member(*rejected, "code") : nullptr;
            const Json* why = rejected != nullptr ? targets::json_member(*rejected, "why") : nullptr;
            if (code == nullptr || !code->is_string() || why == nullptr || !why->is_string()) return false;
        } else {
            return false;
        }
        const Json* price = targets::json_member(record, "price");
        // The member is required but may be null. A price that is given is checked by a form that
        // depends on whether the route is local.
        if (price == nullptr || (!price->is_null() && !price_form_holds(*price, local))) return false;
        if (local) {
            // Null is how a local record says that auto does not rank it; leaving the member out
            // is an error. Provider records are not checked for a rank.
            const Json* rank = targets::json_member(record, "auto_rank");
            if (rank == nullptr || (!rank->is_null() && !non_negative_integer(*rank))) return false;
        }
        const Json* cls = targets::json_member(record, "class");
        const Json* dependent = targets::json_member(record, "host_dependent");
        if (cls == nullptr || !cls->is_string() || dependent == nullptr || !dependent->is_boolean()) return false;
    }
    return true;
}

std::optional<StaticMethodRecord> method_record(std::string_view name) {
    // Answered before the circuit records are searched: no auto ranks and the one class "bounded".
    if (name == "pulse") return StaticMethodRecord{{}, {"bounded"}};
    for (const run::MethodRecord& record : run::circuit_method_records()) {
        if (record.name != name) continue;
        StaticMethodRecord found{record.auto_ranks, {}};
        for (std::string_view cls : record.accuracy_classes) found.accuracy_classes.emplace_back(cls);
        return found;
    }
    return std::nullopt;
}

// Works out again, from the method's name and the request, which class the record should state,
// then compares. The class rules here must therefore change together with those that write the
// records.
bool route_class_agrees(const Json& record, const Json& request) {
    const auto route = route_name(record);
    const Json* cls = targets::json_member(record, "class");
    const Json* dependent = targets::json_member(record, "host_dependent");
    if (!route) return false;
    if (route->starts_with("method:")) {
        const std::string name = route->substr(7);
        const auto known = method_record(name);
        // Without a catalogue record there are no classes to compare, so the host flag alone
        // decides, and it must be true.
        if (!known) return dependent != nullptr && *dependent == true;
        if (cls == nullptr || !cls->is_string()) return false;
        const std::string& stated = cls->get_ref<const std::string&>();
        std::optional<std::string> expected;
        // Noise or a target turns this method's class from exact to estimate. A member given as
        // null counts as absent, so {"noise": null} still expects "exact".
        if (name == "stabilizer") {
            expected = non_null(request, "noise") || non_null(request, "target") ? "estimate" : "exact";
        } else if (name == "stabilizer_rank") {
            const Json* options = targets::json_member(request, "options");
            expected = options != nullptr && options_ask_estimate(*options) ? "estimate" : "exact";
        } else if (name != "cutrank") {
            // Other methods must state the weakest class of their record. For cutrank nothing is
            // expected here, so any class its record lists will do.
            expected = weakest_class(known->accuracy_classes);
        }
        if (expected && stated != *expected) return false;
        // Applies to an expected class too: one that the catalogue record does not list fails even
        // when the record states it.
        bool listed = false;
        for (const std::string& c : known->accuracy_classes) listed = listed || c == stated;
        if (!listed) return false;
        // The host flag must be true for these two names and false for the other methods of the
        // catalogue.
        const bool single = name == "cutrank_single" || name == "statevector_single";
        return dependent != nullptr && dependent->is_boolean() && dependent->get<bool>() == single;
    }
    // Routes without the method prefix must carry a true host flag. Their class is compared when
    // provenance_class gives one for the stated provenance, and is otherwise left unchecked.
    if (dependent == nullptr || *dependent != true) return false;
    const Json* provenance = targets::json_member(record, "provenance");
    if (provenance != nullptr && provenance->is_string()) {
        if (auto expected = provenance_class(provenance->get_ref<const std::string&>())) {
            return is_text(cls, *expected);
        }
    }
    return true;
}

}  // namespace vop::planner
