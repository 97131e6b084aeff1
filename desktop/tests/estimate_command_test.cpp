// The estimate and estimate_verify commands through the dispatcher, on a main loop of the test's own.
#include <gtest/gtest.h>

#include <string>

#include "main/dispatcher.hpp"
#include "main/json_text.hpp"
#include "receipt/did_key.hpp"
#include "receipt/receipt.hpp"
#include "support/dispatched.hpp"
#include "support/main_loop.hpp"

namespace vop::desktop {
namespace {

using testing::Answered;
using testing::TestLoop;

// Two qubits and no T gate, so a small job beside t_heavy.
const std::string estimate_command_bell = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nh q[0];\ncx q[0], q[1];\nmeasure q;\n";
// The range 0:39 includes both ends, so the loop body runs 40 times with two T gates each: 80 T
// gates on two qubits. The tampering test needs a program that yields more than one frontier
// entry.
const std::string t_heavy =
    "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nh q[0];\nfor int i in [0:39] { t q[0]; t q[1]; }\nmeasure q;\n";

// googletest builds a new fixture for each test, so every test starts with its own loop, state and
// signing key. Within one test, estimate and verify share caldra_, so an answer is checked by the
// same state that sealed it.
class DesktopEstimate : public ::testing::Test {
protected:
    DesktopEstimate() { caldra_.signing_key = *fresh_signing_key(); }

    // The command's reply text; the call itself must succeed.
    std::string call(const std::string& command, const Json& arguments) {
        return testing::dispatched_reply(caldra_, loop_, command, arguments);
    }
    // The request travels as JSON text inside a JSON argument, so it is encoded twice on the way
    // in. The reply must parse as JSON, since the result is dereferenced without a check. Error
    // objects parse too, so they reach the caller as ordinary values.
    Json estimate(const Json& request) { return *read_json_text(call("estimate", Json{{"request", compact_json_text(request)}})); }
    Json verify(const std::string& body) { return *read_json_text(call("estimate_verify", Json{{"body", body}})); }

    // Folds the four verdicts into one string so a single comparison pins them all. The first
    // three words carry a trailing space and the last does not: receipts alone gives "receipts ",
    // and four false values give "". All four members must be present as booleans.
    static std::string flags(const Json& v) {
        return std::string(v["valid"] ? "valid " : "") + (v["signed"] ? "signed " : "") + (v["receipts"] ? "receipts " : "") +
               (v["reproduced"] ? "reproduced" : "");
    }

