/*
 * Exercises a full repair request: a program text and a JSON object of choices go in, and an
 * answer with the final text, the repairs made, what is left for a person and a verdict comes out.
 * The engine mends one diagnostic at a time and reads the text again, until it reads, a person is
 * needed or the rounds run out. A proposed text can be given too, and it may change flagged lines
 * but no others. Bad choices and proposals that go too far come back as an error rather than an
 * answer. The last test sends the same request through the job check.
 */
#include "equiv/repair/request.hpp"

#include <gtest/gtest.h>

#include "catalog/catalog.hpp"
#include "equiv/critique/document.hpp"

namespace vop::equiv {
namespace {

using Json = nlohmann::ordered_json;

// The text that reads. It is also used wherever a test is about the choices and the program must
// not matter.
const std::string bell = "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n";
const std::string unended = "OPENQASM 3.0;\nqubit[1] q\nh q[0];\n";
const std::string ended = "OPENQASM 3.0;\nqubit[1] q;\nh q[0];\n";
// The program reads, but 0.3 is no dyadic multiple of 2π, so it is a problem for the bit-exact
// method alone.
const std::string off_grid = "OPENQASM 3.0;\nqubit[1] q;\nrz(0.3) q[0];\n";

// For requests that must succeed. On an error it reports the message and returns a null, so the
// failure is recorded before later reads of its keys go wrong.
Json answer(std::string_view text, const char* choices) {
    auto out = repair_program(text, Json::parse(choices));
    EXPECT_TRUE(out) << choices << ": " << (out ? "" : out.error());
    return out ? *out : Json();
}

// The counterpart for requests that must be refused: returns the error text, or an empty string if
// an answer came back.
std::string repair_request_refusal(std::string_view text, const char* choices) {
    auto out = repair_program(text, Json::parse(choices));
    EXPECT_FALSE(out) << choices;
    return out ? std::string() : out.error();
}

// Lists keys in the order they were written, which the ordered JSON type preserves, so a test can
// fix order as well as presence.
std::vector<std::string> keys(const Json& object) {
    std::vector<std::string> out;
    for (const auto& [k, v] : object.items()) out.push_back(k);
    return out;
}

// Null, true and an empty object all mean the default choices. The answer still has all six keys,
// with empty lists where nothing was done.
TEST(RepairRequest, AProgramThatReadsIsLeftAlone) {
    for (const char* choices : {"null", "true", "{}"}) {
        const Json a = answer(bell, choices);
        EXPECT_EQ(keys(a), (std::vector<std::string>{"ok", "changed", "qasm", "repairs", "needs_person", "verdict"}));
        EXPECT_EQ(a["ok"], true);
        EXPECT_EQ(a["changed"], false);
        EXPECT_EQ(a["qasm"], bell);
        EXPECT_EQ(a["repairs"], Json::array());
        EXPECT_EQ(a["needs_person"], Json::array());
        EXPECT_EQ(a["verdict"]["schema"], "vop.rodavar.verdict/1");
        // The verdict holds the critique of the very text that is returned.
        EXPECT_EQ(a["verdict"]["critique"], write_smells(bell));
        EXPECT_EQ(a["verdict"]["repairs"], Json::array());
    }
}

TEST(RepairRequest, TheEngineEndsAStatement) {
    const Json a = answer(unended, "true");
    EXPECT_EQ(a["ok"], true);
    EXPECT_EQ(a["changed"], true);
    EXPECT_EQ(a["qasm"], ended);
    EXPECT_EQ(a["repairs"].dump(),
              R"([{"code":"Q004","rule":"a statement that ends its line without `;` gets one","by":"engine",)"
              R"("flagged":[2,3],"edit":[{"line":2,"before":"qubit[1] q","after":"qubit[1] q;"}]}])");
    EXPECT_EQ(a["needs_person"], Json::array());
    // The same records stand in the answer and in its verdict, so the two must not drift apart.
    EXPECT_EQ(a["verdict"]["repairs"], a["repairs"]);
    EXPECT_EQ(a["verdict"]["parsed"]["ok"], true);
    // Compared with the critique of the mended text, not of the text as it was sent.
    EXPECT_EQ(a["verdict"]["critique"], write_smells(ended));
}

// With rules off the engine edits nothing, whether or not the text reads.
TEST(RepairRequest, WithoutRulesTheTextStays) {
    for (const std::string& text : {bell, unended}) {
        const Json a = answer(text, R"({"rules": false})");
        EXPECT_EQ(a["qasm"], text);
        EXPECT_EQ(a["changed"], false);
        EXPECT_EQ(a["repairs"], Json::array());
    }
    const Json broken = answer(unended, R"({"rules": false})");
    EXPECT_EQ(broken["ok"], false);
    // A text that does not read gets an empty critique rather than an error.
    EXPECT_EQ(broken["verdict"]["critique"], Json::array());
}

// The proposal is compared line by line with the text received, and the changed lines must lie
// within those that the diagnostic flags. The record has the same edit as the engine's own fix but
// says "by":"proposal".
TEST(RepairRequest, AProposalHeldToTheLinesARuleWouldChange) {
    Json choices = Json::object();
    choices["rules"] = false;
    // Set as a string value here, since the text has newlines that would need escaping in a JSON
    // literal.
    choices["proposed"] = ended;
    const Json a = *repair_program(unended, choices);
    EXPECT_EQ(a["qasm"], ended);
    EXPECT_EQ(a["ok"], true);
    EXPECT_EQ(a["repairs"].dump(),
              R"([{"code":"Q004","rule":"the proposal, held to the flagged lines","by":"proposal","flagged":[2,3],)"
              R"("edit":[{"line":2,"before":"qubit[1] q","after":"qubit[1] q;"}]}])");
    // The same proposal with the rules on: they then find nothing to do.
    choices.erase("rules");
    // The proposed text already reads, so leaving the rules on must not add a second record.
    EXPECT_EQ((*repair_program(unended, choices))["repairs"], a["repairs"]);
    // A change beyond the flagged lines changes nothing.
    choices["proposed"] = "OPENQASM 3;\nqubit[1] q;\nh q[0];\n";
    EXPECT_EQ(repair_program(unended, choices).error(),
              "the proposal changes line 1 (or adds a line there), which no diagnostic flags; only line 2, 3 may "
              "change, and a line may be added beside it; nothing was changed [J021]");
    // The proposal of the very text: one record, and the text is as it came.
    choices["proposed"] = unended;
    // Rules must be off again: otherwise the engine would add the missing `;` itself, and the text
    // would not stay as it came.
    choices["rules"] = false;
    const Json same = *repair_program(unended, choices);
    EXPECT_EQ(same["changed"], false);
    EXPECT_EQ(same["repairs"].size(), 1u);
    EXPECT_EQ(same["repairs"][0]["edit"], Json::array());
}

// A program that reads flags no line, so there is nowhere a proposal could apply, and the request
// fails instead of ignoring it.
TEST(RepairRequest, NothingFlaggedRefusesAProposal) {
    EXPECT_EQ(repair_request_refusal(bell, R"({"proposed": "OPENQASM 3.0;"})"),
              "nothing is flagged: the program reads and no diagnostic names a line, so no line may change; nothing "
              "was changed [J021]");
}

// Even with a `;` at its end the line would not read, because of the stray `q`. The attempt leaves
// no record and no change, and the diagnostic is passed on with its advice.
TEST(RepairRequest, ARuleThatMakesNoProgressGoesToAPerson) {
    const Json a = answer("OPENQASM 3.0;\nqubit[1] q;\nh q[0] q", "true");
    EXPECT_EQ(a["repairs"], Json::array());
    EXPECT_EQ(a["needs_person"].dump(),
              R"([{"code":"Q004","line":3,"message":"line 3: expected `;` [Q004]",)"
              R"("advice":"end the statement with `;`; the message says what the reader needs"}])");
    EXPECT_EQ(a["changed"], false);
}

TEST(RepairRequest, AdviceEndsTheRepairs) {
    const std::string text = "OPENQASM 3.0;\nqubit[1] q\nh q[0];\nh q[5];\n";
    const Json a = answer(text, "true");
    EXPECT_EQ(a["repairs"].size(), 1u);
    EXPECT_EQ(a["needs_person"].dump(),
              R"([{"code":"Q107","line":4,"message":"line 4: q[5] is outside q, which has 1 [Q107]",)"
              R"("advice":"index within the register: 0 to its size less one; the message says what the reader needs"}])");
    EXPECT_EQ(a["qasm"], "OPENQASM 3.0;\nqubit[1] q;\nh q[0];\nh q[5];\n");
}

// Each round mends one line. Of 70 lines without `;`, 64 are mended and 6 are left, so the answer
// is not ok although no person is asked for anything. The limit is what ends the loop.
TEST(RepairRequest, SixtyFourRoundsAtMost) {
    std::string text = "OPENQASM 3.0;\nqubit[1] q;\n";
    for (int k = 0; k < 70; ++k) text += "h q[0]\n";
    const Json a = answer(text, "true");
    EXPECT_EQ(a["repairs"].size(), 64u);
    EXPECT_EQ(a["needs_person"], Json::array());
    EXPECT_EQ(a["ok"], false);
}

// These angles read without trouble, so Q500 comes up when the caller names it or gives
// dyadic_bits, and not from reading the text.
TEST(RepairRequest, RefusedAngles) {
    const std::string without_bits =
        "the angles on line 3 are not dyadic multiples of 2π, which the bit-exact method takes alone: run on a "
        "double-precision method (statevector), or choose dyadic_bits K to round each to the nearest multiple of "
        "2π/2^K, its rounding stated on its line";
    // A diagnostic may be a bare code or an object with a code. Naming Q500 in both forms still
    // gives one entry, and its line is null because a code alone carries no position.
    for (const char* choices : {R"({"diagnostics": ["Q500"]})", R"({"diagnostics": [{"code": "Q500"}, "Q500"]})"}) {
        const Json a = answer(off_grid, choices);
        EXPECT_EQ(a["needs_person"].dump(), R"([{"code":"Q500","line":null,"message":"an angle the bit-exact method )"
                                            R"(refuses","advice":")" + without_bits + R"("}])");
        EXPECT_EQ(a["repairs"], Json::array());
    }
    // Without the code named or bits given, a text that reads is done.
    EXPECT_EQ(answer(off_grid, "true")["needs_person"], Json::array());
    // With 4 bits the step is 2π/16. The angle 0.3 is about 0.76 of a step, so it rounds to one
    // step, 0.3927, which is 0.093 away, as the comment on the rewritten line says.
    const Json rounded = answer(off_grid, R"({"dyadic_bits": 4})");
    ASSERT_EQ(rounded["repairs"].size(), 1u);
    EXPECT_EQ(rounded["repairs"][0]["code"], "Q500");
    EXPECT_EQ(rounded["repairs"][0]["by"], "engine");
    EXPECT_EQ(rounded["repairs"][0]["flagged"], Json::parse("[3]"));
    EXPECT_EQ(rounded["repairs"][0]["note"]["rounded"][0]["line"], 3);
    // The note is an extra key after the usual five, present here because the rounding has details
    // to report.
    EXPECT_EQ(keys(rounded["repairs"][0]), (std::vector<std::string>{"code", "rule", "by", "flagged", "edit", "note"}));
    EXPECT_EQ(rounded["qasm"],
              "OPENQASM 3.0;\nqubit[1] q;\nrz(tau * 1 / 16) q[0]; // Q500: 0.3 rounded to 1/2^4 of a turn, 0.093 "
              "radians from it\n");
    // With a proposal the flagging rounds to 31 bits, so the angle's line may change.
    Json choices = Json::parse(R"({"diagnostics": ["Q500"]})");
    // pi / 8 equals 2π/16, an exact dyadic multiple, so nothing is left for a person once the
    // proposal is taken.
    choices["proposed"] = "OPENQASM 3.0;\nqubit[1] q;\nrz(pi / 8) q[0];\n";
    const Json proposed = *repair_program(off_grid, choices);
    // The code is null although the request named Q500, unlike the Q004 record of a proposal for a
    // text that did not read.
    EXPECT_EQ(proposed["repairs"].dump(),
              R"([{"code":null,"rule":"the proposal, held to the flagged lines","by":"proposal","flagged":[3],)"
              R"("edit":[{"line":3,"before":"rz(0.3) q[0];","after":"rz(pi / 8) q[0];"}]}])");
    EXPECT_EQ(proposed["needs_person"], Json::array());
}

