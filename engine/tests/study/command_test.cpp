/*
 * Exercises study_command from the outside: a call name, its arguments as JSON text and a signing
 * key go in, and JSON text or an error comes out. The first test pins the refusals, the second the
 * reading of a prediction log, and the last walks a whole study. In that walk a protocol is sealed
 * and opened, its digest and the assigned condition go into a record, and the sealed record is
 * then measured and counted in a cohort, so its later steps depend on the earlier answers.
 */
#include "study/command.hpp"

#include <gtest/gtest.h>

#include "study_fixtures.hpp"

namespace vop::study {
namespace {

using namespace testing;

// Flattens both outcomes into one string, with failures marked by "error: ", so a test can compare
// either. The key comes from the same seed on each call, which makes the sealing participant
// did_of(seeded_test_key(3)).
std::string call(const std::string& name, const std::string& args) {
    auto answer = study_command(name, args, seeded_test_key(3));
    return answer ? *answer : "error: " + answer.error();
}

TEST(StudyCommand, RefusesWithItsMessages) {
    const std::string sealed = call("seal_protocol", Json{{"protocol", sample_protocol()}}.dump());
    // The object is left open on purpose: a case closes it with "}" or first adds a participant
    // member.
    const std::string with_sealed = R"({"sealed": )" + sealed;
    // Several cases also fix which check comes first. The unknown name "nothing" with broken JSON
    // gets the JSON message, and cohort asks for "records" before it objects to a sealed value of
    // 1.
    const struct {
        const char* name;
        std::string args;
        std::string message;
    } cases[] = {
        {"Flags", "{}", "Flags: no such call on the study"},
        {"nothing", "{", "nothing: the arguments are not JSON: "},
        {"flags", "", "flags: the arguments are not JSON: "},
        {"seal_protocol", "{}", "give \"protocol\""},
        {"check_protocol", "{}", "check_protocol: give \"protocol\""},
        {"open_protocol", "[]", "open_protocol: give \"sealed\""},
        {"seal_record", "{}", "give \"record\""},
        {"assign", "{}", "assign: give \"sealed\""},
        {"assign", R"({"sealed": 1, "participant": 5})", "a sealed protocol is {protocol, seal}"},
        {"assign", with_sealed + "}", "assign: give \"participant\""},
        {"assign", with_sealed + R"(, "participant": 5})", "participant: a did:key"},
        {"cohort", "{}", "cohort: give \"sealed\""},
        {"cohort", R"({"sealed": 1})", "cohort: give \"records\""},
        {"cohort", R"({"sealed": 1, "records": {}})", "records: a list of sealed records"},
        {"measure", "{}", "measure: give \"record\""},
        {"score_probe", "[1]", "score_probe: give \"probe\""},
        {"score_probe", R"({"probe": 1})", "probe: an id"},
        {"score_probe", R"({"probe": "swap"})", "score_probe: give \"qasm\""},
        {"score_probe", R"({"probe": "swap", "qasm": 2})", "qasm: the answer"},
        {"score_probe", R"({"probe": "GHZ4", "qasm": ""})", "GHZ4: no such probe"},
        {"check_protocol", R"({"protocol": {}})", "the protocol needs \"study\""},
    };
    for (const auto& c : cases) {
        const std::string got = call(c.name, c.args);
        // rfind with position 0 matches only at the start, so this is a prefix test. The JSON
        // cases need that, since their expected message stops at the colon where the reason would
        // follow.
        EXPECT_EQ(got.rfind("error: " + c.message, 0), 0u) << c.name << " " << c.args << " -> " << got;
    }
}

// The page's prediction log keeps {at, right, off, share, got}: calibration reads share and got.
TEST(StudyCommand, MeasuresThePagePredictionLog) {
    const Json record = Json::parse(R"({"predictions": [{"at": 1, "right": false, "off": 0, "share": 0.5, "got": 0.5},
        {"at": 2, "right": true, "off": 0.05, "share": 0.9, "got": 0.95}]})");
    const Json measured = Json::parse(call("measure", Json{{"record", record}}.dump()));
    EXPECT_EQ(measured["calibration"]["predictions"], 2);
    // Only the second row has right set to true.
    EXPECT_EQ(measured["calibration"]["top_right"], 1);
    EXPECT_EQ(measured["calibration"]["mean_off"], 0.025);  // (0 + 0.05) / 2
}

