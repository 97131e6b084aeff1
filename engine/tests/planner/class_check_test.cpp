// The wanted class check: attach_planner_record's J072 texts and the predicates beside it.
#include "planner/class_check.hpp"

#include <gtest/gtest.h>

namespace class_check_tests {

using vop::planner::attach_planner_record;
using vop::planner::Json;

// A null choice leaves the member out, which is how the table reaches the "?" route name. A null
// wanted class stays in as a null member and means that no class is asked for.
Json planner_wanting(Json wanted, Json from = "contract", Json choice = "method:statevector") {
    Json planner{{"format", "vop.rodavar.planner/1"}, {"wanted", std::move(wanted)}, {"wanted_from", std::move(from)}};
    if (!choice.is_null()) planner["choice"] = std::move(choice);
    return planner;
}

// Takes the result by value because a successful call writes the planner member into it. The
// answer is folded into one string, so the table can hold successes and refusals in the same
// column.
std::string attach_answer(Json result, const Json& planner) {
    auto attached = attach_planner_record(result, planner);
    if (!attached) return attached.error();
    return result["planner"] == planner ? "(attached)" : "(attached something else)";
}

// The approximate member is added only when true, so the other rows also cover a result that lacks
// it.
Json of_class(const char* cls, bool approximate = false) {
    Json result{{"accuracy", {{"class", cls}}}};
    if (approximate) result["accuracy"]["approximate"] = true;
    return result;
}

TEST(AttachPlanner, Table) {
    // The shown class brings its own quotation marks, since the phrase for an approximate
    // simulator is printed without them.
    auto refused = [](const std::string& route, const std::string& shown, const std::string& wanted) {
        return "the route " + route + " gave a result of class " + shown + ", and the job wants " + wanted +
               ": nothing it gave is returned [J072]";
    };
    const struct {
        const char* label;
        Json result;
        Json planner;
        std::string answer;
    } cases[] = {
        {"bit-exact meets exact", of_class("bit-exact"), planner_wanting("exact"), "(attached)"},
        {"exact fails bit-exact", of_class("exact"), planner_wanting("bit-exact"),
         refused("method:statevector", "\"exact\"", "bit-exact")},
        {"single fails estimate", of_class("single"), planner_wanting("estimate"),
         refused("method:statevector", "\"single\"", "estimate")},
        {"approximate simulated, named", of_class("simulated", true), planner_wanting("simulated", "named"), "(attached)"},
        {"approximate simulated, contract", of_class("simulated", true), planner_wanting("simulated", "contract", "provider:lab"),
         refused("provider:lab", "an approximate simulator's", "simulated")},
        {"measured fails simulated", of_class("measured"), planner_wanting("simulated"),
         refused("method:statevector", "\"measured\"", "simulated")},
        {"no accuracy", Json::object(), planner_wanting("exact"), refused("method:statevector", "\"\"", "exact")},
        {"stopped, any class", Json{{"stopped", Json::object()}, {"accuracy", {{"class", "none"}}}},
         planner_wanting("exact"), "(attached)"},
        {"no choice", of_class("estimate"), planner_wanting("exact", "contract", nullptr), refused("?", "\"estimate\"", "exact")},
        {"no wanted class", of_class("estimate"), planner_wanting(nullptr, nullptr), "(attached)"},
    };
    // The approximate rows turn on where the wish came from: a simulated class taken from the
    // named method accepts an approximate simulator, and one stated in the contract does not. A
    // stopped result is attached whatever its class, as it claims no finished answer.
    for (const auto& c : cases) EXPECT_EQ(attach_answer(c.result, c.planner), c.answer) << c.label;
}

TEST(WantedClass, Predicates) {
    // A stronger class satisfies a weaker wish, so exact passes for estimate. Single precision
    // does not pass for estimate.
    EXPECT_TRUE(vop::planner::wanted_class_unmet("single", "contract", false, "estimate"));
    EXPECT_FALSE(vop::planner::wanted_class_unmet("exact", "contract", false, "estimate"));
    EXPECT_TRUE(vop::planner::wanted_class_unmet("simulated", "contract", true, "simulated"));
    EXPECT_FALSE(vop::planner::wanted_class_unmet("simulated", "auto", true, "simulated"));

    const Json provider = "provider";
    const Json statevector = "statevector";
    // A missing method and the method "provider" both give an empty answer; other names come back
    // as they are.
    EXPECT_FALSE(vop::planner::non_provider_method(&provider));
    EXPECT_FALSE(vop::planner::non_provider_method(nullptr));
    EXPECT_EQ(vop::planner::non_provider_method(&statevector), "statevector");
    EXPECT_TRUE(vop::planner::class_not_offered("estimate", "statevector"));
    EXPECT_FALSE(vop::planner::class_not_offered("exact", "statevector"));
    // A method this check does not know is not ruled out beforehand, whatever class is wanted.
    EXPECT_FALSE(vop::planner::class_not_offered("anything", "registered_method"));
    EXPECT_TRUE(vop::planner::single_precision_method("cutrank_single"));
    EXPECT_FALSE(vop::planner::single_precision_method("cutrank"));
    EXPECT_TRUE(vop::planner::option_given(Json{{"options", {{"terms", 3}}}}, "terms"));
    // A null option counts as not given, and so does an options member that is not an object.
    EXPECT_FALSE(vop::planner::option_given(Json{{"options", {{"terms", nullptr}}}}, "terms"));
    EXPECT_FALSE(vop::planner::option_given(Json{{"options", "terms"}}, "terms"));

    const Json routes = Json::array({Json{{"route", "method:mps"}}});
    EXPECT_TRUE(vop::planner::route_listed(routes, "method:mps"));
    // A choice that is not a string, such as a damaged record's number, matches no route.
    EXPECT_FALSE(vop::planner::route_listed(routes, 3));
    EXPECT_FALSE(vop::planner::route_listed(routes, "method:exact"));

    const Json stable{{"routes", Json::array()}, {"digest", "ab"}, {"choice", false}};
    EXPECT_FALSE(vop::planner::stable_differs(Json{{"stable", stable}}, stable));
    Json other = stable;
    other["digest"] = "cd";
    EXPECT_TRUE(vop::planner::stable_differs(Json{{"stable", stable}}, other));
    // A stable member that is not an object counts as different, so a malformed record cannot pass
    // as unchanged.
    EXPECT_TRUE(vop::planner::stable_differs(Json{{"stable", 3}}, stable));

    const Json cost{{"estimate", {{"amount", "2"}, {"currency", "USD"}, {"at_least", nullptr}}}};
    // A null at_least on one side agrees with a missing one on the other.
    EXPECT_TRUE(vop::planner::members_agree(cost, Json{{"amount", "2"}, {"currency", "USD"}}, {"amount", "currency", "at_least"}));
    // Amounts are strings and are compared as text, so "2" and "2.0" differ, while the JSON
    // numbers 1 and 1.0 on the next line are equal.
    EXPECT_FALSE(vop::planner::members_agree(cost, Json{{"amount", "2.0"}, {"currency", "USD"}}, {"amount"}));
    EXPECT_TRUE(vop::planner::members_agree(Json{{"estimate", {{"n", 1}}}}, Json{{"n", 1.0}}, {"n"}));
}

}  // namespace class_check_tests
