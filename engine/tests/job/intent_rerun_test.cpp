/*
 * Covers the helpers around repeating a sampled intent's run: building the request for the new
 * run, marking a record as unchecked, and writing a byte count as MiB. Results are compared as
 * dumped text, so the order of JSON members counts as well as their values.
 */
#include "job/intent_rerun.hpp"

#include <gtest/gtest.h>

namespace vop::verdict {
namespace {

TEST(RerunRequest, TakesTheIntentsSampleAndTheJobsRunMembers) {
    struct Case {
        const char* intent;
        const char* request;
        const char* rerun;
    };
    // Shots and seed come from the intent first: 2000 and 7 win over the request's 100 and 3.
    // Without a seed there, the request's is used, and 1 stands in when neither has a usable one,
    // as with -1 and 2.5. A null noise is dropped, and members come out in a fixed order whatever
    // the request's order.
    const Case cases[] = {
        {R"({"sampled": {"0": 1}, "shots": 2000, "seed": 7})",
         R"({"qasm": "old", "shots": 100, "seed": 3, "method": "statevector", "intent": [{"sampled": {"0": 1}}]})",
         R"({"qasm":"new","shots":2000,"seed":7,"method":"statevector"})"},
        {R"({"sampled": {"0": 1}, "shots": 5})", R"({"seed": 3})", R"({"qasm":"new","shots":5,"seed":3})"},
        {R"({"sampled": {"0": 1}, "shots": 5, "seed": -1})", R"({"seed": 2.5})", R"({"qasm":"new","shots":5,"seed":1})"},
        {R"({"sampled": {"0": 1}})", R"({"noise": null, "seed": "4"})", R"({"qasm":"new","shots":1,"seed":1})"},
        {R"([1])", R"(7)", R"({"qasm":"new","shots":1,"seed":1})"},
        {R"({"sampled": {"0": 1}, "shots": 3})",
         R"({"params": {"t": 1}, "target": "line-5", "options": {"x": 1}, "noise": {"depolarizing": 0.1}, "method": "density"})",
         R"({"qasm":"new","shots":3,"seed":1,"method":"density","noise":{"depolarizing":0.1},"options":{"x":1},"target":"line-5","params":{"t":1}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intent);
        EXPECT_EQ(rerun_request(Json::parse(c.intent), Json::parse(c.request), "new").dump(), c.rerun);
    }
}

TEST(MarkUnchecked, KeepsPlacesAndAppendsTheRest) {
    Json record = Json::parse(R"({"kind": "sampled", "how": "chi_squared", "outcome": "holds"})");
    mark_unchecked(record, "r");
    EXPECT_EQ(record.dump(), R"({"kind":"sampled","how":"chi_squared","outcome":"unchecked","strength":"none","why":"r"})");
    // Here why and strength already exist and are overwritten where they stand; only outcome is
    // new and goes last.
    Json placed = Json::parse(R"({"why": "old", "kind": "sampled", "strength": "proof", "fit": 1})");
    mark_unchecked(placed, "new");
    EXPECT_EQ(placed.dump(), R"({"why":"new","kind":"sampled","strength":"none","fit":1,"outcome":"unchecked"})");
}

TEST(MebibytesText, RoundsUp) {
    // One byte over 1 MiB gives 2 MiB. The largest 64-bit count must give 2^44 MiB, which fails if
    // the rounding adds to the byte count first and wraps around.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 MiB"}, {1, "1 MiB"}, {1048576, "1 MiB"}, {1048577, "2 MiB"}, {268435456, "256 MiB"},
        {18446744073709551615ull, "17592186044416 MiB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(mebibytes_text(bytes), text);
}

}  // namespace
}  // namespace vop::verdict
