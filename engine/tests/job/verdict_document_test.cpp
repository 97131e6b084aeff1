/*
 * Checks the JSON verdict that sums up a job: the level it reached, whether its intents hold, and
 * a one-sentence statement. A document starts from the parse record with its verdict members null.
 * The tests then put in intent, executed or refusal records, and write_verdict_body fills level,
 * rank, holds and statement from what is there at that moment. The body therefore has to be
 * written after the records, and again when they change. Statements are compared word for word, so
 * any rewording shows up here.
 */
#include "job/verdict_document.hpp"

#include <gtest/gtest.h>

namespace vop::verdict {
namespace {

// Builds a finished verdict from a small valid program plus records given as JSON text. A null
// executed leaves that member null, as write_verdict_document made it, so the verdict describes a
// program that never ran.
Json with_records(const char* intent, const char* executed) {
    auto [parsed, program] = write_parsed_member("OPENQASM 3.0;\nqubit q;\nh q;\n");
    Json document = write_verdict_document(std::move(parsed));
    document["intent"] = Json::parse(intent);
    if (executed != nullptr) document["executed"] = Json::parse(executed);
    write_verdict_body(document);
    return document;
}

TEST(VerdictDocument, MembersInOrder) {
    auto [parsed, program] = write_parsed_member("OPENQASM 3.0;\nqubit q;\n");
    ASSERT_TRUE(program.has_value());
    EXPECT_EQ(parsed.dump(), R"({"ok":true,"diagnostics":[]})");
    // Comparing dumped text pins the member order as well as the content. Before the body is
    // written, the four verdict members are null while intent, critique and repairs are already
    // empty arrays.
    const Json document = write_verdict_document(parsed);
    EXPECT_EQ(document.dump(),
              R"({"schema":"vop.rodavar.verdict/1","level":null,"rank":null,"holds":null,"statement":null,"parsed":{"ok":true,"diagnostics":[]},"executed":null,"intent":[],"critique":[],"repairs":[]})");
}

TEST(VerdictDocument, RefusedProgram) {
    auto [parsed, program] = write_parsed_member("OPENQASM 3.0;\nqubit q\nh q;\n");
    EXPECT_FALSE(program.has_value());
    EXPECT_EQ(parsed.dump(),
              R"({"code":"Q004","outcome":"refused","message":"expected `;`","line":3,"column":1,"length":1,"ok":false,"text":"line 3: expected `;` [Q004]"})");
    Json document = write_verdict_document(parsed);
    write_verdict_body(document);
    EXPECT_EQ(document["level"], "refused");
    EXPECT_EQ(document["rank"], 0);
    EXPECT_TRUE(document["holds"].is_null());
    EXPECT_EQ(document["statement"], "Refused: line 3: expected `;` [Q004]; nothing ran.");
    // A refusal record's message comes first.
    document["refusal"] = Json::parse(R"({"message": "too big"})");
    write_verdict_body(document);
    EXPECT_EQ(document["statement"], "Refused: too big; nothing ran.");
}

TEST(VerdictDocument, Statements) {
    // holds is Json rather than bool because it has three states: true, false, and null when
    // nothing was decided. With several intents the weakest result sets the level: one evidence
    // and one proof give "evidence". An unchecked intent keeps the level at what was merely done,
    // so the row with one unchecked, one failed and one held intent stays "executed", yet holds is
    // false because a single failure settles it.
    struct Case {
        const char* intent;
        const char* executed;
        std::string level;
        Json holds;
        std::string statement;
    } cases[] = {
        {"[]", nullptr, "parsed", nullptr, "Parsed: the program reads; nothing was run or checked against an intent."},
        {"[]", R"({"method": "pulse", "accuracy": "bounded"})", "executed", nullptr,
         "Executed on pulse (bounded); no intent was given, so nothing was checked against one."},
        {R"([{"outcome": "holds", "strength": "proof", "how": "statevector", "why": "w"}])",
         R"({"method": "statevector", "accuracy": "exact"})", "proof", true,
         "Checked as proof (run on statevector (exact)): the program does what its intent says (by the exact "
         "distribution, by the state vector)."},
        {R"([{"outcome": "holds", "strength": "evidence", "how": "random"}, {"outcome": "holds", "strength": "proof", "how": "random"}])",
         nullptr, "evidence", true,
         "Checked as evidence, not proof: the program does what all 2 of its intents says (by random product states)."},
        {R"([{"outcome": "unchecked", "why": "too wide"}, {"outcome": "fails", "strength": "proof", "why": "differs"}, {"outcome": "holds"}])",
         R"({"method": "m", "accuracy": "a"})", "executed", false,
         "Executed on m (a); 1 of 3 intents unchecked: too wide; and one does not hold, decided by proof: differs."},
        {R"([{"outcome": "unchecked", "why": "too wide"}])", nullptr, "parsed", nullptr,
         "Parsed: the intent unchecked: too wide."},
        {R"([{"outcome": "fails", "strength": "proof", "why": "differs"}])", R"({"accuracy": "exact", "compiled_distance": 0.25})",
         "proof", false,
         "Checked as proof (run on a method the job does not name (exact), compiled first to within 0.25 of the "
         "program): the program does not do what its intent says: differs."},
        {R"([{"outcome": "holds", "strength": "proof", "how": "statevector"}])", R"({"method": null, "accuracy": null})",
         "proof", true,
         "Checked as proof (run on a method the job does not name): the program does what its intent says (by the "
         "exact distribution, by the state vector)."},
        {"[]", R"({"method": "statevector"})", "executed", nullptr,
         "Executed on statevector; no intent was given, so nothing was checked against one."},
    };
    for (const Case& c : cases) {
        const Json d = with_records(c.intent, c.executed);
        EXPECT_EQ(d["level"], c.level) << c.intent;
        EXPECT_EQ(d["holds"], c.holds) << c.intent;
        EXPECT_EQ(d["statement"], c.statement) << c.intent;
    }
}

TEST(VerdictDocument, WarningsAndPulseVerdict) {
    Json parsed = Json::parse(R"({"ok": true, "diagnostics": [{"code": "Q011"}, {"code": "Q012"}]})");
    Json document = write_verdict_document(parsed);
    write_verdict_body(document);
    EXPECT_EQ(document["statement"],
              "Parsed: the program reads, with 2 warnings or notes; nothing was run or checked against an intent.");
    // Writing the body a second time over its own output must give the same verdict, here still
    // rank 1 for a parsed program.
    write_verdict_body(document);
    EXPECT_EQ(document["rank"], 1);
    // Accuracy arrives here as an object with a class, while the table above passes a plain
    // string; both end up as "(bounded)". No program text is given, so the parsed member is filled
    // in as ok with no diagnostics.
    const Json pulse = pulse_verdict(Json::parse(R"({"method": "pulse", "accuracy": {"class": "bounded"}})"));
    EXPECT_EQ(pulse["statement"], "Executed on pulse (bounded); no intent was given, so nothing was checked against one.");
    EXPECT_EQ(pulse["rank"], 2);
    EXPECT_EQ(pulse["parsed"].dump(), R"({"ok":true,"diagnostics":[]})");
}

TEST(VerdictDocument, SmellsAsShown) {
    // Only kind, message and lines are carried over, so ops is dropped. A missing member becomes
    // null, and input that is not an object, such as 3, gives all nulls instead of an error.
    EXPECT_EQ(write_smell(Json::parse(R"({"kind": "idle", "message": "m", "ops": [1], "lines": [2]})")).dump(),
              R"({"kind":"idle","message":"m","lines":[2]})");
    EXPECT_EQ(write_smell(Json::parse(R"({"kind": "idle", "message": "m"})")).dump(),
              R"({"kind":"idle","message":"m","lines":null})");
    EXPECT_EQ(write_smell(Json::parse("3")).dump(), R"({"kind":null,"message":null,"lines":null})");
}

}  // namespace
}  // namespace vop::verdict
