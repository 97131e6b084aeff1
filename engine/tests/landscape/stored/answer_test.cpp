// The answer checks of stored landscape documents: each check of a run, a replay, a sweep and
// a comparison met by a one-member mutation of a document the engine wrote, and the edge cases
// of the reached-and-verdict rule and of replay lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "landscape/stored/answer.hpp"
#include "landscape/stored/form.hpp"
#include "stored_support.hpp"

namespace vop::landscape {
namespace {

using stored_testing::example_program;
using stored_testing::program_request;
using stored_testing::sealed_landscape_job;

// Takes documents the engine has just written, changes one member of a copy and checks that
// verify_landscape_result names the rule this breaks. The fixture builds a run and a replay once
// and shares them, so tests copy the request and result before changing them. Most checks look for
// one text among the problems, since a single change can break several rules; one test pins the
// full list. Later tests walk the table of truth, reached and verdict, the defaults for missing
// seeds, and the fields of a replay line. This helper ends each problem with a newline for failure
// messages.
std::string answer_joined(const std::vector<std::string>& list) {
    std::string out;
    for (const auto& t : list) out += t + "\n";
    return out;
}

// Matches whole texts, not parts of them, so a changed wording in the checker fails the tests
// here.
bool answer_holds(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// Both documents are made at the first call and then live for the rest of the process, which
// spares each test a full engine job. They are handed out by non-const reference: a test that
// wrote through it would change the document for every test after it, so each one must copy first.
class LandscapeStoredAnswer : public stored_testing::StoredLandscapeTest {
protected:
    static Json& run() {
        static Json job = sealed_landscape_job("run", program_request(example_program("chain")));
        return job;
    }
    // The replay comes from the same program as the run, but it is a job of its own with one line
    // for each seed.
    static Json& replay() {
        static Json job = sealed_landscape_job("replay", program_request(example_program("chain")));
        return job;
    }
};

TEST_F(LandscapeStoredAnswer, EachCheckOfEveryOperation) {
    // Only this test needs a sweep and a comparison, so they are locals here. The table keeps
    // pointers to them, and they must live as long as it does.
    const Json sweep = sealed_landscape_job("sweep", program_request(example_program("chain")));
    const Json compare = sealed_landscape_job("compare", program_request(example_program("chain")));
    const Json& r = run()["result"];
    // The table relies on these two facts. The truth cases write into truth as an object, and
    // setting reached to false or the verdict to missed only contradicts the document if the
    // lowest energy was known and reached.
    ASSERT_TRUE(r["truth"].is_object());
    ASSERT_EQ(r["reached"], true);
    const std::string sample_or_settle = r["mode"].get<std::string>();
    // A case names the document it starts from, an edit that may touch the request, the result or
    // both, and the one text that must then appear. Changing the request instead of the result
    // shows that the check compares the two and does not only look at the answer.
    struct Mutation {
        const Json* base;
        std::function<void(Json& request, Json& result)> change;
        std::string text;
    };
    // The mode is not fixed by the test, so the kernel and temperature edits read it first and
    // pick the value that is wrong for it: 0 for a sample, 1.5 for a settle. Several values sit
    // one past their limit, such as 100001 restarts and 1000001 sweeps. A seed given as the number
    // 1 is refused too, because the result keeps its seed as a string. An edit that breaks several
    // rules is listed once for each text.
    const std::vector<Mutation> table = {
        {&run(), [](Json&, Json& x) { x["program_digest"] = std::string(64, '0'); }, "rule 10: the program's digest is not the request's program's"},
        {&run(), [](Json& q, Json&) { q["program"] = q["program"].get<std::string>() + "\n"; }, "rule 10: the program's digest is not the request's program's"},
        {&run(), [](Json&, Json& x) { x["seed"] = "2"; }, "rule 10: the seed is not the request's"},
        {&run(), [](Json&, Json& x) { x["seed"] = 1; }, "rule 10: the seed is not the request's"},
        {&run(), [](Json&, Json& x) { x["mode"] = "anneal"; }, "rule 10: the mode is not one of the three, or not the one the kernel runs"},
        {&run(), [](Json&, Json& x) { x["mode"] = "anneal"; }, "rule 10: the temperature is not 0 for a deterministic run and above 0 for a sampling run"},
        {&run(), [](Json&, Json& x) { x["mode"] = "anneal"; }, "rule 10: the replay digest is not the one the program, the plan, the state and the energy give"},
        {&run(), [](Json&, Json& x) { x["member"]["kernel"] = x["mode"] == "settle" ? "vop.rodavar.landscape/sample" : "vop.rodavar.landscape/settle"; },
         "rule 10: the mode is not one of the three, or not the one the kernel runs"},
        {&run(), [](Json&, Json& x) { x["temperature"] = x["mode"] == "sample" ? Json(0) : Json(1.5); },
         "rule 10: the temperature is not 0 for a deterministic run and above 0 for a sampling run"},
        {&run(), [](Json&, Json& x) { x["temperature"] = "0"; },
         "rule 10: the temperature is not 0 for a deterministic run and above 0 for a sampling run"},
        {&run(), [](Json& q, Json&) { q["temperature"] = "7.5"; }, "rule 10: the temperature is not the request's"},
        {&run(), [](Json&, Json& x) { x["restarts"] = 0; }, "rule 10: the restarts are not from 1 to 100,000, and 1 for a settle"},
        {&run(), [](Json&, Json& x) { x["restarts"] = 100001; }, "rule 10: the restarts are not from 1 to 100,000, and 1 for a settle"},
        {&run(), [](Json&, Json& x) { x["sweeps"] = 1000001; }, "rule 10: the sweeps are not from 1 to 1,000,000"},
        {&run(), [](Json&, Json& x) { x["sweeps"] = 2.5; }, "rule 10: the sweeps are not from 1 to 1,000,000"},
        {&run(), [](Json&, Json& x) { x["variables"] = 999; }, "rule 10: the state is not 1 to 4096 cells of +, - and 0, as many as the variables"},
        {&run(), [](Json&, Json& x) { x["state"] = "+x"; }, "rule 10: the state is not 1 to 4096 cells of +, - and 0, as many as the variables"},
        {&run(), [](Json&, Json& x) { x["energy"] = 0.5; }, "rule 10: the energy is not a whole number of 64 bits"},
        {&run(), [](Json&, Json& x) { x["energy"] = 9223372036854775807; }, "rule 10: the energy is not a whole number of 64 bits"},
        {&run(), [](Json&, Json& x) { x["state_hash"] = std::string(16, '0'); }, "rule 10: the state's hash is not its state's"},
        {&run(), [](Json&, Json& x) { x["replay"] = std::string(64, '0'); },
         "rule 10: the replay digest is not the one the program, the plan, the state and the energy give"},
        {&run(), [](Json&, Json& x) { x["joules"]["kind"] = "metered"; }, "rule 10: the joules are not priced, with a meter's reading or null beside them"},
        {&run(), [](Json&, Json& x) { x["joules"].erase("metered"); }, "rule 10: the joules are not priced, with a meter's reading or null beside them"},
        {&run(), [](Json&, Json& x) { x["joules"]["metered"] = Json{{"joules_micro", 3}}; },
         "rule 10: the joules are not priced, with a meter's reading or null beside them"},
        {&run(), [](Json&, Json& x) { x["verdict"] = "great"; }, "rule 10: the verdict is not one of the four"},
        {&run(), [](Json&, Json& x) { x.erase("truth"); }, "rule 10: the truth is not null or an object with the lowest energy"},
        {&run(), [](Json&, Json& x) { x["truth"]["lowest"] = "low"; }, "rule 10: the truth is not null or an object with the lowest energy"},
        {&run(), [](Json&, Json& x) { x["verdict"] = "missed"; },
         "rule 10: whether the lowest was reached, and the verdict, are not what the truth and the energy give"},
        {&run(), [](Json&, Json& x) { x["reached"] = false; },
         "rule 10: whether the lowest was reached, and the verdict, are not what the truth and the energy give"},
        {&replay(), [](Json&, Json& x) { x["seeds"] = 5; }, "rule 11: the seeds are not the request's"},
        {&replay(), [](Json& q, Json&) { q["seeds"] = 5; }, "rule 11: the seeds are not the request's"},
        {&replay(), [](Json&, Json& x) { std::string l = x["lines"]; l.pop_back(); x["lines"] = l; },
         "rule 11: the lines are not one a seed, each of its seven fields"},
        {&replay(), [](Json&, Json& x) { x["lines"] = x["lines"].get<std::string>() + "\n"; },
         "rule 11: the lines are not one a seed, each of its seven fields"},
        {&replay(), [](Json& q, Json&) { q["seed"] = 2; }, "rule 11: the lines are not one a seed, each of its seven fields"},
        {&sweep, [](Json&, Json& x) { x["rows"] = Json::object(); }, "rule 12: the rows are not a non-empty list of objects"},
        {&sweep, [](Json&, Json& x) { x["rows"] = Json::object(); }, "rule 12: a row names a kernel, a parity or a mode the member does not state"},
        {&sweep, [](Json&, Json& x) { x["rows"][0]["parity"] = "bit-exact"; }, "rule 12: a row names a kernel, a parity or a mode the member does not state"},
        {&sweep, [](Json&, Json& x) { x["rows"][0]["mode"] = "anneal"; }, "rule 12: a row names a kernel, a parity or a mode the member does not state"},
        {&compare, [](Json&, Json& x) { x["rows"][0]["classical"] = "no"; }, "rule 12: a row names a kernel, a parity or a mode the member does not state"},
        {&compare, [](Json&, Json& x) {
             // Only the rows marked classical are changed, because "reference" is a parity that
             // such a row may not state. The case needs at least one such row; without it the edit
             // would do nothing and the check would fail.
             for (auto& row : x["rows"]) if (row["classical"] == true) row["parity"] = "reference";
         }, "rule 12: a row names a kernel, a parity or a mode the member does not state"},
        {&compare, [](Json&, Json& x) { x["target"] = 1.5; }, "rule 12: the comparison's target is not a whole number"},
    };
    for (const auto& m : table) {
        // Fresh copies for each case, so that no edit carries over into the next one and the
        // shared documents stay as the engine wrote them.
        Json request = (*m.base)["request"];
        Json result = (*m.base)["result"];
        m.change(request, result);
        const auto problems = verify_landscape_result(request, result);
        // Asks only that the text is present. Changing the program, for example, alters its digest
        // and can set off other checks as well, and those are not this case's concern.
        EXPECT_TRUE(answer_holds(problems, m.text)) << m.text << "\ngot:\n" << answer_joined(problems);
    }
}

// Fixes the exact list and its order for one edit. An unknown mode matches no kernel, is neither
// deterministic nor sampling so that no temperature suits it, and changes the digest that is
// worked out again from the document.
TEST_F(LandscapeStoredAnswer, AModeOfNoneBreaksThreeChecks) {
    Json result = run()["result"];
    result["mode"] = "anneal";
    const auto problems = verify_landscape_result(run()["request"], result);
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "rule 10: the mode is not one of the three, or not the one the kernel runs",
                            "rule 10: the temperature is not 0 for a deterministic run and above 0 for a sampling run",
                            "rule 10: the replay digest is not the one the program, the plan, the state and the energy give"}));
}

