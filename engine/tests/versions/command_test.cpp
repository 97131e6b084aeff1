/*
 * Drives run_history_op as a caller would, with an operation name, JSON arguments and a signing
 * key, and checks the JSON or the message that comes back. The operations keep no history between
 * calls in these tests: each answer that changes a history returns the whole of it, and the next
 * call must pass that back in. The tests cover refusals, the reading of times and notes, one
 * history carried from start to attestation, and blame on a program that cannot be read.
 */
#include "versions/command.hpp"

#include <gtest/gtest.h>

#include "receipt/did_key.hpp"

#include "versions_support.hpp"

namespace vop::versions::command_test {
namespace {

using support::test_key;

// Takes the arguments as text, so a case can fix how a number is written, such as 5.0 against 5,
// and hands back failures for the test to inspect.
Result<Json> call(const std::string& op, const std::string& args) {
    return run_history_op(op, Json::parse(args), test_key());
}

// For calls that must succeed: a failure is recorded with the operation's name and yields a null
// value, so the error is never dereferenced.
Json ok_call(const std::string& op, const Json& args) {
    auto answer = run_history_op(op, args, test_key());
    EXPECT_TRUE(answer) << op << ": " << answer.error();
    return answer ? *answer : Json();
}

// JSON text, not a parsed value, so it can be spliced into raw arguments; tests that build Json
// parse it first.
const char* person = R"({"kind": "person"})";

TEST(HistoryCommand, RefusalsNameTheFirstMissingMember) {
    const std::string by = std::string(R"("by": )") + person;
    // Each case has the fault it names and often a later one too, which fixes the order of checks.
    // The history is asked for before the parent, a malformed "blocked" is reported although the
    // parent is missing, and malformed inputs are reported before the unknown version v3. A member
    // of the wrong type, like the parent 3, reads as missing, and so does every member when the
    // arguments are an array.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"history", "{}", "history: no such call on a history"},
        {"Log", "{}", "Log: no such call on a history"},
        {"", "{}", ": no such call on a history"},
        {"log", "[]", "log: give \"history\""},
        {"start", "[]", "start: give \"source\""},
        {"apply", "[]", "apply: give \"base\""},
        {"changes", "[]", "changes: give \"base\""},
        {"commit", R"({"history": {"versions": []}, "parent": 3})", "commit: give \"parent\""},
        {"commit", R"({"history": {"versions": []}})", "commit: give \"parent\""},
        {"commit", R"({"history": {"versions": []}, "parent": "v0", "source": "x"})",
         "commit: by: invalid type: null, expected struct By"},
        {"commit", R"({"parent": "v0"})", "commit: give \"history\""},
        {"commit", R"({"history": null})", "not a history: invalid type: null, expected struct History"},
        {"merge", R"({"history": {"versions": []}, "a": "v0"})", "merge: give \"b\""},
        {"merge", R"({"history": {"versions": []}, "a": "v0", "b": "v1", "source": "s", )" + by + "}",
         "v0: no such version"},
        {"propose", R"({"history": {"versions": []}, "blocked": "x"})",
         "propose: blocked: invalid type: string \"x\", expected a sequence"},
        {"propose", R"({"history": {"versions": []}, "parent": "v0", "proposed": "p", "accepted": [-1]})",
         "propose: accepted: invalid value: integer `-1`, expected usize"},
        {"apply", R"({"base": "a", "proposed": "b", "accepted": null})",
         "apply: accepted: invalid type: null, expected a sequence"},
        {"apply", R"({"base": "a\nb\nc", "proposed": "a\nB\nc\nd", "accepted": [5]})",
         "change 5: the proposal makes 2 changes"},
        {"blame", R"({"history": {"versions": []}})", "blame: give \"version\""},
        {"blame", R"({"history": {"versions": []}, "version": "v3"})", "v3: no such version"},
        {"blame", R"({"history": {"versions": []}, "version": "v3", "inputs": 4})",
         "blame: inputs: inputs: found the whole number 4 where an object was expected"},
        {"attest", R"({"history": {"versions": []}, "version": "v3"})", "v3: no such version"},
        {"check_job", R"({"history": {"versions": []}})", "check_job: give \"job\""},
        {"check_job", "{}", "check_job: give \"history\""},
        {"check_job", R"({"history": {"versions": []}, "job": {}})", "the request carries no history"},
    };
    for (const auto& [op, args, message] : cases) {
        auto answer = call(op, args);
        ASSERT_FALSE(answer) << op << " " << args;
        EXPECT_EQ(answer.error(), message) << op << " " << args;
    }
}

TEST(HistoryCommand, TimesAndNotes) {
    // Only a whole number written without a fraction or exponent is taken as a time. Thus 42 is
    // kept, while 5.0, 1e3, the quoted "42" and -5 all become 0 instead of failing the call.
    const std::vector<std::pair<std::string, std::uint64_t>> times = {
        {"-5", 0}, {"1.5", 0}, {"1e3", 0}, {"\"42\"", 0}, {"42", 42}, {"5.0", 0}, {"null", 0}};
    for (const auto& [at, expected] : times) {
        auto answer = call("start", R"({"source": "x", "by": {"kind": "person"}, "note": 7, "at": )" + at + "}");
        ASSERT_TRUE(answer) << at;
        EXPECT_EQ((*answer)["version"], "v0");
        const Json& v = (*answer)["history"]["versions"][0];
        EXPECT_EQ(v["at"], expected) << at;
        // The note was the number 7, and a note that is not text is dropped without an error.
        EXPECT_FALSE(v.contains("note"));
    }
    // This is 2 to the power 53, one more than the limit. A whole number that is too large is
    // refused, unlike the unreadable times above, which become 0.
    auto late = call("start", R"({"source": "x", "by": {"kind": "person"}, "at": 9007199254740992})");
    EXPECT_EQ(late.error(), "9007199254740992: a time is in milliseconds, at most 9007199254740991");
}

TEST(HistoryCommand, AHistoryMadeThroughTheCommandChecksAndAttests) {
    const std::string base = "OPENQASM 3.0;\nqubit[2] q;\nh q[0];\n";
    Json started = ok_call("start", Json{{"source", base}, {"by", Json::parse(person)}, {"at", 1}});
    Json history = started["history"];
    // Adds the current history to the arguments and then replaces it with the returned one. The
    // calls must therefore run in this order, since each expected version name depends on the
    // versions already added.
    auto step = [&](const std::string& op, Json args) {
        args["history"] = history;
        Json answer = ok_call(op, args);
        history = answer["history"];
        return answer["version"];
    };
    EXPECT_EQ(step("commit", Json{{"parent", "v0"}, {"source", base + "x q[1];\n"}, {"by", Json::parse(person)}}), "v1");
    const std::string proposed = base + "cx q[0], q[1];\nz q[1];\n";
    const Json changes = ok_call("changes", Json{{"base", base + "x q[1];\n"}, {"proposed", proposed}});
    EXPECT_EQ(changes.dump(), R"({"changes":[{"line":4,"removed":["x q[1];"],"added":["cx q[0], q[1];","z q[1];"]}]})");
    EXPECT_EQ(step("propose", Json{{"parent", "v1"}, {"proposed", proposed}, {"accepted", {0}},
                                  {"by", Json{{"kind", "assistant"}, {"name", "helper"}}}}),
              "v2");
    // This branches from v0 again, so v2 and v3 are separate lines of work until the merge joins
    // them.
    EXPECT_EQ(step("commit", Json{{"parent", "v0"}, {"source", base + "y q[1];\n"}, {"by", Json::parse(person)}}), "v3");
    // Uses call and not step, because a refusal is expected here and step would overwrite the
    // history with a null value.
    auto heads = call("commit", Json{{"history", history}, {"parent", "v2"}, {"source", proposed}, {"by", Json::parse(person)}}.dump());
    EXPECT_EQ(heads.error(), "nothing changed from v2");
    EXPECT_EQ(step("merge", Json{{"a", "v2"}, {"b", "v3"}, {"source", proposed + "y q[1];\n"}, {"by", Json::parse(person)}}),
              "v4");
    const Json log = ok_call("log", Json{{"history", history}});
    EXPECT_EQ(log["check"].dump(), R"({"ok":true,"versions":5,"sealed":5,"problems":[],"signers":[")" +
                                       did_key_text(test_key().public_key) + R"("]})");
    EXPECT_EQ(log["versions"].size(), 5u);
    // The log gives the review as counts: one change offered, one accepted, none blocked.
    EXPECT_EQ(log["versions"][2]["review"].dump(), R"({"offered":1,"accepted":1,"blocked":0})");

    const Json blame = ok_call("blame", Json{{"history", history}, {"version", "v4"}});
    // The first key is "version", although "authorship" would precede it by name, so members keep
    // the order in which they were added.
    EXPECT_EQ(blame.begin().key(), "version");
    // Index 3 is the fourth line, the cx gate that the assistant's proposal brought in at v2.
    EXPECT_EQ(blame["lines"][3].dump(), R"({"version":"v2","hand":"assistant"})");
    // One entry for each gate in program order: h from v0, cx and z from the proposal, and y from
    // v3, whose credit passes through the merge.
    EXPECT_EQ(blame["gates"], Json::array({"person", "assistant", "assistant", "person"}));
    EXPECT_TRUE(blame["unread"].is_null());

    // The attestation goes into the job's "history" member, beside the program the job ran, and
    // check_job compares both with the full history.
    const Json attestation = ok_call("attest", Json{{"history", history}, {"version", "v4"}});
    Json request = Json::object();
    request["qasm"] = proposed + "y q[1];\n";
    request["history"] = attestation;
    const Json checked = ok_call("check_job", Json{{"history", history}, {"job", request}});
    EXPECT_EQ(checked.dump(), R"({"ok":true,"version":"v4","problems":[]})");
    // Only the qubit of the last gate differs from v4's program, which is enough for the job to be
    // reported.
    request["qasm"] = proposed + "y q[0];\n";
    EXPECT_EQ(ok_call("check_job", Json{{"history", history}, {"job", request}})["problems"],
              Json::array({"the job did not run v4's program"}));
    // A log of a broken history still lists every version.
    Json broken = history;
    // The time is part of what a version's digest covers, so changing it makes the check fail
    // while the log call itself still succeeds.
    broken["versions"][1]["at"] = 77;
    const Json broken_log = ok_call("log", Json{{"history", broken}});
    EXPECT_EQ(broken_log["versions"].size(), 5u);
    EXPECT_EQ(broken_log["check"]["ok"], false);
}

