/*
 * Drives check_intent_for with a job request, the result of its run and a numeric limit, and
 * compares members of the verdict it returns. The request supplies the program and the intent,
 * while the result supplies what really ran and, in one case, a repaired program that is checked
 * in place of the requested one. The fixture builds the registry before each test, and
 * request_with makes the requests the cases start from.
 */
#include "verdict/job_check.hpp"

#include <string>

#include <gtest/gtest.h>

#include "registry/registry.hpp"

namespace vop::verdict {
namespace {

constexpr std::uint64_t roomy = std::uint64_t{1} << 34;

// The h and cx leave the two qubits in an equal mix of 00 and 11, so an intent of 0.5 each holds
// exactly and a key needs two digits.
const std::string bell = "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n";

// A null intent leaves the member out altogether, which gives an "executed" verdict; the text "[]"
// puts in an empty list, which is refused.
Json request_with(const char* intent) {
    Json request = Json::object();
    request["qasm"] = bell;
    request["method"] = "statevector";
    if (intent != nullptr) request["intent"] = Json::parse(intent);
    return request;
}

class CheckIntentFor : public ::testing::Test {
protected:
    void SetUp() override { (void)registry::builtin_registry(); }
};

TEST_F(CheckIntentFor, NoIntentIsExecutedOnly) {
    auto verdict = check_intent_for(request_with(nullptr),
                                    Json::parse(R"({"method": "stabilizer", "accuracy": {"class": "exact"}})"), roomy);
    ASSERT_TRUE(verdict) << verdict.error();
    EXPECT_EQ((*verdict)["level"], "executed");
    EXPECT_EQ((*verdict)["rank"], 2);
    EXPECT_TRUE((*verdict)["holds"].is_null());
    EXPECT_EQ((*verdict)["intent"].dump(), "[]");
    // The request asked for statevector, but the verdict names the method the result reports.
    // Comparing the dump pins the member order as well as the values.
    EXPECT_EQ((*verdict)["executed"].dump(), R"({"method":"stabilizer","accuracy":"exact"})");
    EXPECT_EQ((*verdict)["statement"],
              "Executed on stabilizer (exact); no intent was given, so nothing was checked against one.");
}

TEST_F(CheckIntentFor, ExactDistributionIsAProof) {
    auto verdict = check_intent_for(request_with(R"({"distribution": {"00": 0.5, "11": 0.5}})"),
                                    Json::parse(R"({"method": "statevector", "accuracy": {"class": "exact"}})"), roomy);
    ASSERT_TRUE(verdict) << verdict.error();
    EXPECT_EQ((*verdict)["level"], "proof");
    EXPECT_EQ((*verdict)["rank"], 4);
    EXPECT_EQ((*verdict)["holds"], true);
    EXPECT_EQ((*verdict)["statement"],
              "Checked as proof (run on statevector (exact)): the program does what its intent says (by the exact "
              "distribution, by the state vector).");
}

TEST_F(CheckIntentFor, RepairedProgramAndMessages) {
    const std::string repaired = "OPENQASM 3.0;\nqubit q;\nbit c;\nx q;\nc = measure q;\n";
    Json result = Json::parse(R"({"compiled": {"distance": 0.001}})");
    result["repaired"] = {{"qasm", repaired}, {"repairs", Json::array({"r"})}};
    // One outcome of one bit can hold only for the repaired program: against the two-bit program
    // in the request the key 1 would be refused.
    auto verdict = check_intent_for(request_with(R"({"distribution": {"1": 1}})"), result, roomy);
    ASSERT_TRUE(verdict) << verdict.error();
    EXPECT_EQ((*verdict)["intent"][0]["outcome"], "holds");
    EXPECT_EQ((*verdict)["repairs"].dump(), R"(["r"])");
    // The result carries no method or accuracy, so both are null rather than left out, and the
    // compiled distance is lifted to the top level.
    EXPECT_EQ((*verdict)["executed"].dump(), R"({"method":null,"accuracy":null,"compiled_distance":0.001})");

    // In the second case the first intent fits the two bits and the second does not; one bad entry
    // refuses the whole list.
    const std::pair<Json, const char*> cases[] = {
        {Json::parse(R"({"shots": 1})"), "a job needs \"qasm\" [J001]"},
        {request_with(R"([{"distribution": {"00": 1}}, {"distribution": {"0": 1}}])"),
         "distribution: 0 is not an outcome of the program's 2 bits (the highest bit first) [J020]"},
        {request_with(R"([])"), "\"intent\" is an empty list: give at least one intent [J020]"},
    };
    for (const auto& [request, message] : cases) {
        auto answer = check_intent_for(request, Json::object(), roomy);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), message);
    }
    Json noisy = request_with(R"({"equivalent": "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nc = measure q;\n"})");
    noisy["noise"] = "loud";
    auto refused = check_intent_for(noisy, Json::object(), roomy);
    EXPECT_FALSE(refused);
}

}  // namespace
}  // namespace vop::verdict
