// The version history and the correctness record, called through the dispatcher as the page
// calls them: new versions sealed with the state's key, unreadable arguments refused.
#include <gtest/gtest.h>

#include "receipt/did_key.hpp"

#include "main/dispatcher.hpp"
#include "receipt/receipt.hpp"
#include "support/main_loop.hpp"

namespace vop::desktop {
namespace {

using testing::Answered;

// The args are JSON text inside the JSON arguments. No loop is run, so the reply must already be
// in the slot when dispatch_command returns. EXPECT is used because ASSERT cannot return from a
// function that yields a value; with no reply the result is an empty string.
std::string history_call(Caldra& caldra, const std::string& name, const std::string& args) {
    Answered a;
    EXPECT_TRUE(dispatch_command(caldra, "history", Json{{"name", name}, {"args", args}}.dump(), a.slot()));
    EXPECT_TRUE(a.reply && a.reply->ok);
    return a.reply ? a.reply->text : "";
}

// Each call gets a fresh state, so nothing carries over from one telemetry call to the next.
std::string telemetry_call(const std::string& op, const std::string& args) {
    Caldra caldra;
    Answered a;
    EXPECT_TRUE(dispatch_command(caldra, "telemetry", Json{{"op", op}, {"args", args}}.dump(), a.slot()));
    EXPECT_TRUE(a.reply && a.reply->ok);
    return a.reply ? a.reply->text : "";
}

TEST(HistoryCommand, SealsWithTheUsersKey) {
    Caldra caldra;
    std::array<std::uint8_t, 32> seed{};
    // A fixed seed gives the same key on every run, and a different fill below gives a different
    // signer.
    seed.fill(9);
    caldra.signing_key = UserKey(signing_key_from_seed(seed));
    const Json started = Json::parse(history_call(
        caldra, "start", R"({"source": "OPENQASM 3.0;\nqubit q;\n", "by": {"kind": "person"}, "at": 3})"));
    EXPECT_EQ(started["version"], "v0");
    const Json& seal = started["history"]["versions"][0]["seal"];
    EXPECT_EQ(seal["key"], hex_bytes(caldra.signing_key.key().public_key));
    // The caller passes the whole history in and takes the extended one from the reply, so each
    // step must use the latest copy. Committing on parent v0 yields v1.
    const Json committed = Json::parse(history_call(
        caldra, "commit",
        Json{{"history", started["history"]}, {"parent", "v0"}, {"source", "OPENQASM 3.0;\nqubit q;\nh q;\n"},
             {"by", {{"kind", "person"}}}}
            .dump()));
    EXPECT_EQ(committed["version"], "v1");
    const Json log = Json::parse(history_call(caldra, "log", Json{{"history", committed["history"]}}.dump()));
    const std::string did = did_key_text(caldra.signing_key.key().public_key);
    // Comparing the dumped text also pins the member order. Both versions are sealed by one key,
    // so the signer is listed once.
    EXPECT_EQ(log["check"].dump(), R"({"ok":true,"versions":2,"sealed":2,"problems":[],"signers":[")" + did + R"("]})");
    EXPECT_EQ(log["versions"][1]["signer"], did);
    // The same history checked by someone else: the seals are not theirs.
    Caldra other;
    seed.fill(4);
    other.signing_key = UserKey(signing_key_from_seed(seed));
    // The seals themselves are unchanged; only the key of the state doing the check differs. Each
    // version is reported, in version order.
    const Json theirs = Json::parse(history_call(other, "log", Json{{"history", committed["history"]}}.dump()));
    EXPECT_EQ(theirs["check"]["problems"], Json::array({"v0 is sealed by " + did + ", not by this history's signer",
                                                        "v1 is sealed by " + did + ", not by this history's signer"}));
}

TEST(HistoryCommand, RefusalsAreErrorObjects) {
    Caldra caldra;
    EXPECT_TRUE(history_call(caldra, "log", "{").starts_with(R"({"error":"log: the arguments are not JSON: )"));
    EXPECT_EQ(history_call(caldra, "history", "{}"), R"({"error":"history: no such call on a history"})");
    // An empty array is valid JSON, so it passes the parse and is refused for lacking a history.
    EXPECT_EQ(history_call(caldra, "log", "[]"), R"({"error":"log: give \"history\""})");
    // A missing "by" is reported as null, not as an absent member.
    EXPECT_EQ(history_call(caldra, "commit", R"({"history": {"versions": []}, "parent": "v0", "source": "x"})"),
              R"({"error":"commit: by: invalid type: null, expected struct By"})");
}

TEST(TelemetryCommand, RecordsCorporaAndRefusals) {
    // Members left out are filled in: repairs becomes an empty list and decision becomes
    // "pending".
    EXPECT_EQ(telemetry_call("record", R"({"fields": {"codes": ["Q001"]}})"),
              R"({"format":"vop.rodavar.telemetry/1","codes":["Q001"],"repairs":[],"decision":"pending"})");
    // A record that is not even an object does not fail the call; it still makes a case, marked as
    // having no verdict.
    EXPECT_EQ(Json::parse(telemetry_call("corpus", R"({"records": [7]})"))["cases"][0]["covers"][0], "no verdict");
    EXPECT_TRUE(telemetry_call("record", "{").starts_with(R"({"error":"not JSON: )"));
    // Call names are case-sensitive, so "Record" is unknown although "record" works.
    EXPECT_EQ(telemetry_call("Record", "{}"), R"({"error":"no telemetry call Record: record or corpus"})");
}

}  // namespace
}  // namespace vop::desktop