TEST(StudyCommand, AnswersEveryOperation) {
    const Json measures = Json::parse(call("measures", "{}"));
    ASSERT_EQ(measures.size(), 11u);
    EXPECT_EQ(measures[0].dump(),
              R"({"measure":"quality","what":"the share of the participant's edits, proved equal to what they replaced, that made it cheaper"})");
    const Json flags = Json::parse(call("flags", "{}"));
    ASSERT_EQ(flags.size(), 11u);
    EXPECT_EQ(flags[0]["flag"], "critique");
    EXPECT_EQ(flags[10]["flag"], "convergence");
    const Json probes = Json::parse(call("probes", "{}"));
    ASSERT_EQ(probes.size(), 4u);
    EXPECT_EQ(probes[0].begin().key(), "probe");
    EXPECT_EQ(Json::parse(call("ownership_items", "{}"))[4], "I made it more than any tool did.");
    EXPECT_EQ(call("check_protocol", Json{{"protocol", sample_protocol()}}.dump()), R"({"ok":true})");

    const std::string sealed = call("seal_protocol", Json{{"protocol", sample_protocol()}}.dump());
    // Sealing the same protocol with the same key must give the same bytes, so a seal can hold
    // nothing that varies between calls.
    EXPECT_EQ(sealed, call("seal_protocol", Json{{"protocol", sample_protocol()}}.dump()));
    EXPECT_EQ(sealed.find(' '), sealed.find("cost under") + 4);  // compact text: spaces only inside strings
    const Json opened = Json::parse(call("open_protocol", R"({"sealed": )" + sealed + "}"));
    EXPECT_EQ(opened["digest"], Json::parse(sealed)["seal"]["digest"]);
    const std::string who = did_of(seeded_test_key(3));
    const Json assigned = Json::parse(call("assign", R"({"sealed": )" + sealed + R"(, "participant": ")" + who + "\"}"));
    EXPECT_TRUE(assigned.contains("condition"));

    Json record = Json::object();
    record["protocol"] = opened["digest"];
    record["condition"] = assigned["condition"];
    // No participant is put in the record here; the check on sealed_record below shows that
    // sealing fills it in from the key.
    record["ownership"] = Json::parse(R"([{"items": [5, 5, 6, 6, 7]}])");
    const Json sealed_record = Json::parse(call("seal_record", Json{{"record", record}}.dump()));
    EXPECT_EQ(sealed_record["record"]["participant"], who);
    const Json measured = Json::parse(call("measure", Json{{"record", sealed_record["record"]}}.dump()));
    // (5 + 5 + 6 + 6 + 7) / 5 = 29 / 5 = 5.8.
    EXPECT_EQ(measured["ownership"]["mean"], 5.8);
    const Json cohort = Json::parse(call("cohort", R"({"sealed": )" + sealed + R"(, "records": [)" + sealed_record.dump() + "]}"));
    EXPECT_EQ(cohort["included"], 1);
    // In a raw string \n stays as two characters, which the JSON parser then turns into the line
    // breaks of the program. Three alternating cx gates make a swap, and this answer costs the
    // same as the reference.
    const Json scored = Json::parse(call("score_probe", R"({"probe": "swap", "qasm": "OPENQASM 3.0;\nqubit[2] q;\ncx q[0], q[1];\ncx q[1], q[0];\ncx q[0], q[1];\n"})"));
    EXPECT_EQ(scored["score"], 1.0);
}

}  // namespace
}  // namespace vop::study
