#include <gtest/gtest.h>

#include <cmath>

#include "main/worker.hpp"
#include "main/worker_plan.hpp"
#include "worker_exe.hpp"

namespace vop::desktop {
namespace {

Json answer_of(std::string_view input) {
    const std::string text = worker_answer(input);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find('\n'), text.size() - 1);
    return Json::parse(text);
}

TEST(WorkerProtocol, BellPairRuns) {
    Json a = answer_of(R"({"request": {"qasm": "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;", "shots": 100, "seed": 3, "method": "statevector"}, "job_bytes": 1073741824})");
    ASSERT_TRUE(a.contains("plan")) << a.dump();
    EXPECT_EQ(a.begin().key(), "plan");
    EXPECT_EQ(a["plan"]["method"], "statevector");
    EXPECT_EQ(a["plan"]["qubits"], 2);
    EXPECT_EQ(a["result"]["schema"], "vop.rodavar.job-result/1");
    EXPECT_EQ(a["result"]["method"], "statevector");
}

TEST(WorkerProtocol, BudgetFallsBackToOneGiB) {
    // A budget that is not a whole number of bytes is the default one, not a refusal.
    const std::string small = R"({"request": {"qasm": "OPENQASM 3.0; qubit q; h q;", "method": "statevector", "observables": ["Z0"]}, "job_bytes": )";
    // 2^26 amplitudes take 1 GiB, which leaves no room beside the state.
    const std::string large = R"({"request": {"qasm": "OPENQASM 3.0; qubit[26] q; h q;", "method": "statevector", "observables": ["Z0"]}, "job_bytes": )";
    for (const char* bytes : {"2.5", "-1", "\"16\"", "null", "1e3"}) {
        auto job = read_worker_job(small + bytes + "}");
        ASSERT_TRUE(job) << bytes << " " << job.error();
        EXPECT_EQ(job->job_bytes, 1073741824u) << bytes;
        Json a = answer_of(small + bytes + "}");
        ASSERT_TRUE(a.contains("plan")) << bytes << " " << a.dump();
        EXPECT_EQ(answer_of(large + bytes + "}")["error"], "statevector holds at most 25 qubits in a job's memory [J011]")
            << bytes;
    }
    auto missing = read_worker_job(R"({"request": null})");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->job_bytes, 1073741824u);
    auto given = read_worker_job(R"({"request": null, "job_bytes": 16})");
    ASSERT_TRUE(given);
    EXPECT_EQ(given->job_bytes, 16u);
}

TEST(PlanDocument, WrittenMembers) {
    run::Plan plan;
    plan.method = "statevector";
    plan.why = "w";
    plan.memory_bytes = 5;
    plan.work = 6;
    plan.qubits = 2;
    EXPECT_EQ(write_plan(plan).dump(), R"({"method":"statevector","why":"w","memory_bytes":5,"work":6,"qubits":2})");
    plan.target = "t";
    plan.metered = true;
    Json seven = write_plan(plan);
    EXPECT_EQ(seven.size(), 7u);
    EXPECT_EQ(std::prev(seven.end()).key(), "metered");
    auto back = read_plan(seven);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back->target, "t");
    EXPECT_TRUE(back->metered);
}

TEST(PlanDocument, Reading) {
    Json plan = Json::parse(R"({"method":"m","why":"w","memory_bytes":1,"work":2,"qubits":3,"note":1,"target":null})");
    auto read = read_plan(plan);
    ASSERT_TRUE(read) << read.error();
    EXPECT_FALSE(read->target);
    EXPECT_FALSE(read->metered);
    Json no_why = plan;
    no_why.erase("why");
    EXPECT_EQ(read_plan(no_why).error(), "missing field `why`");
    Json big = plan;
    big["qubits"] = 4294967296ull;
    EXPECT_FALSE(read_plan(big));
    EXPECT_EQ(read_plan(nullptr).error(), "invalid type: null, expected struct Plan");
    Json wrong = plan;
    wrong["work"] = "2";
    EXPECT_EQ(read_plan(wrong).error(), "invalid type: string \"2\", expected u64");
}

// The built executable, given a job through a pipe, answers on its standard output.
TEST(WorkerExecutable, BellCountsThroughAPipe) {
    Json answer = Json::parse(test::worker_answer_of_file(std::string(VOP_EXAMPLES_DIR) + "/bell.json"));
    ASSERT_TRUE(answer.contains("result")) << answer.dump();
    const Json& counts = answer["result"]["counts"];
    ASSERT_TRUE(counts.is_object()) << answer.dump();
    std::uint64_t total = 0;
    for (const auto& [key, value] : counts.items()) {
        EXPECT_TRUE(key == "00" || key == "11") << key;
        total += value.get<std::uint64_t>();
    }
    EXPECT_EQ(total, 1000u);
}

