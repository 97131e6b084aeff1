// The verdict on the road of a job: a request that states an intent, or asks "verdict": true,
// gets its verdict document in its result, after "elapsed_ms" and before "engine".
#include <gtest/gtest.h>

#include "dispatch/dispatch.hpp"
#include "planner/planner.hpp"
#include "verdict/job_services.hpp"

namespace vop::registry {
namespace {

// Both qubits are measured, so the outcomes are 00 and 11 at probability 0.5 each, and the intents
// below are right or wrong against that. H and CNOT are Clifford gates, so a job that asks for no
// method is planned on the stabilizer.
const char* verdict_road_bell = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n";

// Fixture that sends a request through planning and running in one call. SetUp runs before each
// test, so the services are installed again and again within one process.
class VerdictRoad : public ::testing::Test {
protected:
    void SetUp() override { verdict::install_job_services(); }

    static Result<planner::PlannedRun> run(const Json& request) {
        // As the worker reads it: whole numbers unsigned.
        return planner::run_planned_job(Json::parse(request.dump()), std::uint64_t{1} << 30);
    }
};

// Gives the names in the order the object iterates them, which the position checks rely on.
std::vector<std::string> member_names(const Json& object) {
    std::vector<std::string> names;
    for (const auto& [name, unused] : object.items()) names.push_back(name);
    return names;
}

TEST_F(VerdictRoad, VerdictTrueFalseAbsent) {
    Json request{{"qasm", verdict_road_bell}, {"shots", 100}, {"seed", 3}};
    for (const Json& asked : {Json(nullptr), Json(false)}) {
        SCOPED_TRACE(asked.dump());
        Json r = request;
        // Null stands for leaving the key out; it is not sent as a value.
        if (!asked.is_null()) r["verdict"] = asked;
        auto ran = run(r);
        ASSERT_TRUE(ran) << ran.error();
        EXPECT_FALSE(ran->result.contains("verdict"));
    }
    // A verdict asked in another kind than true or false is refused, not run without one.
    for (const Json& asked : {Json("true"), Json(1)}) {
        Json r = request;
        r["verdict"] = asked;
        auto ran = run(r);
        ASSERT_FALSE(ran) << asked.dump();
        // The refused value is quoted as JSON text, so the string appears with its quotes and the
        // number as a bare 1.
        EXPECT_EQ(ran.error(), "\"verdict\" is true or false, not " + asked.dump() + " [J003]");
    }
    request["verdict"] = true;
    auto ran = run(request);
    ASSERT_TRUE(ran) << ran.error();
    const Json& verdict = ran->result["verdict"];
    EXPECT_EQ(verdict["schema"], "vop.rodavar.verdict/1");
    EXPECT_EQ(verdict["level"], "executed");
    EXPECT_EQ(verdict["rank"], 2);
    EXPECT_TRUE(verdict["holds"].is_null());
    EXPECT_EQ(verdict["intent"], Json::array());
    EXPECT_EQ(verdict["parsed"], (Json{{"ok", true}, {"diagnostics", Json::array()}}));
    EXPECT_EQ(verdict["executed"], (Json{{"method", "stabilizer"}, {"accuracy", "exact"}}));
    EXPECT_EQ(verdict["statement"],
              "Executed on stabilizer (exact); no intent was given, so nothing was checked against one.");
    // The verdict stands after "elapsed_ms", before "engine".
    const std::vector<std::string> names = member_names(ran->result);
    // A name that is not found gives the list's size n. Were "verdict" missing, the second check
    // would need "engine" at n + 1, which cannot be returned, so the two checks together also
    // prove that the member is there.
    const auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_EQ(at("verdict"), at("elapsed_ms") + 1);
    EXPECT_EQ(at("engine"), at("verdict") + 1);
    // An intent of null asks nothing more than "verdict": true.
    request["intent"] = nullptr;
    EXPECT_EQ(run(request)->result["verdict"]["intent"], Json::array());
}

TEST_F(VerdictRoad, EachKindOfIntent) {
    // The same gates without classical bits or measurement, as the reference for "prepares".
    const char* ghz_free_bell = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nh q[0];\ncx q[0], q[1];\n";
    // The level tells how strong the check was and holds tells its answer, so a wrong distribution
    // still gives proof, with holds false. Only the start of the statement is compared, since
    // reasons may follow it.
    const struct {
        const char* method;
        Json intent;
        const char* level;
        Json holds;
        const char* statement_start;
    } cases[] = {
        {"statevector", Json{{"distribution", {{"00", 0.5}, {"11", 0.5}}}}, "proof", true,
         "Checked as proof (run on statevector (exact)): the program does what its intent says (by the exact "
         "distribution, by the state vector)."},
        {"statevector", Json{{"distribution", {{"01", 0.5}, {"10", 0.5}}}}, "proof", false,
         "Checked as proof (run on statevector (exact)): the program does not do what its intent says: "},
        {"statevector", Json{{"equivalent", verdict_road_bell}}, "proof", true, "Checked as proof"},
        {"statevector", Json{{"prepares", ghz_free_bell}}, "proof", true, "Checked as proof"},
        {"statevector", Json{{"sampled", {{"00", 0.5}, {"11", 0.5}}}, {"test", "g_test"}, {"alpha", 0.01}, {"shots", 500}},
         "evidence", true, "Checked as evidence, not proof (run on statevector (exact)): the program does what its intent says"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.intent.dump());
        Json request{{"qasm", verdict_road_bell}, {"shots", 100}, {"seed", 3}, {"method", c.method}, {"intent", c.intent}};
        auto ran = run(request);
        ASSERT_TRUE(ran) << ran.error();
        const Json& verdict = ran->result["verdict"];
        EXPECT_EQ(verdict["level"], c.level);
        EXPECT_EQ(verdict["holds"], c.holds);
        EXPECT_TRUE(verdict["statement"].get<std::string>().starts_with(c.statement_start)) << verdict["statement"];
        ASSERT_EQ(verdict["intent"].size(), 1u);
    }
}

TEST_F(VerdictRoad, RefusedBeforeAnythingRuns) {
    // Each intent is paired with its whole error text. For a 3-bit program 01 is one character
    // short, which makes the request an error and not an intent that fails.
    const std::pair<Json, std::string> cases[] = {
        {Json{{"distribution", {{"01", 1}}}},
         "distribution: 01 is not an outcome of the program's 3 bits (the highest bit first) [J020]"},
        {Json{{"prepares", "bell.qasm"}}, "\"prepares\" is the reference program's text, not its file name (bell.qasm) [J020]"},
    };
    const char* three = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[3] q;\nbit[3] c;\nh q[0];\nc = measure q;\n";
    for (const auto& [intent, message] : cases) {
        SCOPED_TRACE(intent.dump());
        auto ran = run(Json{{"qasm", three}, {"shots", 10}, {"intent", intent}});
        ASSERT_FALSE(ran);
        EXPECT_EQ(ran.error(), message);
    }
}

TEST_F(VerdictRoad, FailsAndUnchecked) {
    // The qubit is never touched, so it reads 0 with certainty, against the intent's claim of 1.
    const char* zero = "OPENQASM 3.0;\nqubit q;\nbit c;\nc = measure q;\n";
    auto fails = run(Json{{"qasm", zero}, {"shots", 10}, {"method", "statevector"}, {"intent", {{"distribution", {{"1", 1}}}}}});
    // An intent that does not hold leaves the job itself successful; the failure stands in the
    // intent's record.
    ASSERT_TRUE(fails) << fails.error();
    const Json& record = fails->result["verdict"]["intent"][0];
    EXPECT_EQ(record["outcome"], "fails");
    const std::string why = record["why"].get<std::string>();
    EXPECT_NE(why.find("1.0000"), std::string::npos) << why;
    // Each outcome comes with its computed probability and then the stated one: 0 has 1.0000
    // against 0, and 1 has 0.0000 against 1.
    EXPECT_NE(why.find("0 1.0000 against 0, 1 0.0000 against 1"), std::string::npos) << why;

    // One qubit more than the 26 the check takes, while the stabilizer method still runs the job,
    // so the record says unchecked rather than fails.
    std::string wide = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[27] q;\nbit[27] c;\nh q[0];\nc = measure q;\n";
    Json distribution = Json::object();
    // The keys need 27 characters, one per bit, to be outcomes of this program.
    distribution[std::string(27, '0')] = 0.5;
    distribution["1" + std::string(26, '0')] = 0.5;
    auto unchecked = run(Json{{"qasm", wide}, {"shots", 10}, {"method", "stabilizer"}, {"intent", {{"distribution", distribution}}}});
    ASSERT_TRUE(unchecked) << unchecked.error();
    const Json& wide_record = unchecked->result["verdict"]["intent"][0];
    EXPECT_EQ(wide_record["outcome"], "unchecked");
    EXPECT_NE(wide_record["why"].get<std::string>().find("27 qubits: wider than this check computes a distribution (26 qubits)"),
              std::string::npos)
        << wide_record["why"];

    // The Bell pair gives 11 about half the time, so 1000 samples all but surely hold an outcome
    // the intent calls impossible. The job's own 10 shots are separate from these.
    auto sampled = run(Json{{"qasm", verdict_road_bell},
                            {"shots", 10},
                            {"method", "statevector"},
                            {"intent", {{"sampled", {{"00", 1}}}, {"test", "chi_squared"}, {"alpha", 0.05}, {"shots", 1000}, {"seed", 1}}}});
    ASSERT_TRUE(sampled) << sampled.error();
    const Json& sampled_record = sampled->result["verdict"]["intent"][0];
    EXPECT_EQ(sampled_record["outcome"], "fails");
    EXPECT_EQ(sampled_record["strength"], "evidence");
    EXPECT_NE(sampled_record["why"].get<std::string>().find(
                  "1000 samples (seed 1, on statevector) are not consistent with the intent's distribution: 11 sampled, "
                  "which the stated distribution gives probability 0"),
              std::string::npos)
        << sampled_record["why"];
}

// The plan keeps room for the check: a Clifford job planned on the tableau still affords the
// state vector of an exact-distribution check.
TEST_F(VerdictRoad, PlanHoldsTheIntentsMemory) {
    Json request{{"qasm", verdict_road_bell}, {"shots", 10}};
    auto plain = planner::plan_job_request(request, std::uint64_t{1} << 30);
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ(plain->method, "stabilizer");
    request["intent"] = Json{{"distribution", {{"00", 0.5}, {"11", 0.5}}}};
    auto with_intent = planner::plan_job_request(request, std::uint64_t{1} << 30);
    ASSERT_TRUE(with_intent) << with_intent.error();
    // Two qubits have 4 amplitudes: 64 + 2 + 268435456 = 268435522 bytes, which fits the budget.
    const std::uint64_t state = 16 * 4 + (16 * 4) / 32 + 268435456;
    // The larger of the two figures counts, not their sum.
    EXPECT_EQ(with_intent->memory_bytes, std::max(plain->memory_bytes, state));
    request["intent"] = Json{{"equivalent", verdict_road_bell}};
    EXPECT_EQ(planner::plan_job_request(request, std::uint64_t{1} << 30)->memory_bytes,
              std::max(plain->memory_bytes, std::uint64_t{2 * (64 + 2) + 67108864}));
    // A figure above the budget counts nothing.
    const std::uint64_t small = plain->memory_bytes + 1000;
    auto tight = planner::plan_job_request(request, small);
    ASSERT_TRUE(tight) << tight.error();
    EXPECT_EQ(tight->memory_bytes, plain->memory_bytes);
}

}  // namespace
}  // namespace vop::registry