TEST(HistoryCommand, ApplyChangesAndUnreadBlame) {
    // Without "accepted" no change is taken, so the base comes back.
    EXPECT_EQ(ok_call("apply", Json{{"base", "a\nb"}, {"proposed", "a\nc\nd"}})["source"], "a\nb");
    // Change 0 turns a into x and change 1 adds d; the order in which they are listed does not
    // matter.
    EXPECT_EQ(ok_call("apply", Json{{"base", "a\nb"}, {"proposed", "x\nb\nd"}, {"accepted", {1, 0}}})["source"], "x\nb\nd");
    EXPECT_EQ(ok_call("changes", Json{{"base", "same"}, {"proposed", "same"}}).dump(), R"({"changes":[]})");
    // The qubit line lacks its semicolon. Lines are credited from the text alone, so blame still
    // lists all three, while authorship and gates, which need a readable program, are null and
    // "unread" says why.
    Json started = ok_call("start", Json{{"source", "OPENQASM 3.0;\nqubit q\nh q;"}, {"by", Json::parse(person)}});
    const Json blame = ok_call("blame", Json{{"history", started["history"]}, {"version", "v0"}});
    EXPECT_EQ(blame["lines"].size(), 3u);
    EXPECT_TRUE(blame["authorship"].is_null());
    EXPECT_TRUE(blame["gates"].is_null());
    ASSERT_TRUE(blame["unread"].is_string());
    EXPECT_EQ(blame["unread"].get<std::string>().rfind("v0: line ", 0), 0u) << blame["unread"];
    // Accepting what the rules blocked.
    auto crossed = run_history_op("propose", Json{{"history", started["history"]}, {"parent", "v0"}, {"proposed", "x"},
                                                  {"accepted", {0}}, {"blocked", {0}}, {"by", Json::parse(person)}},
                                  test_key());
    EXPECT_EQ(crossed.error(), "change 0 is blocked by the rules, so it cannot be accepted");
    // A proposal equal to its parent's text is refused even though no changes were selected, so no
    // empty version is added.
    auto same = run_history_op("propose", Json{{"history", started["history"]}, {"parent", "v0"},
                                               {"proposed", "OPENQASM 3.0;\nqubit q\nh q;"}, {"by", Json::parse(person)}},
                               test_key());
    EXPECT_EQ(same.error(), "the proposal is v0 as it is");
}

}  // namespace
}  // namespace vop::versions::command_test