// Sets truth, reached and verdict together and looks at one rule only. With no truth, reached must
// be null and the verdict may be anything but missed. With a truth, reached must say whether the
// energy equals the lowest: if so the verdict is solved or failed, if not it is missed or failed.
TEST_F(LandscapeStoredAnswer, ReachedAndVerdict) {
    const std::string text49 = "rule 10: whether the lowest was reached, and the verdict, are not what the truth and the energy give";
    struct Case {
        Json truth;
        Json reached;
        const char* verdict;
        bool breaks;
    };
    const Json lowest = run()["result"]["energy"];
    // This truth's lowest is the run's own energy, so the run counts as having reached it.
    const Json truth = Json{{"arrangements", 3}, {"lowest", lowest}};
    // Here the truth lies one below the run's energy, so it is the run that is higher and has
    // missed it: if the run ended at -3, the truth would say -4.
    const Json higher = Json{{"lowest", lowest.get<double>() - 1}};
    // The last column says whether the rule must be broken. Failed is allowed in each of the three
    // situations, while a null reached beside a known truth is refused even with a solved verdict.
    const Case cases[] = {
        {nullptr, nullptr, "missed", true},   {nullptr, nullptr, "unchecked", false}, {nullptr, nullptr, "solved", false},
        {nullptr, nullptr, "failed", false},  {nullptr, false, "solved", true},       {truth, true, "failed", false},
        {truth, true, "unchecked", true},     {truth, true, "solved", false},         {truth, true, "missed", true},
        {higher, false, "missed", false},     {higher, false, "failed", false},       {higher, false, "solved", true},
        {higher, true, "solved", true},       {truth, nullptr, "solved", true},
    };
    for (const auto& c : cases) {
        // Starts from the whole valid result each time, so the energy stays the same and only the
        // three members under test differ between cases.
        Json result = run()["result"];
        result["truth"] = c.truth;
        result["reached"] = c.reached;
        result["verdict"] = c.verdict;
        const auto problems = verify_landscape_result(run()["request"], result);
        // Compares presence with the expected flag, so a rule that is too strict fails here just
        // as one that is too loose does.
        EXPECT_EQ(answer_holds(problems, text49), c.breaks) << c.truth.dump() << " " << c.reached.dump() << " " << c.verdict
                                                            << "\n" << answer_joined(problems);
    }
}

