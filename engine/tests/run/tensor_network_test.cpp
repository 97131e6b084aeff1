// The tensor_network arm through the planner, as the worker runs it.
#include <gtest/gtest.h>

#include "planner/planner.hpp"
#include "run/planned_test_support.hpp"

namespace vop::run {
namespace {

TEST(TensorNetworkRun, AmplitudeBitsNameQubitsFromTheLast) {
    const Json a = run_test::run_planned_ok({{"qasm", "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; x q[0];"},
                                             {"method", "tensor_network"},
                                             {"amplitudes", {"01", "10"}}});
    EXPECT_EQ(a["plan"]["method"], "tensor_network");
    const Json& r = a["result"];
    EXPECT_EQ(r["accuracy"], Json::parse(R"({"class": "exact"})"));
    EXPECT_NEAR(r["amplitudes"][0]["re"].get<double>(), 1.0, 1e-12);
    EXPECT_NEAR(r["amplitudes"][0]["im"].get<double>(), 0.0, 1e-12);
    EXPECT_NEAR(r["amplitudes"][1]["re"].get<double>(), 0.0, 1e-12);
    EXPECT_EQ(r["amplitudes"][1]["bits"], "10");
    ASSERT_TRUE(r["contraction_flops"].is_number());
    EXPECT_GT(r["contraction_flops"].get<double>(), 0.0);
}

TEST(TensorNetworkRun, AutoTakesItForOneAmplitudeOfAWideCircuit) {
    std::string qasm = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[40] q;";
    for (int i = 0; i < 40; ++i) {
        qasm += " rx(0.3) q[" + std::to_string(i) + "];";
        if (i + 1 < 40) qasm += " cx q[" + std::to_string(i) + "], q[" + std::to_string(i + 1) + "];";
    }
    const Json a = run_test::run_planned_ok({{"qasm", qasm}, {"amplitudes", {std::string(40, '0')}}});
    EXPECT_EQ(a["plan"]["method"], "tensor_network");
    EXPECT_TRUE(a["plan"]["why"].get<std::string>().starts_with(
        "tensor-network contraction of 1 amplitude(s) over 40 qubits"))
        << a["plan"]["why"];
    // Against the chain, which holds this circuit exactly.
    const Json b = run_test::run_planned_ok(
        {{"qasm", qasm}, {"method", "mps"}, {"amplitudes", {std::string(40, '0')}}});
    EXPECT_NEAR(a["result"]["amplitudes"][0]["re"].get<double>(), b["result"]["amplitudes"][0]["re"].get<double>(), 1e-12);
    EXPECT_NEAR(a["result"]["amplitudes"][0]["im"].get<double>(), b["result"]["amplitudes"][0]["im"].get<double>(), 1e-12);
}

// A narrow, deep circuit's amplitudes are the state vector's: auto takes it before the
// contraction, whose order search grows with the gates.
TEST(TensorNetworkRun, AutoTakesTheStateVectorForANarrowDeepCircuit) {
    std::string qasm = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[5] q;";
    for (int i = 0; i < 1000; ++i) {
        qasm += " rx(0.3) q[" + std::to_string(i % 5) + "];";
        qasm += " cx q[" + std::to_string(i % 5) + "], q[" + std::to_string((i + 1) % 5) + "];";
    }
    Json amplitudes = Json::array();
    for (int i = 0; i < 32; ++i) {
        std::string bits;
        for (int b = 4; b >= 0; --b) bits += ((i >> b) & 1) ? '1' : '0';
        amplitudes.push_back(bits);
    }
    const Json a = run_test::run_planned_ok({{"qasm", qasm}, {"amplitudes", amplitudes}});
    const std::string method = a["plan"]["method"].get<std::string>();
    EXPECT_TRUE(method == "exact" || method == "statevector") << method;
    ASSERT_EQ(a["result"]["amplitudes"].size(), 32u);
}

// The same narrow, deep job named for the contraction: its plan counts a search for every
// amplitude, and past the method's limit the plan refuses it on the search alone, naming the
// bound and the method that takes the job; one amplitude of it stays within the limit, its
// contraction counted beside its search.
TEST(TensorNetworkRun, WorkPastTheLimitIsRefusedByThePlan) {
    std::string qasm = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[5] q;";
    for (int i = 0; i < 1000; ++i) {
        qasm += " rx(0.3) q[" + std::to_string(i % 5) + "];";
        qasm += " cx q[" + std::to_string(i % 5) + "], q[" + std::to_string((i + 1) % 5) + "];";
    }
    Json amplitudes = Json::array();
    for (int i = 0; i < 32; ++i) {
        std::string bits;
        for (int b = 4; b >= 0; --b) bits += ((i >> b) & 1) ? '1' : '0';
        amplitudes.push_back(bits);
    }
    constexpr std::uint64_t limit = 250000000000ull;
    // Eight restarts of 64 trials over 2,010 tensors, and the network's 2,000 gates.
    constexpr std::uint64_t search = 8 * 64 * std::uint64_t{2010} * 2010 * 63 + 2000;
    const Json one{{"qasm", qasm}, {"method", "tensor_network"}, {"amplitudes", {"00000"}}};
    auto single = planner::plan_job_request(one, std::uint64_t{1} << 30);
    ASSERT_TRUE(single) << single.error();
    EXPECT_LE(single->work, limit);
    EXPECT_GT(single->work, search);
    EXPECT_GT(32 * single->work, limit);
    Json all = one;
    all["amplitudes"] = amplitudes;
    auto refused = planner::plan_job_request(all, std::uint64_t{1} << 30);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "the contraction-order search for 32 amplitude(s) of 2000 gates is more tensor_network "
                               "work than one job may take (" + std::to_string(32 * search) +
                                   ", at most 250000000000); statevector holds these 5 qubits and takes the job, or "
                                   "ask for fewer amplitudes [J011]");
    all["method"] = "statevector";
    EXPECT_TRUE(planner::plan_job_request(all, std::uint64_t{1} << 30));
}

TEST(TensorNetworkRun, PathRestartsDoNotChangeTheAnswer) {
    const Json qasm = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[3] q; h q[0]; cx q[0], q[1]; ry(0.4) q[2]; cz q[1], q[2];";
    const Json one = run_test::run_planned_ok(
        {{"qasm", qasm}, {"method", "tensor_network"}, {"amplitudes", {"011"}}, {"options", {{"path_restarts", 1}}}});
    const Json many = run_test::run_planned_ok(
        {{"qasm", qasm}, {"method", "tensor_network"}, {"amplitudes", {"011"}}, {"options", {{"path_restarts", 64}}}});
    EXPECT_NEAR(one["result"]["amplitudes"][0]["re"].get<double>(), many["result"]["amplitudes"][0]["re"].get<double>(),
                1e-14);
}

}  // namespace
}  // namespace vop::run