// The example job on a device target: Bell on synthetic-line-5, placed, compiled and run under
// the line's noise on the density matrix, beside its ideal distribution.
TEST(WorkerExecutable, TheTargetExample) {
    Json answer = Json::parse(test::worker_answer_of_file(std::string(VOP_EXAMPLES_DIR) + "/target.json"));
    ASSERT_TRUE(answer.contains("result")) << answer.dump();
    const Json& result = answer["result"];
    EXPECT_EQ(result["method"], "density_matrix");
    std::uint64_t total = 0, agreeing = 0;
    for (const auto& [key, value] : result["counts"].items()) {
        total += value.get<std::uint64_t>();
        if (key == "00" || key == "11") agreeing += value.get<std::uint64_t>();
    }
    EXPECT_EQ(total, 1000u);
    EXPECT_GT(agreeing, 900u);
    EXPECT_LT(agreeing, 1000u);  // the device's noise shows
    EXPECT_EQ(result["ideal"]["computed"], true);
    EXPECT_GT(result["ideal"]["hellinger_fidelity"].get<double>(), 0.9);
    EXPECT_EQ(result["target"]["name"], "synthetic-line-5");
    EXPECT_EQ(result["target"]["placement"]["layout"].size(), 2u);
    EXPECT_LT(result["expectations"][0]["value"].get<double>(), 1.0);
}

// The example job under a contract: the planner's route runs, and its result carries the planner
// document that chose it.
TEST(WorkerExecutable, TheContractExample) {
    const Json answer = Json::parse(test::worker_answer_of_file(std::string(VOP_EXAMPLES_DIR) + "/contract.json"));
    ASSERT_TRUE(answer.contains("result")) << answer.dump();
    const Json& planner = answer["result"]["planner"];
    EXPECT_EQ(planner["format"], "vop.rodavar.planner/1");
    EXPECT_EQ(planner["wanted"], "exact");
    EXPECT_EQ(planner["choice"], "method:" + answer["plan"]["method"].get<std::string>());
    EXPECT_TRUE(planner["why"].get<std::string>().starts_with("the cheapest of the "));
    // What the run kept of the deadline, on the result's own time, as the sealed answer states it.
    ASSERT_TRUE(planner.contains("kept")) << planner.dump();
    EXPECT_EQ(planner["kept"]["deadline"]["seconds"], 10);
    EXPECT_EQ(planner["kept"]["deadline"]["elapsed_ms"], answer["result"]["elapsed_ms"]);
    EXPECT_EQ(planner["kept"]["deadline"]["kept"], true);
    std::uint64_t total = 0;
    for (const auto& [key, value] : answer["result"]["counts"].items()) {
        EXPECT_TRUE(key == "00" || key == "11") << key;
        total += value.get<std::uint64_t>();
    }
    EXPECT_EQ(total, 1000u);
}

// The example job with two intents: the worker's result carries their verdict, a proof by the
// exact distribution and a chi-squared test of a fresh run.
TEST(WorkerExecutable, TheIntentExample) {
    const Json answer = Json::parse(test::worker_answer_of_file(std::string(VOP_EXAMPLES_DIR) + "/bell-intent.json"));
    ASSERT_TRUE(answer.contains("result")) << answer.dump();
    const Json& verdict = answer["result"]["verdict"];
    EXPECT_EQ(verdict["schema"], "vop.rodavar.verdict/1");
    EXPECT_EQ(verdict["level"], "evidence");
    EXPECT_EQ(verdict["holds"], true);
    ASSERT_EQ(verdict["intent"].size(), 2u);
    EXPECT_EQ(verdict["intent"][0]["strength"], "proof");
    EXPECT_EQ(verdict["intent"][1]["how"], "chi_squared");
    EXPECT_EQ(verdict["intent"][1]["outcome"], "holds");
}

// A noisy Bell pair with "mitigate": "zne" answers the result's "mitigation" through the
// executable.
TEST(WorkerExecutable, MitigatedBellThroughAPipe) {
    const Json answer = Json::parse(test::worker_answer_of_file(std::string(VOP_EXAMPLES_DIR) + "/mitigate.json"));
    ASSERT_TRUE(answer.contains("result")) << answer.dump();
    const Json& m = answer["result"]["mitigation"];
    EXPECT_EQ(m["method"], "zne");
    ASSERT_EQ(m["observables"].size(), 1u) << answer.dump();
    EXPECT_EQ(m["observables"][0]["observable"], "Z0 Z1");
    EXPECT_NEAR(m["observables"][0]["mitigated"].get<double>(), 1.0, 5 * m["observables"][0]["stderr"].get<double>());
    EXPECT_EQ(m["cost"]["circuits"], 3);
}

// An angle past 2^20 runs as its reduction modulo 4π: 100,000 shots of rx(3e6) put P(1) within
// 5σ of sin²(1.5e6) = 0.26111968596133883 (mpmath), where it once came out 1.
TEST(WorkerExecutable, LargeRotationAngleGivesItsTrueCounts) {
    const Json answer = test::worker_answer_of_request(
        {{"qasm", "OPENQASM 3.0; include \"stdgates.inc\"; qubit q; bit c; rx(3e6) q; c = measure q;"},
         {"shots", 100000},
         {"method", "statevector"}});
    ASSERT_TRUE(answer.contains("result")) << answer.dump();
    const Json& counts = answer["result"]["counts"];
    const double ones = counts.value("1", 0.0);
    EXPECT_EQ(ones + counts.value("0", 0.0), 100000.0);
    const double p = 0.26111968596133883;
    EXPECT_NEAR(ones / 100000.0, p, 5 * std::sqrt(p * (1 - p) / 100000.0)) << counts.dump();
}

}  // namespace
}  // namespace vop::desktop