    TestLoop loop_;
    Caldra caldra_;
};

TEST_F(DesktopEstimate, BellCountsAndRoutineRequestsAreSealedAndVerify) {
    // One request for each way of giving the job: a program, plain counts and a routine.
    const Json requests[] = {
        {{"qasm", estimate_command_bell}, {"qubit", "us-e3"}, {"calibration", "assumed"}},
        {{"counts", {{"numQubits", 10}, {"tCount", 100}, {"measurementCount", 10}}}, {"calibration", "assumed"}},
        {{"routine",
          {{"version", "v1"},
           {"program",
            {{"name", "main"},
             {"ports", Json::array({{{"name", "q"}, {"direction", "through"}, {"size", 4}}})},
             {"resources", Json::array({{{"name", "T"}, {"type", "additive"}, {"value", 20}},
                                        {{"name", "measurements"}, {"type", "additive"}, {"value", 4}}})}}}}},
         {"calibration", "assumed"}},
    };
    const std::string signer = did_key_text(caldra_.signing_key.key().public_key);
    for (const Json& request : requests) {
        const Json answer = estimate(request);
        ASSERT_TRUE(answer.contains("result")) << answer.dump();
        EXPECT_EQ(answer["request"], request);
        const Json& result = answer["result"];
        EXPECT_EQ(result["format"], "vop.rodavar.estimate/1");
        // The receipt is taken out of a copy because it is passed separately, and the seal is
        // checked over the request and the result without it. An empty return means no problem was
        // found.
        Json unsealed = result;
        unsealed.erase("receipt");
        EXPECT_TRUE(verify_receipt(answer["request"], unsealed, result["receipt"]).empty());
        // The verify command takes the whole answer, request included, because it reruns the
        // estimate as well as checking the seal.
        const Json v = verify(compact_json_text(answer));
        EXPECT_EQ(flags(v), "valid signed receipts reproduced") << request.dump();
        EXPECT_EQ(v["signer"], signer);
        EXPECT_EQ(v["estimates"], result["frontier"].size());
    }
}

TEST_F(DesktopEstimate, EachTamperingIsCaught) {
    const Json answer = estimate(Json{{"qasm", t_heavy}, {"calibration", "assumed"}, {"max_slowdown", 8}});
    const Json& frontier = answer["result"]["frontier"];
    // With a single entry there would be no frontier entry besides the headline one to tamper
    // with.
    ASSERT_GT(frontier.size(), 1u);
    std::size_t h = 0;
    while (!frontier[h].contains("headline")) ++h;
    // Any entry but the headline: h = 0 picks 1, and h = 2 picks 0.
    const std::size_t other = h == 0 ? 1 : 0;

    // Reordered members: the seal and the comparison read canonical JSON.
    Json reordered = Json::object();
    // Json keeps members in insertion order, so putting result before request changes the text
    // sent. Erasing and adding back "estimate" likewise moves it to the end of the result.
    reordered["result"] = answer["result"];
    reordered["request"] = answer["request"];
    Json moved = reordered["result"]["estimate"];
    reordered["result"].erase("estimate");
    reordered["result"]["estimate"] = moved;
    EXPECT_EQ(flags(verify(compact_json_text(reordered))), "valid signed receipts reproduced");

    Json steps = answer;
    // One extra step on an entry that is not the headline breaks the seal and the match with the
    // rerun, while the receipts verdict still holds.
    steps["result"]["frontier"][other]["steps"] = frontier[other]["steps"].get<std::uint64_t>() + 1;
    EXPECT_EQ(flags(verify(compact_json_text(steps))), "receipts ");

    Json headline = answer;
    // The reverse case: without the headline member the seal and the receipts verdict fail, yet
    // the rerun still counts as reproduced.
    headline["result"]["frontier"][h].erase("headline");
    EXPECT_EQ(flags(verify(compact_json_text(headline))), "reproduced");

    Json upper = answer;
    std::string key = upper["result"]["receipt"]["key"].get<std::string>();
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF. Only letter case changes, yet the key must no longer name a signer.
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    upper["result"]["receipt"]["key"] = key;
    const Json upper_verdict = verify(compact_json_text(upper));
    EXPECT_EQ(upper_verdict["signer"], nullptr);
    EXPECT_EQ(upper_verdict["receipts"], false);

    // A complete answer followed by a second value is refused as a whole, with an error object in
    // place of verdicts.
    const Json trailing = verify(compact_json_text(answer) + " {}");
    ASSERT_TRUE(trailing.contains("error"));
    EXPECT_EQ(trailing["error"].get<std::string>().rfind("not JSON: ", 0), 0u);

    Json clock = answer;
    // A request that cannot be rerun still gets a verdict object: every flag is false, no
    // estimates are counted, and the reason stands in rerun_error.
    clock["request"]["clock"] = Json{{"reaction_us", 0}};
    const Json rerun = verify(compact_json_text(clock));
    EXPECT_EQ(flags(rerun), "");
    EXPECT_EQ(rerun["estimates"], 0);
    EXPECT_NE(rerun["rerun_error"].get<std::string>().find("[QE08]"), std::string::npos);
}

TEST_F(DesktopEstimate, FailuresAreErrorObjects) {
    // Only the start is compared, because the parser's own message follows it.
    EXPECT_EQ(call("estimate", Json{{"request", "{"}}).rfind(R"({"error":"the job is not JSON: )", 0), 0u);
    EXPECT_EQ(call("estimate", Json{{"request", R"({"qasm": "x", "routine": {}})"}}),
              R"({"error":"give one of \"qasm\", \"counts\" and \"routine\", not qasm and routine [QE08]"})");
    // The empty receipt draws no complaint here: the format is what gets reported.
    EXPECT_EQ(call("estimate_verify", Json{{"body", R"({"request": {}, "result": {"format": "x", "receipt": {}}})"}}),
              R"({"error":"not an estimate: its result's format is not vop.rodavar.estimate/1"})");
    // A missing argument is the bridge's refusal, before any body runs.
    Answered refused;
    // dispatch_command returns true even for this refused call. The refusal arrives in the reply
    // as ok = false, unlike the cases above, whose replies are ok and carry an error object as
    // text.
    EXPECT_TRUE(dispatch_command(caldra_, "estimate", "{}", refused.slot()));
    loop_.run_until([&] { return refused.reply.has_value(); });
    ASSERT_TRUE(refused.reply);
    EXPECT_FALSE(refused.reply->ok);
}

}  // namespace
}  // namespace vop::desktop