// A request may leave out seed and seeds. The engine and the checker must then fill in the same
// values, or the engine's own answer would fail its check, which is why both documents are
// verified as well as read.
TEST_F(LandscapeStoredAnswer, DefaultsOfSeedAndSeeds) {
    Json plain = Json::object();
    plain["program"] = example_program("chain");
    const Json run_default = sealed_landscape_job("run", plain);
    EXPECT_EQ(run_default["result"]["seed"], "1");
    EXPECT_TRUE(verify_landscape_result(run_default["request"], run_default["result"]).empty());
    const Json replay_default = sealed_landscape_job("replay", plain);
    EXPECT_EQ(replay_default["result"]["seeds"], 20);
    // Searching backwards from position 0 can only match at the very start, so this asks whether
    // the first line begins with seed 1.
    EXPECT_EQ(replay_default["result"]["lines"].get<std::string>().rfind("1 ", 0), 0u);
    EXPECT_TRUE(verify_landscape_result(replay_default["request"], replay_default["result"]).empty());
    // A request that is not an object at all still gives the default first seed.
    EXPECT_EQ(request_first_seed(Json(3)), 1u);
    // A null counts as left out and gives 20, but a value of the wrong type below gives no count,
    // so a string "3" is neither read as 3 nor replaced by the default.
    EXPECT_EQ(request_seed_count(Json::parse(R"({"seeds": null})")), 20u);
    EXPECT_FALSE(request_seed_count(Json::parse(R"({"seeds": "3"})")));
}

