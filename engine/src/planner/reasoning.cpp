/*
 * Re-derives a planner's decision from the stored request and the route records, and names each
 * part of the document that disagrees. The form is checked first, because everything after it
 * indexes members directly. Then the named route, the automatic pick and the wanted class are
 * derived again, and together they make the context in which each route is put through
 * route_rejection once more. The choice, the stable part, the kept record, the accuracy class and
 * the shadow are compared last, against both the planner document and the result.
 */
#include "planner/reasoning.hpp"

#include <cmath>
#include <set>

#include "planner/choice.hpp"
#include "planner/class_check.hpp"
#include "planner/contract.hpp"
#include "planner/digest.hpp"
#include "planner/distance.hpp"
#include "planner/document.hpp"
#include "planner/kept.hpp"
#include "planner/route_test.hpp"
#include "planner/routes.hpp"
#include "targets/accuracy_class.hpp"
#include "targets/json_values.hpp"

namespace vop::planner {

namespace {

bool null_or_absent(const Json* value) { return value == nullptr || value->is_null(); }

bool is_string_equal(const Json* value, const std::string& text) {
    return value != nullptr && value->is_string() && value->get_ref<const std::string&>() == text;
}

// A string equal to the derived text, or no string where nothing was derived.
bool agrees_with(const Json* value, const std::optional<std::string>& derived) {
    // With nothing derived, a missing member, a null and a non-string all agree; only a stated
    // string is a disagreement.
    if (!derived) return value == nullptr || !value->is_string();
    return is_string_equal(value, *derived);
}

bool names_a_record(const Json& routes, const Json* value) { return value != nullptr && route_listed(routes, *value); }

// Must hold before the rest runs: later code uses the const operator[] on routes, host, choice and
// each record's route, and in nlohmann::json that is undefined for a missing key.
bool planner_form_holds(const Json& planner) {
    if (!planner.is_object()) return false;
    if (!is_string_equal(targets::json_member(&planner, "format"), kPlannerFormat)) return false;
    const Json* wanted = targets::json_member(&planner, "wanted");
    if (!null_or_absent(wanted) && !wanted->is_string()) return false;
    const Json* from = targets::json_member(&planner, "wanted_from");
    if (from == nullptr) return false;
    // A class cannot be wanted from nowhere: a null wanted_from needs a null or absent wanted. The
    // reverse is let through here, and the comparison with the derived values settles it.
    if (from->is_null()) {
        if (!null_or_absent(wanted)) return false;
    } else if (!(*from == "auto" || *from == "named" || *from == "contract")) {
        return false;
    }
    const Json* routes = targets::json_member(&planner, "routes");
    if (routes == nullptr || !routes->is_array() || routes->empty()) return false;
    // Route names must be unique, since named, auto and choice each point at a record by its name
    // alone.
    std::set<std::string> seen;
    for (const Json& record : *routes) {
        const Json* route = targets::json_member(&record, "route");
        if (route == nullptr || !route->is_string() || !seen.insert(route->get<std::string>()).second) return false;
    }
    if (!route_records_well_formed(*routes)) return false;
    const Json* named = targets::json_member(&planner, "named");
    if (!null_or_absent(named) && !(named->is_string() && names_a_record(*routes, named))) return false;
    const Json* question = targets::json_member(&planner, "question");
    if (!(question != nullptr && (*question == "noise" || *question == "counts" || *question == "amplitudes" ||
                                  *question == "expectations"))) {
        return false;
    }
    const Json* auto_route = targets::json_member(&planner, "auto");
    if (!null_or_absent(auto_route) && !names_a_record(*routes, auto_route)) return false;
    const Json* host = targets::json_member(&planner, "host");
    const Json* job_bytes = targets::json_member(host, "job_bytes");
    if (job_bytes == nullptr || !job_bytes->is_number()) return false;
    const double bytes = job_bytes->get<double>();
    // Written as a negated comparison so that NaN fails too. 1024 and 1024.0 pass, 1024.5 and -1
    // do not.
    if (!(bytes >= 0) || std::floor(bytes) != bytes) return false;
    const Json* providers = targets::json_member(host, "providers");
    if (providers == nullptr || !providers->is_array()) return false;
    for (const Json& name : *providers) {
        if (!name.is_string()) return false;
    }
    const Json* choice = targets::json_member(&planner, "choice");
    if (choice == nullptr || !choice->is_string() || !names_a_record(*routes, choice)) return false;
    const Json* why = targets::json_member(&planner, "why");
    const Json* stable = targets::json_member(&planner, "stable");
    const Json* kept = targets::json_member(&planner, "kept");
    return why != nullptr && why->is_string() && stable != nullptr && stable->is_object() && kept != nullptr &&
           kept->is_object();
}

// Compares by position, so host.providers must list the names in the order of the provider
// records, with none left over on either side. The prefix has nine characters: provider:abc gives
// abc.
bool provider_names_agree(const Json& planner) {
    std::vector<std::string> names;
    for (const Json& record : planner["routes"]) {
        const Json* kind = targets::json_member(&record, "kind");
        const std::string route = record["route"].get<std::string>();
        if (kind != nullptr && *kind == "provider" && route.starts_with("provider:")) names.push_back(route.substr(9));
    }
    const Json& providers = planner["host"]["providers"];
    if (providers.size() != names.size()) return false;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (providers[i] != names[i]) return false;
    }
    return true;
}

bool auto_ranks_agree(const Json& routes, const std::string& question) {
    // The index into a method's auto_ranks. Amplitudes keeps 3, as the only question form the form
    // check accepts that has no line of its own below.
    int kind = 3;
    if (question == "noise") kind = 0;
    if (question == "counts") kind = 1;
    if (question == "expectations") kind = 2;
    for (const Json& record : routes) {
        if (!is_string_equal(targets::json_member(&record, "kind"), "local")) continue;
        const auto method = is_method_route(record["route"].get<std::string>());
        if (!method) continue;
        // The seven characters of the method: prefix are cut before the lookup, so
        // method:statevector is looked up as statevector. A method with no record is passed over,
        // as there is no rank to hold it to.
        const auto known = method_record(method->substr(7));
        if (!known) continue;
        const Json* rank = targets::json_member(&record, "auto_rank");
        const auto expected = known->auto_ranks[static_cast<std::size_t>(kind)];
        // Holds both ways: a known rank must be stated as that number, and a method without one
        // for this question must not state a number.
        if (expected) {
            if (rank == nullptr || !rank->is_number() || rank->get<double>() != static_cast<double>(*expected)) return false;
        } else if (rank != nullptr && rank->is_number()) {
            return false;
        }
    }
    return true;
}

// Loose equality where an absent member equals an absent one or null.
bool same_or_both_absent(const Json* a, const Json* b) {
    if (null_or_absent(a) || null_or_absent(b)) return null_or_absent(a) && null_or_absent(b);
    return *a == *b;
}

}  // namespace

