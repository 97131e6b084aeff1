// The mps arm through the planner, as the worker runs it.
#include <gtest/gtest.h>

#include <algorithm>

#include "planner/planner.hpp"
#include "run/planned_test_support.hpp"

namespace vop::run {
namespace {

const char* bell = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";

// The state is (|00> + |11>) / sqrt(2): Z0 Z1 and X0 X1 both give 1, Y0 Y1 gives -1, and Z0 alone
// averages to 0. The entries come back in the order of the request.
TEST(MpsRun, BellPairExpectations) {
    const Json a = run_test::run_planned_ok(
        {{"qasm", bell}, {"method", "mps"}, {"observables", {"Z0 Z1", "X0 X1", "Y0 Y1", "Z0"}}});
    EXPECT_EQ(a["plan"]["method"], "mps");
    const Json& e = a["result"]["expectations"];
    ASSERT_EQ(e.size(), 4u);
    const double values[] = {1, 1, -1, 0};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(e[i]["value"].get<double>(), values[i], 1e-12) << i;
    EXPECT_EQ(e[0]["observable"], "Z0 Z1");
}

TEST(MpsRun, OneQubitGatesAreExact) {
    // No gate joins two qubits, so the state stays a product and a bond of 1 holds it in full.
    // That is why max_bond_used is 1 while max_bond reports the default, 64.
    const Json q = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[3] q; bit[3] c; h q[0]; x q[2]; c = measure q;";
    const Json a = run_test::run_planned_ok({{"qasm", q}, {"method", "mps"}, {"shots", 100}});
    const Json& r = a["result"];
    EXPECT_EQ(r["accuracy"], Json::parse(R"({"class": "exact", "max_bond": 64, "max_bond_used": 1,
        "note": "no truncation dropped weight beyond the cutoff's rounding"})"));
    EXPECT_FALSE(r.contains("warning"));
    std::uint64_t total = 0;
    for (const auto& [key, value] : r["counts"].items()) {
        // The leftmost character is c[2], which x sets to 1, and the rightmost is c[0], which h
        // leaves even. So 100 and 101 are the two possible keys, and their split is left open.
        EXPECT_TRUE(key == "100" || key == "101") << key;
        total += value.get<std::uint64_t>();
    }
    EXPECT_EQ(total, 100u);
    // Both ends of the range are accepted, and 5 shows that a bond need not be a power of two: the
    // accuracy record repeats the number as given.
    for (const std::uint64_t given : {1, 5, 256}) {
        const Json b = run_test::run_planned_ok({{"qasm", q}, {"method", "mps"}, {"shots", 1}, {"options", {{"max_bond", given}}}});
        EXPECT_EQ(b["result"]["accuracy"]["max_bond"], given) << given;
    }
    // A bond past either end is refused, naming the range, never run at the nearest end.
    for (const std::uint64_t given : {0, 257, 1000}) {
        auto past = planner::run_planned_job({{"qasm", q}, {"method", "mps"}, {"shots", 1}, {"options", {{"max_bond", given}}}},
                                             std::uint64_t{1} << 30);
        ASSERT_FALSE(past) << given;
        EXPECT_EQ(past.error(), "options.max_bond is a whole number from 1 to 256, not " + std::to_string(given) + " [J003]");
    }
    // A bond of another kind is refused, not run at the default.
    auto text = planner::run_planned_job({{"qasm", q}, {"method", "mps"}, {"shots", 1}, {"options", {{"max_bond", "8"}}}},
                                         std::uint64_t{1} << 30);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), "options.max_bond is a whole number such as 64, not \"8\" [J003]");
}

TEST(MpsRun, MeasurementIntoAnotherBit) {
    // Counts are keyed by classical bits, not by qubits. q[2] is 1 and goes into c[0], the last
    // character, and the bits that are not written read 0, so the key is 001. Keying by qubit
    // would have given 100.
    const Json a = run_test::run_planned_ok(
        {{"qasm", "OPENQASM 3.0; include \"stdgates.inc\"; qubit[3] q; bit[3] c; x q[2]; c[0] = measure q[2];"},
         {"method", "mps"},
         {"shots", 10}});
    EXPECT_EQ(a["result"]["counts"], Json::parse(R"({"001": 10})"));
}