// Changes only the first line of a valid replay and leaves the others alone, so a refusal comes
// from that line.
TEST_F(LandscapeStoredAnswer, ReplayLineFields) {
    const std::string text51 = "rule 11: the lines are not one a seed, each of its seven fields";
    const std::string lines = replay()["result"]["lines"];
    const std::string first = lines.substr(0, lines.find('\n'));
    // Starts at the newline itself, so a replaced first line joins the others without one being
    // added or lost. The lines must hold a newline, as substr would throw without one.
    const std::string rest = lines.substr(lines.find('\n'));
    // True means that the check refused the line, so the broken lines below expect true.
    const auto with_first = [&](const std::string& line) {
        Json result = replay()["result"];
        result["lines"] = line + rest;
        return answer_holds(verify_landscape_result(replay()["request"], result), text51);
    };
    // The control case: the unchanged line put back through the same path is accepted, so the
    // refusals below are due to the edits and not to the cutting and joining.
    EXPECT_FALSE(with_first(first));
    std::vector<std::string> fields;
    // Cuts at every single blank and keeps empty pieces, so a doubled blank would show up as an
    // extra field. The loop has no condition of its own and ends once no further blank is found,
    // after the last field has been stored.
    for (std::size_t from = 0;;) {
        const std::size_t space = first.find(' ', from);
        fields.push_back(first.substr(from, space == std::string::npos ? std::string::npos : space - from));
        if (space == std::string::npos) break;
        from = space + 1;
    }
    // Must stop the test if it fails, since the table below reads fields 1, 2 and 6 and the loop
    // writes by index.
    ASSERT_EQ(fields.size(), 7u);
    // The reverse of the cutting above: one blank between fields and none at either end. It works
    // on its own copy of the list.
    const auto line_of = [](std::vector<std::string> f) {
        std::string out;
        for (std::size_t i = 0; i < f.size(); ++i) out += (i ? " " : "") + f[i];
        return out;
    };
    struct Change {
        std::size_t field;
        std::string value;
    };
    // Each entry is a field's index and a bad value for it. Some are close to valid: "+1" is the
    // right number with a sign that is not allowed, "2" is well formed but not the first seed, 15
    // characters are one short of 16, and 16 letters G have the right length but are no
    // hexadecimal digits. Fields 2 and 6 are also tried with one character too many.
    const Change breaks[] = {{0, "+1"}, {0, "2"}, {1, fields[1].substr(0, 15)}, {1, std::string(16, 'G')},
                             {2, fields[2] + "+"}, {2, "x"}, {3, "1.0"}, {3, "--1"}, {4, "great"}, {5, "-1"},
                             {6, fields[6] + "0"}};
    for (const auto& c : breaks) {
        // Copied for each case, so exactly one field is wrong at a time.
        auto f = fields;
        f[c.field] = c.value;
        EXPECT_TRUE(with_first(line_of(f))) << c.field << " " << c.value;
    }
    // Seven good fields with an extra one behind them: the checker must count the fields and not
    // stop reading after the seventh.
    auto eight = fields;
    eight.push_back("x");
    EXPECT_TRUE(with_first(line_of(eight)));
    // A blank at the end leaves all seven fields intact, yet the line must still be refused, so
    // the match has to be exact to the last character.
    EXPECT_TRUE(with_first(first + " "));
}

}  // namespace
}  // namespace vop::landscape