// Some fixes need a number that the text cannot supply: how often a loop may run, or how large a
// register is that is used whole. Given in the choices, the number lets the rule go ahead.
TEST(RepairRequest, ChoicesTheRuleNeeds) {
    const std::string loop =
        "OPENQASM 3.0;\nqubit[1] q;\nbit[1] c;\nc[0] = measure q[0];\nwhile (c[0]) {\n  x q[0];\n  c[0] = measure "
        "q[0];\n}\n";
    const Json bounded = answer(loop, R"({"max_iterations": 3})");
    EXPECT_EQ(bounded["ok"], true);
    EXPECT_NE(bounded["qasm"].get<std::string>().find("@vop.max_iterations 3\nwhile"), std::string::npos);
    // `h r;` uses the register whole, so no index hints at a size. 65536 is the largest size
    // accepted.
    const Json sized = answer("OPENQASM 3.0;\nqubit[1] q;\nh r;\n", R"({"sizes": {"r": 65536}})");
    EXPECT_EQ(sized["repairs"][0]["note"].dump(), R"({"declared":"qubit[65536] r;"})");
}

// Each refusal is compared in full. The rows with two mistakes also fix the order of the checks:
// an unknown key is named before any value is judged, and max_iterations is judged before rules.
TEST(RepairRequest, ChoicesAreChecked) {
    const std::string object =
        "a repair's choices are an object: {\"max_iterations\": N, \"dyadic_bits\": K, \"sizes\": {\"q\": 3}}, or true "
        "[J022]";
    const std::string bits =
        "dyadic_bits is a whole number, 1 to 32: an angle is rounded to a multiple of 2π/2^dyadic_bits [J022]";
    const std::string iterations = "max_iterations is a whole number, 1 to 1000000 [J022]";
    // Two kinds of row deserve care: 2.0 is refused because the number must be a JSON integer, and
    // null is refused as a value even though null stands for the defaults as the whole argument.
    struct Case {
        const char* choices;
        std::string refusal;
    } cases[] = {
        {"false", object},
        {"3", object},
        {R"("x")", object},
        {"[]", object},
        {R"({"size": {}})",
         "`size` is not a repair's choice (max_iterations, dyadic_bits, sizes, proposed, diagnostics, rules) [J022]"},
        {R"({"rules": 1, "bad": 2})",
         "`bad` is not a repair's choice (max_iterations, dyadic_bits, sizes, proposed, diagnostics, rules) [J022]"},
        {R"({"rules": 1})", "rules is true or false [J022]"},
        {R"({"rules": 1, "max_iterations": 0})", iterations},
        {R"({"proposed": null})", "proposed is the repaired program's text [J022]"},
        {R"({"max_iterations": 1000001})", iterations},
        {R"({"max_iterations": -1})", iterations},
        {R"({"max_iterations": 2.0})", iterations},
        {R"({"max_iterations": null})", iterations},
        {R"({"dyadic_bits": 33})", bits},
        {R"({"dyadic_bits": 0})", bits},
        {R"({"sizes": []})", "sizes is an object of register names and sizes, as {\"q\": 3} [J022]"},
        {R"({"sizes": {"r": 2, "q": 0}})", "sizes: q takes a size, 1 to 65536 [J022]"},
        {R"({"sizes": {"q": 65537}})", "sizes: q takes a size, 1 to 65536 [J022]"},
        {R"({"diagnostics": "Q500"})", "diagnostics is a list of codes, or of diagnostics with their code [J022]"},
        {R"({"diagnostics": [{"message": "x"}]})",
         "a diagnostic is a code, as \"Q500\", or an object with its code [J022]"},
        {R"({"diagnostics": [5]})", "a diagnostic is a code, as \"Q500\", or an object with its code [J022]"},
    };
    // The program reads and needs none of these choices, which shows that they are checked even
    // when they would go unused.
    for (const Case& c : cases) EXPECT_EQ(repair_request_refusal(bell, c.choices), c.refusal) << c.choices;
    // The ends of each range, 1 and 1000000, 1 and 32, 1 and 65536, must be taken, and so must an
    // empty list of diagnostics.
    for (const char* taken : {R"({"max_iterations": 1, "dyadic_bits": 32, "sizes": {"q": 65536}, "diagnostics": [],)"
                              R"( "rules": true})",
                              R"({"max_iterations": 1000000, "dyadic_bits": 1, "sizes": {"q": 1}})"}) {
        EXPECT_EQ(answer(bell, taken)["qasm"], bell) << taken;
    }
}

// The job check calls the repair through a hook in its services, which has to be set first. Repair
// then comes before the program is built, so a text that does not read can still become a job.
TEST(RepairRequest, TheJobRoad) {
    run::JobServices services = run::builtin_job_services();
    services.repair_program = repair_program;
    Json request = Json::object();
    request["qasm"] = "OPENQASM 3.0;\nqubit[2] q\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n";
    request["repair"] = true;
    auto job = run::check_job_request(request, services, false);
    ASSERT_TRUE(job) << job.error();
    // The text as sent does not read, so the two qubits can only come from the mended one.
    EXPECT_EQ(job->program.num_qubits, 2u);
    EXPECT_EQ((*job->repair)["qasm"], bell);
    EXPECT_EQ((*job->repair)["repairs"].size(), 1u);
    EXPECT_EQ((*job->repair)["needs_person"], Json::array());
    // A refusal from the repair reaches the job's caller word for word.
    request["repair"] = 5;
    EXPECT_EQ(run::check_job_request(request, services, false).error(),
              "a repair's choices are an object: {\"max_iterations\": N, \"dyadic_bits\": K, \"sizes\": {\"q\": 3}}, "
              "or true [J022]");
}

}  // namespace
}  // namespace vop::equiv
