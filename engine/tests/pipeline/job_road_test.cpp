// A job's "compile": checked, compiled before the run, the result carrying "compiled", and the
// passes it used listed among its components.
#include <gtest/gtest.h>

#include "catalog/catalog.hpp"
#include "dispatch/dispatch.hpp"
#include "pipeline/job_services.hpp"
#include "planner/planner.hpp"
#include "test_pass.hpp"

namespace {

using Json = nlohmann::ordered_json;

// The h and cx make both bits equal in every shot, which is why the run test accepts 00 and 11
// alone.
const char* job_road_bell = "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";

// Takes compile as given, malformed or null, so that the tests can send bad values through.
Json job(Json compile) {
    return Json{{"qasm", job_road_bell}, {"shots", 64}, {"seed", 1}, {"method", "statevector"}, {"compile", std::move(compile)}};
}

class JobCompile : public ::testing::Test {
protected:
    // GoogleTest calls this once, before the suite's first test. The JobComponents test stands
    // outside the fixture and builds its own registry.
    static void SetUpTestSuite() { vop::pipeline::install_job_services(); }
};

// In these rows wrong shapes and ranges end in J006 and unknown names in J060. Names are matched
// by case, so Lower is not lower, and one unknown name refuses the list even after a known one.
// The 0.75 row names no basis and is held to the Clifford+T limit.
TEST_F(JobCompile, RefusalsWordedAsTheJobs) {
    const auto& services = vop::run::builtin_job_services();
    struct Row {
        Json compile;
        std::string message;
    } rows[] = {
        {Json{{"epsilon", 0}}, "compile: \"epsilon\" is a positive number: the most the output may differ from the program [J006]"},
        {Json{{"epsilon", 0.75}}, "compile: \u03b5 = 0.75: at most 0.5 for Clifford+T [J006]"},
        {Json{{"passes", {"Lower"}}},
         "compile: no pass Lower here; the passes here are lower, simplify, phase_fold, resynth_1q, resynth_2q, "
         "approximate, twirl, dd [J060]"},
        {Json{{"passes", "lower"}}, "compile: \"passes\" is a list of the names of passes to run after the level's [J006]"},
        {Json{{"passes", {"simplify", "nope"}}},
         "compile: no pass nope here; the passes here are lower, simplify, phase_fold, resynth_1q, resynth_2q, "
         "approximate, twirl, dd [J060]"},
    };
    for (const Row& row : rows) {
        auto checked = vop::run::check_job_request(job(row.compile), services, false);
        ASSERT_FALSE(checked.ok()) << row.compile.dump();
        EXPECT_EQ(checked.error(), row.message);
    }
}

TEST_F(JobCompile, TheRunIsOfTheCompiledProgram) {
    const Json request = job(Json{{"epsilon", 1e-6}, {"level", 2u}});
    auto plan = vop::planner::plan_job_request(request, std::uint64_t{1} << 30);
    ASSERT_TRUE(plan) << plan.error();
    auto result = vop::registry::run_job_request(request, *plan);
    ASSERT_TRUE(result) << result.error();
    const Json& compiled = (*result)["compiled"];
    EXPECT_EQ(compiled["basis"], "clifford_t");
    EXPECT_EQ(compiled["level"], 2);
    EXPECT_EQ(compiled["epsilon"], 1e-6);
    // h and cx are already Clifford gates, so nothing has to be approximated and none of the
    // epsilon is spent.
    EXPECT_EQ(compiled["distance"], 0.0);
    EXPECT_EQ(compiled["certificate"].get<std::string>().size(), 64u);
    // Together the two outcomes must make up the 64 shots asked for, so none is lost.
    std::uint64_t shots = 0;
    for (auto& [outcome, count] : (*result)["counts"].items()) {
        EXPECT_TRUE(outcome == "00" || outcome == "11") << outcome;
        shots += count.get<std::uint64_t>();
    }
    EXPECT_EQ(shots, 64u);
}

// The order is front end, the level's passes, the requested extras, then the method. In the
// refused request, 3 is no name and "nope" is not registered; both are passed over without an
// error and "mine" stays.
TEST(JobComponents, TheCompilesPassesAreListed) {
    auto pass = std::make_shared<vop::testing::TestPass>("mine", vop::PassBasis::Any, vop::PassBasis::Any, std::nullopt,
                                                         vop::testing::echo);
    const vop::registry::Registry registry = vop::testing::registry_with(pass);
    auto names = [&](const Json& request) {
        std::vector<std::string> out;
        for (const auto* entry : vop::registry::components_used(registry, request, Json{{"method", "statevector"}})) {
            out.push_back(entry->name);
        }
        return out;
    };
    using V = std::vector<std::string>;
    // The qasm front end first: a job with no "/source/format" is read as OpenQASM.
    EXPECT_EQ(names(job(Json{{"basis", "standard"}, {"level", 0u}, {"passes", {"mine"}}})),
              (V{"qasm", "lower", "mine", "statevector"}));
    // No basis is named here and approximate follows lower even at level 0, while the request
    // above, with standard, gets lower alone from its level. twirl and dd come from their own
    // members, not from "passes".
    EXPECT_EQ(names(job(Json{{"level", 0u}, {"twirl", true}, {"dd", "xy4"}})),
              (V{"qasm", "lower", "approximate", "twirl", "dd", "statevector"}));
    // A refused "compile" drops the level's passes and keeps the ones it names.
    EXPECT_EQ(names(job(Json{{"level", 9u}, {"passes", {"mine", 3, "nope"}}})), (V{"qasm", "mine", "statevector"}));
    // A null compile brings in no passes, leaving the front end and the method.
    EXPECT_EQ(names(job(nullptr)), (V{"qasm", "statevector"}));
}

}  // namespace
