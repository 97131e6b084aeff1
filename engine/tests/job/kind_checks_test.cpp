// The planner summary the verify answer shows, and the planner hooks as installed.
#include "job/kind_checks.hpp"

#include <gtest/gtest.h>

namespace kind_checks_tests {

using Json = nlohmann::ordered_json;

TEST(PlannerSummary, EdgeCases) {
    EXPECT_FALSE(vop::planner_summary(Json::array()));
    EXPECT_FALSE(vop::planner_summary(Json{{"accuracy", {{"class", "exact"}}}}));
    auto null_planner = vop::planner_summary(Json{{"planner", nullptr}, {"accuracy", {{"class", "exact"}}}});
    ASSERT_TRUE(null_planner);
    EXPECT_EQ(null_planner->dump(),
              R"({"choice":null,"wanted":null,"class":"exact","stable_choice":null,"kept":null,"shadow_ran":null,)"
              R"("shadow_total_variation":null})");
    auto filled = vop::planner_summary(Json::parse(
        R"({"planner": {"choice": "method:statevector", "wanted": "exact", "stable": {"choice": true}, "kept": {},
            "accuracy": {"class": "bit-exact"}}, "accuracy": {"class": "exact"}})"));
    ASSERT_TRUE(filled);
    EXPECT_EQ(filled->dump(),
              R"({"choice":"method:statevector","wanted":"exact","class":"exact","stable_choice":true,"kept":{},)"
              R"("shadow_ran":null,"shadow_total_variation":null})");
}

TEST(PlannerHooks, EmptyUntilInstalledThenEachWordOnce) {
    vop::install_planner_hooks({});
    Json result{{"planner", Json::object()}};
    vop::planner_kept_record(Json::object(), result, false);
    EXPECT_EQ(result, (Json{{"planner", Json::object()}}));
    EXPECT_TRUE(vop::check_planner_record(Json::object(), result).empty());

    vop::PlannerHooks hooks;
    hooks.check_record = [](const Json&, const Json&) {
        return std::vector<std::string>{"shadow", "planner_form", "shadow"};
    };
    hooks.kept_record = [](const Json&, Json& changed, bool planner_only) { changed["seen"] = planner_only; };
    vop::install_planner_hooks(hooks);
    EXPECT_EQ(vop::check_planner_record(Json::object(), result), (std::vector<std::string>{"shadow", "planner_form"}));
    vop::planner_kept_record(Json::object(), result, true);
    EXPECT_EQ(result["seen"], true);
    vop::install_planner_hooks({});
}

}  // namespace kind_checks_tests
