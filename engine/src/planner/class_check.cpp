/*
 * Holds results and planner records to what was promised. One part compares a finished result with
 * the class the planner wanted, and either attaches the planner record or refuses the result. The
 * rest are small predicates that compare a record with a recomputed one or with the method table.
 * They read JSON through targets::json_member, so a missing member leads to a defined answer and
 * not an exception.
 */
#include "planner/class_check.hpp"

#include "json/json_write.hpp"
#include "planner/routes.hpp"
#include "qasm/unroll/coded_message.hpp"
#include "targets/accuracy_class.hpp"
#include "targets/json_values.hpp"

namespace vop::planner {

namespace {

// Compares two JSON values while treating a null and a missing member as the same, so {"a": null}
// equals {}. Numbers are compared as doubles, so 1 equals 1.0, and integers above 2^53 can compare
// equal when they differ slightly. Arrays need the same length and order.
bool loosely_equal(const Json* a, const Json* b) {
    const bool a_null = a == nullptr || a->is_null();
    const bool b_null = b == nullptr || b->is_null();
    if (a_null || b_null) return a_null && b_null;
    if (a->is_number() && b->is_number()) return a->get<double>() == b->get<double>();
    if (a->is_array() && b->is_array()) {
        if (a->size() != b->size()) return false;
        for (std::size_t i = 0; i < a->size(); ++i) {
            if (!loosely_equal(&(*a)[i], &(*b)[i])) return false;
        }
        return true;
    }
    if (a->is_object() && b->is_object()) {
        for (auto it = a->begin(); it != a->end(); ++it) {
            if (!loosely_equal(&it.value(), targets::json_member(b, it.key().c_str()))) return false;
        }
        // The first pass misses members that only b has, so the comparison is repeated from b's
        // side.
        for (auto it = b->begin(); it != b->end(); ++it) {
            if (!loosely_equal(targets::json_member(a, it.key().c_str()), &it.value())) return false;
        }
        return true;
    }
    return *a == *b;
}

}  // namespace

// An approximate result fails a "simulated" demand only when the contract made it; the same class
// wanted from a named or automatic route accepts it.
bool wanted_class_unmet(std::string_view result_class, const Json& wanted_from, bool approximate, std::string_view wanted) {
    if (!targets::class_satisfies(wanted, result_class)) return true;
    return wanted == "simulated" && wanted_from == "contract" && approximate;
}

// Adds the planner record to the result, or fails with J072 and leaves the result unchanged. The
// class test is the one in wanted_class_unmet, written out here so the error can say which rule
// was broken.
Status attach_planner_record(Json& result, const Json& planner) {
    const Json* wanted = targets::json_member(&planner, "wanted");
    // A stopped result, or a record with no wanted class, has nothing to be held to and just
    // receives the record. A result that is not an object is left as it is, and the call still
    // succeeds.
    if (!result.is_object() || result.contains("stopped") || wanted == nullptr || !wanted->is_string()) {
        if (result.is_object()) result["planner"] = planner;
        return {};
    }
    const Json::json_pointer class_path("/accuracy/class");
    const Json::json_pointer approximate_path("/accuracy/approximate");
    const std::string cls =
        result.contains(class_path) && result.at(class_path).is_string() ? result.at(class_path).get<std::string>() : "";
    const bool approximate = result.contains(approximate_path) && result.at(approximate_path) == true;
    const Json* from = targets::json_member(&planner, "wanted_from");
    // This already includes the approximate flag, so the tests below need not repeat it.
    const bool from_contract = approximate && from != nullptr && *from == "contract";
    const std::string& wanted_text = wanted->get_ref<const std::string&>();
    if (targets::class_satisfies(wanted_text, cls) && !(wanted_text == "simulated" && from_contract)) {
        result["planner"] = planner;
        return {};
    }
    const Json* choice = targets::json_member(&planner, "choice");
    const std::string route = choice != nullptr && choice->is_string() ? choice->get<std::string>() : "?";
    const std::string shown = from_contract && wanted_text == "simulated" ? "an approximate simulator's" : compact_json_text(Json(cls));
    return fail(qasm::with_code("J072", "the route " + route + " gave a result of class " + shown + ", and the job wants " +
                                            wanted_text + ": nothing it gave is returned"));
}

// Gives the method name only for a method run locally; "provider", a missing member and a value
// that is not a string give nothing.
std::optional<std::string> non_provider_method(const Json* method) {
    if (method == nullptr || !method->is_string() || *method == "provider") return std::nullopt;
    return method->get<std::string>();
}

// A method without a record cannot be judged, so it gives false, the same answer as an offered
// class.
bool class_not_offered(std::string_view result_class, std::string_view method) {
    const auto record = method_record(method);
    if (!record) return false;
    for (const std::string& c : record->accuracy_classes) {
        if (c == result_class) return false;
    }
    return true;
}

bool single_precision_method(std::string_view name) { return name == "statevector_single" || name == "cutrank_single"; }

// An option set to null counts as not given.
bool option_given(const Json& request, const char* name) {
    const Json* value = targets::json_member(targets::json_member(&request, "options"), name);
    return value != nullptr && !value->is_null();
}

// The stored values sit under the record's "stable" member, while the recomputed ones are at the
// top level. A member absent from both sides is no difference; one absent from a single side is.
bool stable_differs(const Json& planner, const Json& recomputed) {
    const Json* stable = targets::json_member(&planner, "stable");
    for (const char* name : {"routes", "digest", "choice"}) {
        const Json* mine = targets::json_member(stable, name);
        const Json* theirs = targets::json_member(&recomputed, name);
        if ((mine == nullptr) != (theirs == nullptr)) return true;
        if (mine != nullptr && *mine != *theirs) return true;
    }
    return false;
}

// The names are looked up in a's "estimate" object but directly in b, so the two arguments cannot
// be swapped.
bool members_agree(const Json& a, const Json& b, std::initializer_list<const char*> names) {
    const Json* estimate = targets::json_member(&a, "estimate");
    for (const char* name : names) {
        if (!loosely_equal(targets::json_member(estimate, name), targets::json_member(&b, name))) return false;
    }
    return true;
}

// Records without a text "route" are passed over, and a route that is not a string is never
// listed.
bool route_listed(const Json& routes, const Json& route) {
    if (!route.is_string() || !routes.is_array()) return false;
    for (const Json& record : routes) {
        const Json* name = targets::json_member(&record, "route");
        if (name != nullptr && name->is_string() && *name == route) return true;
    }
    return false;
}

}  // namespace vop::planner