bool provider_price_agrees(const Json& planner, const Json& result) {
    const Json* routes = targets::json_member(&planner, "routes");
    const Json* choice = targets::json_member(&planner, "choice");
    const Json* record = nullptr;
    if (routes != nullptr && routes->is_array() && choice != nullptr) {
        for (const Json& r : *routes) {
            const Json* route = targets::json_member(&r, "route");
            if (route != nullptr && *route == *choice) {
                record = &r;
                break;
            }
        }
    }
    // Nothing to compare when the choice is a local route or is not among the records, so the
    // answer is true; the other checks deal with a choice that is wrong.
    if (record == nullptr || !is_string_equal(targets::json_member(record, "kind"), "provider")) return true;
    const Json* provider = targets::json_member(&result, "provider");
    for (const char* name : {"device", "provenance"}) {
        // A record made from a failed offer has neither member, so only a member the record does
        // have is held against the result.
        if (record->contains(name) && !same_or_both_absent(targets::json_member(record, name), targets::json_member(provider, name))) {
            return false;
        }
    }
    const Json* money = targets::json_member(targets::json_member(record, "price"), "money");
    const Json* cost = targets::json_member(&result, "cost");
    if (!same_or_both_absent(targets::json_member(cost, "free"), targets::json_member(money, "free"))) return false;
    const Json* estimate = targets::json_member(cost, "estimate");
    // Each part is compared as stated, without converting amounts: the strings 1.0 and 1.00
    // differ. A part missing or null on both sides agrees.
    for (const char* name : {"amount", "currency", "unit", "at_least"}) {
        if (!same_or_both_absent(targets::json_member(estimate, name), targets::json_member(money, name))) return false;
    }
    return true;
}

