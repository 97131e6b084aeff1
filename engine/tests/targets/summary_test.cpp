/*
 * Checks the JSON summary of a target: the spread of its stated values, the costing of its native
 * gates, and the answer that sets this summary beside the view and the document. Targets come from
 * small(), with chosen values and gaps, or from the built-ins. Much of the JSON is compared as
 * dumped text, so the order of members and the spelling of numbers count too.
 */
#include "targets/summary.hpp"

#include <gtest/gtest.h>

#include "targets/builtin/builtin.hpp"
#include "targets/document.hpp"
#include "targets/view.hpp"

namespace vop::targets {
namespace {

std::vector<std::string> keys(const Json& object) {
    std::vector<std::string> out;
    for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
    return out;
}

TEST(ValueSummary, Statistics) {
    // No values give null, not a summary of zeros.
    EXPECT_EQ(value_summary({}), nullptr);
    // With an even count the median is the upper of the two middle values: 10, 20, 30, 40 gives
    // 30, not 25.
    EXPECT_EQ(value_summary({40, 10, 30, 20}).dump(), R"({"min":10.0,"median":30.0,"max":40.0,"of":4})");
    EXPECT_EQ(value_summary({3, 1, 2}).dump(), R"({"min":1.0,"median":2.0,"max":3.0,"of":3})");
    EXPECT_EQ(value_summary({7}).dump(), R"({"min":7.0,"median":7.0,"max":7.0,"of":1})");
    // Total order: -0 before 0.
    const Json zeros = value_summary({0.0, -0.0});
    // -0.0 == 0.0 holds, so the sign bit is what tells the two ends apart.
    EXPECT_TRUE(std::signbit(zeros["min"].get<double>()));
    EXPECT_FALSE(std::signbit(zeros["max"].get<double>()));
}

// Qubits 3 and 4 are in no pair. A refused target is reported with ADD_FAILURE, since ASSERT
// macros cannot be used in a function that returns a value.
Target small(std::vector<TargetGate> gates, std::vector<TargetQubit> qubits = std::vector<TargetQubit>(5)) {
    auto t = make_target("small", {"test", "a note"}, {"c1", std::nullopt}, qubits, gates, {{0, 1}, {1, 2}});
    if (!t) ADD_FAILURE() << t.error();
    return t ? *t : Target{};
}

TEST(DescribeTarget, GatesAndTheirStatistics) {
    std::vector<TargetGate> gates;
    for (std::uint16_t q = 0; q < 5; ++q) {
        // The error is stated on qubits 0 and 1 alone (0.001 and 0.002), so its statistics cover 2
        // values while the gate sits in 5 places.
        gates.push_back({"sx", {q}, q < 2 ? std::optional<double>(0.001 * (q + 1)) : std::nullopt, 35.0});
        gates.push_back({"rz", {q}, {}, {}});
        gates.push_back({"x", {q}, {}, {}});
    }
    gates.push_back({"cz", {0, 1}, 0.02, 300.0});
    std::vector<TargetQubit> qubits(5);
    qubits[0].readout = TargetReadout{0.01, 0.03};
    qubits[1].t2_us = 7;
    const Target t = small(gates, qubits);
    const Json s = describe_target(t);
    EXPECT_EQ(keys(s), (std::vector<std::string>{"name", "hash", "source", "calibration", "qubits", "pairs", "gates",
                                                 "native", "t1_us", "t2_us", "readout_error"}));
    EXPECT_EQ(s["hash"], target_digest(t));
    EXPECT_EQ(s["source"].dump(), R"({"format":"test","note":"a note"})");
    EXPECT_EQ(s["calibration"].dump(), R"({"id":"c1"})");
    EXPECT_EQ(s["qubits"], 5);
    EXPECT_EQ(s["pairs"], 2);
    // cz was added last and comes first, with sx third: the gates are listed by name, not in the
    // order given.
    EXPECT_EQ(s["gates"][0].dump(),
              R"({"gate":"cz","qubits":2,"where":1,"error":{"min":0.02,"median":0.02,"max":0.02,"of":1},)"
              R"("duration_ns":{"min":300.0,"median":300.0,"max":300.0,"of":1}})");
    EXPECT_EQ(s["gates"][2]["gate"], "sx");
    EXPECT_EQ(s["gates"][2]["where"], 5);
    EXPECT_EQ(s["gates"][2]["error"]["of"], 2);
    EXPECT_EQ(s["gates"][1]["error"], nullptr);
    EXPECT_EQ(s["native"].dump(),
              R"({"basis":"rzsxxcz","exact":true,"costed_as":{"rz":"rz","sx":"sx","x":"x","cz":"cz"},"notes":[]})");
    EXPECT_EQ(s["t1_us"], nullptr);
    EXPECT_EQ(s["t2_us"]["of"], 1);
    // The one qubit with a readout counts as the mean of its two errors: (0.01 + 0.03) / 2 = 0.02.
    EXPECT_EQ(s["readout_error"]["min"], 0.02);
}

TEST(DescribeTarget, ARefusedCostingStillHasASummary) {
    const Target t = small({{"h", {0}, {}, {}}, {"cz", {0, 1}, {}, {}}});
    const Json s = describe_target(t);
    EXPECT_EQ(s["native"].dump(),
              R"~({"refused":"the target's gates (cz h) hold no one-qubit rotation the compiler can cost (sx, x, rx, prx, r, u, gpi, gpi2)"})~");
    // The same eleven members as a full summary: the refusal takes the place of the costing inside
    // "native" and removes nothing else.
    EXPECT_EQ(s.size(), 11u);
    const Target none = small({});
    EXPECT_EQ(describe_target(none)["calibration"].dump(), R"({"id":"c1"})");
    EXPECT_TRUE(describe_target(none)["gates"].empty());
}

TEST(DescribeTarget, AFreeGateIsNull) {
    const Json s = describe_target(*builtin_target("synthetic-ring-8"));
    EXPECT_EQ(s["native"]["basis"], "rzsxxcz");
    // Here sx and x are costed as rx and the costing is not exact, unlike the target above that
    // costs each gate as itself.
    EXPECT_EQ(s["native"]["exact"], false);
    EXPECT_EQ(s["native"]["costed_as"].dump(), R"({"rz":"rz","sx":"rx","x":"rx","cz":"cz"})");
    const Json all = describe_target(*builtin_target("synthetic-all-5"));
    EXPECT_EQ(all["native"]["basis"], "gpizz");
    EXPECT_EQ(all["native"]["exact"], true);
}

TEST(TargetAnswer, SummaryViewAndDocument) {
    const Target t = *builtin_target("synthetic-line-5");
    const Json answer = target_answer(t);
    EXPECT_EQ(keys(answer), (std::vector<std::string>{"summary", "view", "document"}));
    EXPECT_EQ(answer["summary"], describe_target(t));
    EXPECT_EQ(answer["view"], target_spec(t));
    EXPECT_EQ(answer["document"], target_to_json(t));
}

}  // namespace
}  // namespace vop::targets