TEST(MpsRun, TruncationWarnsBelowNinetyPercent) {
    // A GHZ-like state cut to bond 1 keeps half its weight at the first split.
    const Json a = run_test::run_planned_ok(
        {{"qasm", "OPENQASM 3.0; include \"stdgates.inc\"; qubit[3] q; h q[0]; cx q[0], q[1]; cx q[1], q[2];"},
         {"method", "mps"},
         {"options", {{"max_bond", 1}}},
         {"amplitudes", {"000", "111"}}});
    const Json& r = a["result"];
    EXPECT_EQ(r["accuracy"]["class"], "heuristic");
    // The first cx gives two Schmidt weights of 1/2, and a bond of 1 keeps one of them, so the
    // fidelity estimate is 0.5. What is left is a basis state, which the second cx maps to another
    // basis state without a further cut: one truncation in all.
    EXPECT_EQ(r["accuracy"]["truncations"], 1);
    EXPECT_NEAR(r["accuracy"]["fidelity_estimate"].get<double>(), 0.5, 1e-12);
    EXPECT_EQ(r["warning"], "the truncation dropped weight: the fidelity estimate is 0.500; a larger max_bond may help, "
                            "or the circuit may be too entangled for this method");
    // The two halves weigh the same, so either may be the one kept. The kept state is scaled back
    // to length one: one of the amplitudes is 1 in size and the other 0, and their sum is 1
    // whichever survives.
    EXPECT_NEAR(std::abs(r["amplitudes"][0]["re"].get<double>()) + std::abs(r["amplitudes"][1]["re"].get<double>()), 1.0,
                1e-12);
    // The members in their order.
    std::vector<std::string> keys;
    for (const auto& [key, value] : r.items()) keys.push_back(key);
    // Gives the position of a key among the result's members, or keys.size() when it is absent.
    // The warning has to come after the accuracy it explains and before the amplitudes it applies
    // to.
    const auto at = [&](const std::string& k) { return std::find(keys.begin(), keys.end(), k) - keys.begin(); };
    EXPECT_LT(at("accuracy"), at("warning"));
    EXPECT_LT(at("warning"), at("amplitudes"));
}

TEST(MpsRun, CutoffOption) {
    // The smaller Schmidt weight, sin^2(0.1) = 0.00997, falls under the largest cutoff, 0.01.
    const Json q = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; ry(0.2) q[0]; cx q[0], q[1];";
    // The two cutoffs are the ends of the allowed range, and both run. At 0 the weight 0.00997 is
    // kept and the run stays exact; at 0.01 it is dropped and the class becomes heuristic.
    const std::pair<Json, std::string> cases[] = {{0.01, "heuristic"}, {0, "exact"}};
    for (const auto& [cutoff, cls] : cases) {
        const Json a = run_test::run_planned_ok({{"qasm", q}, {"method", "mps"}, {"amplitudes", {"00"}}, {"options", {{"cutoff", cutoff}}}});
        EXPECT_EQ(a["result"]["accuracy"]["class"], cls) << cutoff;
    }
    // A cutoff that is not a number is refused, not run at the default.
    for (const Json& cutoff : {Json("text"), Json::array()}) {
        auto refused = planner::run_planned_job(
            {{"qasm", q}, {"method", "mps"}, {"amplitudes", {"00"}}, {"options", {{"cutoff", cutoff}}}}, std::uint64_t{1} << 30);
        ASSERT_FALSE(refused) << cutoff;
        // The refusal shows the value as JSON, so the text keeps its quotes and the empty array
        // reads []. dump() builds the expected sentence the same way.
        EXPECT_EQ(refused.error(), "options.cutoff is a number such as 1e-12, not " + cutoff.dump() + " [J003]");
    }
    // Out of its range, as the earlier clamp would have run it, it is refused naming the range.
    for (const Json& cutoff : {Json(0.5), Json(-3)}) {
        auto refused = planner::run_planned_job(
            {{"qasm", q}, {"method", "mps"}, {"amplitudes", {"00"}}, {"options", {{"cutoff", cutoff}}}}, std::uint64_t{1} << 30);
        ASSERT_FALSE(refused) << cutoff;
        EXPECT_EQ(refused.error(), "options.cutoff is a number from 0 to 0.01, not " + cutoff.dump() + " [J003]");
    }
}

TEST(MpsRun, Refusals) {
    // Z5 names a qubit that the two-qubit program does not have. Only the failure is checked here,
    // not its wording.
    auto w = planner::run_planned_job({{"qasm", bell}, {"method", "mps"}, {"observables", {"Z5"}}}, std::uint64_t{1} << 30);
    ASSERT_FALSE(w);
}

TEST(MpsRun, AmplitudeBitsNameQubitsFromTheLast) {
    // The last character stands for q[0], so x q[0] puts the whole amplitude on 01 and none on 10.
    // Answers keep the order of the request, and each repeats its bits.
    const Json a = run_test::run_planned_ok({{"qasm", "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; x q[0];"},
                                             {"method", "mps"},
                                             {"amplitudes", {"01", "10"}}});
    EXPECT_NEAR(a["result"]["amplitudes"][0]["re"].get<double>(), 1.0, 1e-12);
    EXPECT_NEAR(a["result"]["amplitudes"][1]["re"].get<double>(), 0.0, 1e-12);
    EXPECT_EQ(a["result"]["amplitudes"][0]["bits"], "01");
}

}  // namespace
}  // namespace vop::run