// Problems in the form end the check at once, because the later steps would derive from values
// already known to be wrong. After that the words add up, so one result can carry several, such as
// planner_route with planner_choice.
std::vector<std::string> planner_document_problems(const Json& request, const Json& result) {
    std::vector<std::string> words;
    auto read = read_contract(request);
    if (!read) return {"contract_form"};
    if (!read->has_value()) {
        // Without a contract none of these members may appear, not even as null, since presence
        // alone is tested. A stray planner is reported as planner_form, the others under their own
        // names.
        for (const char* member : {"planner", "shadow", "stopped"}) {
            if (targets::json_member(&result, member) != nullptr) words.push_back(member == std::string("planner") ? "planner_form" : member);
        }
        return words;
    }
    const Contract& contract = **read;
    const Json* found = targets::json_member(&result, "planner");
    if (found == nullptr || !planner_form_holds(*found)) return {"planner_form"};
    const Json& planner = *found;
    const Json& routes = planner["routes"];

    if (!null_or_absent(targets::json_member(&request, "provider")) && contract.providers != ProvidersTerm::Allowed) {
        words.push_back("contract_provider");
    }
    if (!provider_names_agree(planner)) {
        words.push_back("planner_form");
        return words;
    }

    // The order settles a request that has several: a provider string comes before a method, and a
    // method before a target. The method auto names nothing, so it falls through to the target.
    std::optional<std::string> named;
    const Json* provider = targets::json_member(&request, "provider");
    const Json* method = targets::json_member(&request, "method");
    if (provider != nullptr && provider->is_string()) {
        named = "provider:" + provider->get<std::string>();
    } else if (method != nullptr && method->is_string() && *method != "auto") {
        named = "method:" + method->get<std::string>();
    } else if (!null_or_absent(targets::json_member(&request, "target"))) {
        // The request's target does not give a route name here, so the document's own named is
        // taken, provided it is a method route. Otherwise named stays empty and a stated string
        // fails the comparison below.
        const Json* stated = targets::json_member(&planner, "named");
        if (stated != nullptr && stated->is_string()) named = is_method_route(stated->get<std::string>());
    }
    const std::string question = job_kind(request);
    const auto pick = auto_pick(routes, request, named);
    std::optional<std::string> wanted;
    std::optional<std::string> wanted_from;
    // The contract's exactness wins over the class of the named route, and that over the class of
    // the automatic pick. With exactness measured and a method named, wanted is measured and
    // wanted_from is contract.
    if (contract.exactness) {
        wanted = contract.exactness;
        wanted_from = "contract";
    } else if (named) {
        wanted = route_class(routes, *named);
        wanted_from = "named";
    } else if (pick) {
        wanted = route_class(routes, *pick);
        wanted_from = "auto";
    }
    // These values feed the context and the choice below, so a mismatch ends the check rather than
    // causing a chain of further words.
    if (!agrees_with(targets::json_member(&planner, "named"), named) || planner["question"] != question ||
        !agrees_with(targets::json_member(&planner, "auto"), pick) || !agrees_with(targets::json_member(&planner, "wanted"), wanted) ||
        !agrees_with(targets::json_member(&planner, "wanted_from"), wanted_from) || !auto_ranks_agree(routes, question)) {
        words.push_back("planner_form");
        return words;
    }

    RouteContext context;
    context.named = named;
    context.wanted = wanted;
    // Taken from the document, as the host's limit at planning time does not follow from the
    // request.
    context.job_bytes = planner["host"]["job_bytes"].get<double>();
    context.contract = contract;
    context.fabric = fabric_kind(request);
    // Makes route_rejection refuse an approximate simulator, which it does only when the contract
    // itself asked for simulated.
    context.wanted_from_contract = wanted_from == "contract";
    const Json* chosen = nullptr;
    bool route_fault = false;
    for (const Json& record : routes) {
        if (record["outcome"] == "chosen") {
            // A second chosen record is a fault; the test after the loop catches the case of none.
            if (chosen != nullptr) route_fault = true;
            chosen = &record;
        }
        const auto code = route_rejection(record, context);
        const Json* stated = targets::json_member(targets::json_member(&record, "rejected"), "code");
        // A route that is rejected again must state exactly the same code, and one that passes
        // must have no code at all. Because route_rejection returns its first failing test, a
        // change in the order of its tests makes stored documents fail here.
        if (code ? !is_string_equal(stated, *code) : stated != nullptr) route_fault = true;
        if (!route_class_agrees(record, request)) route_fault = true;
    }
    if (route_fault || chosen == nullptr || (*chosen)["route"] != planner["choice"]) words.push_back("planner_route");

    const Json* best = best_route(routes, pick, context);
    // The route that really ran, as the result tells it. If the result gives no usable method or
    // provider name this stays empty, and since choice is a string the comparison below reports
    // planner_choice.
    std::optional<std::string> ran;
    const Json* result_method = targets::json_member(&result, "method");
    if (result_method != nullptr && *result_method == "provider") {
        const Json* name = targets::json_member(targets::json_member(&result, "provider"), "name");
        if (name != nullptr && name->is_string()) ran = "provider:" + name->get<std::string>();
    } else if (result_method != nullptr && result_method->is_string()) {
        ran = "method:" + result_method->get<std::string>();
    }
    // The same best_route over the same records has to land on the stated choice. If no route
    // passes, best is null and the choice cannot stand.
    const bool expected_choice = best != nullptr && (*best)["route"] == planner["choice"];
    if (!expected_choice || !agrees_with(&planner["choice"], ran) || !provider_price_agrees(planner, result)) {
        words.push_back("planner_choice");
    }

    const std::string choice = planner["choice"].get<std::string>();
    if (stable_differs(planner, host_independent_routes(routes, planner["host"]["job_bytes"], choice, contract))) {
        words.push_back("planner_stable");
    }
    if (!kept_record_holds(contract, planner, result)) words.push_back("planner_kept");

    const Json::json_pointer class_path("/accuracy/class");
    // A missing accuracy or class becomes an empty string, so the class tests still run on it.
    const std::string result_class = result.contains(class_path) && result.at(class_path).is_string()
                                         ? result.at(class_path).get<std::string>()
                                         : std::string();
    const Json::json_pointer approximate_path("/accuracy/approximate");
    const bool approximate = result.contains(approximate_path) && result.at(approximate_path) == true;
    bool class_problem = wanted && wanted_class_unmet(result_class, wanted_from ? Json(*wanted_from) : Json(nullptr),
                                                      approximate, *wanted);
    // Apart from what was wanted, the class must also be one that the method which ran can offer.
    // This is skipped when a provider ran.
    if (const auto own = non_provider_method(result_method); own && class_not_offered(result_class, *own)) {
        class_problem = true;
    }
    // A stopped job is not held to the wanted class; its stopped record is checked against the
    // energy ceiling instead.
    if (targets::json_member(&result, "stopped") == nullptr) {
        if (class_problem) words.push_back("contract_class");
    } else if (!stopped_record_holds(contract.max_joules.has_value(), contract.max_joules.value_or(0), result)) {
        words.push_back("stopped");
    }
    if (result_method != nullptr && *result_method == "provider" &&
        (targets::json_member(&result, "counts_source") == nullptr || targets::json_member(&result, "execution") == nullptr)) {
        words.push_back("contract_form");
    }
    const bool provider_choice = choice.size() > 8 && choice.starts_with("provider:");
    const bool result_shadow = targets::json_member(&result, "shadow") != nullptr;
    const bool planner_shadow = targets::json_member(&planner, "shadow") != nullptr;
    // The shadow must be in both the result and the planner document when a provider was chosen,
    // and in neither when a local route was. Its content is checked only in the first case.
    if (result_shadow != provider_choice || planner_shadow != provider_choice ||
        (provider_choice && !shadow_holds(request, contract.deadline_seconds.has_value(),
                                          contract.deadline_seconds.value_or(0), planner, result))) {
        words.push_back("shadow");
    }
    return words;
}

}  // namespace vop::planner
