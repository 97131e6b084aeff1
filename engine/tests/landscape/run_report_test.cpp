// The run report: its members in order, the verdict rules with their summaries, the mode
// sentences, groups, declared weights, work, price and digests.
#include <gtest/gtest.h>

#include "landscape/replay_digest.hpp"
#include "landscape/report/run_report.hpp"
#include "landscape/truth.hpp"
#include "landscape_support.hpp"
#include "receipt/receipt.hpp"

namespace vop::landscape {
namespace {

using testing::job_of;
using testing::state_of;

// Adds the exhaustive results that job_of leaves out. A variable is -1, 0 or +1, so n variables
// have 3^n arrangements, and the bound of 16 keeps that to 43,046,721. The declared weights get a
// truth of their own, because rounding them to couplings can change which arrangement is lowest.
LandscapeJob with_truth(std::string_view text) {
    auto job = job_of(text);
    if (job.program.model.variables <= 16) job.truth = exhaustive_truth(job.program.model, job.program.directives.checks);
    if (job.program.declared && job.program.declared->variables <= 16) job.weighted_truth = weighted_truth(*job.program.declared);
    return job;
}

// Builds an outcome by hand, with no kernel run, so a test can pair any state with any ending. The
// energy is computed from the model and so agrees with the state. Endings used here: 0 came to
// rest, 1 kept flipping between two states, 2 ran out of sweeps, and 255 ran every sweep, as
// quench and sampling do.
RunOutcome outcome_of(const LandscapeJob& job, const char* state, std::uint8_t ending, std::uint64_t sweeps = 3) {
    RunOutcome o;
    o.state = state_of(state);
    o.energy = energy_of_state(job.program.model, o.state);
    o.sweeps = sweeps;
    o.accumulates = sweeps * job.problem.entries();
    o.ending = ending;
    return o;
}

TEST(LandscapeRunReport, MembersInOrder) {
    const auto job = with_truth("#! title T\n#! plus in\n#! zero out\nvars 4\nagree 0 1\nfield 0 1\ncost 0\nminimize steps=5\n");
    auto handle = MemberHandle::cpu_reference();
    // The seed is the largest 64-bit value. The report writes it as a string, since a reader that
    // holds JSON numbers as doubles would round it.
    const auto r = run_report(handle, job, SettleMode{5}, 18446744073709551615ull, outcome_of(job, "++00", 0));
    std::vector<std::string> keys;
    // Walking the object checks the order of the members as well as their presence, which looking
    // them up by name would not show.
    for (auto it = r.begin(); it != r.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"protocol", "label", "member", "program_digest", "title", "about", "item",
                                              "expect", "variables", "pairs", "seed", "mode", "mode_words", "temperature",
                                              "temperature_from", "restarts", "sweeps", "state", "groups", "energy",
                                              "truth", "reached", "declared", "warnings", "checks", "verdict", "summary",
                                              "work", "joules", "state_hash", "replay"}));
    EXPECT_EQ(r["seed"], "18446744073709551615");
    EXPECT_EQ(r["member"]["kernel"], "vop.rodavar.landscape/settle");
    EXPECT_EQ(r["restarts"], 1);
    // This is the limit of 5 sweeps from the mode; the 3 sweeps the outcome really took stand
    // under work.
    EXPECT_EQ(r["sweeps"], 5);
    EXPECT_EQ(r["pairs"], 1);
    // The state ++00 puts 0 and 1 in the plus group, named in, and 2 and 3 in the zero group,
    // named out. The minus group has neither name nor variables and is left out.
    EXPECT_EQ(r["groups"].dump(), R"([{"name":"in","items":[0,1]},{"name":"out","items":[2,3]}])");
    EXPECT_EQ(r["program_digest"], hex_digest(blake3(job.program.source)));
    EXPECT_EQ(r["mode_words"], "Deterministic (temperature 0): every variable starts at 0, then settles, for at most 5 sweeps.");
    // One pair is stored as 2 entries, one from either side, so 3 sweeps make 6 accumulates. Cell
    // updates are 3 sweeps times 4 variables, 12, and a settle draws no random numbers.
    EXPECT_EQ(r["work"].dump(),
              R"({"sweeps":3,"accumulates":6,"cell_updates":12,"draws":0,"ended":"came to rest","rests":true})");
    EXPECT_TRUE(r["joules"]["metered"].is_null());
    // The digest is rebuilt from the source, seed, mode, state and energy. The energy is -2: the
    // agreeing pair gives -1 and the field on variable 0 another -1.
    EXPECT_EQ(r["replay"], replay_digest(job.program.source, 18446744073709551615ull, SettleMode{5}, state_of("++00"), -2));
    EXPECT_EQ(r["truth"]["arrangements"], 81);
    EXPECT_EQ(r["verdict"], "solved");
}

TEST(LandscapeRunReport, Verdicts) {
    auto handle = MemberHandle::cpu_reference();
    struct Case {
        std::string program;
        const char* state;
        // An ending of 1 or 2 decides the verdict before the energy is looked at: the first two
        // cases hold the lowest state, ++++, and still fail.
        std::uint8_t ending;
        // When false, the job carries no truths, as with a landscape too large to enumerate. The
        // verdict is then unchecked, unless the program has a check of its own that the answer
        // passes.
        bool with_truths;
        const char* verdict;
        std::string summary;
    };
    // Three agreeing pairs and a field of 1 give ++++ the energy -4. With the last variable at 0
    // one pair is lost, so +++0 has -3 and is a miss.
    const std::string chain = "vars 4\nagree 0 1\nagree 1 2\nagree 2 3\nfield 0 1\nminimize\n";
    // If some lowest arrangements fail the program's check, the landscape itself is at fault and
    // even a passing answer fails. A planted answer also matches with all signs flipped: agree 0 1
    // over 3 variables has 6 lowest states, and +++ and --- are the 2 that solve it. In the
    // permutation case ++00 fills one row twice and the other not at all, so 2 rows are wrong
    // while both columns are right. In the last case the weight 0.2 rounds to no coupling: ++-
    // scores -1 on the signs but -1 + 0.2 = -0.8 as declared.
    const std::vector<Case> cases = {
        {chain, "++++", 1, true, "failed",
         "It never came to rest: the deterministic mode kept flipping between two states, so this answer means "
         "nothing. Try a temperature above 0."},
        {chain, "++++", 2, true, "failed", "It ran out of sweeps before coming to rest."},
        {chain, "++++", 0, true, "solved",
         "It reached energy -4. That is the lowest possible: all 81 arrangements were checked, and only this "
         "arrangement has it."},
        {chain, "+++0", 0, true, "missed",
         "It reached energy -3, and the lowest possible is -4: all 81 arrangements were checked. This run missed it."},
        {"vars 2\ncost 1\nsolve\n", "00", 255, true, "solved",
         "It reached energy 0. That is the lowest possible: all 9 arrangements were checked, and only this "
         "arrangement has it. The answer leaves everything out, so it took no search to find."},
        {"vars 2\nagree 0 1\nsolve\n", "++", 255, true, "solved",
         "It reached energy -1. That is the lowest possible: all 9 arrangements were checked, and 2 of them share it."},
        {"#! check matches +-\nvars 2\nagree 0 1\nsolve\n", "++", 255, true, "failed",
         "2 arrangements share the lowest energy, and none of them solves the problem: this landscape does not "
         "express the problem, whatever a run returns. This differs from the planted answer in 1 places. The planted "
         "answer has energy 1."},
        {"#! check matches +++\nvars 3\nagree 0 1\nsolve\n", "++-", 255, true, "failed",
         "6 arrangements share the lowest energy, and only 2 of them solve the problem: this landscape does not "
         "express the problem, whatever a run returns. This differs from the planted answer in 1 places. The planted "
         "answer has energy -1."},
        {"#! check matches +++\nvars 3\nagree 0 1\nsolve\n", "+++", 255, true, "failed",
         "6 arrangements share the lowest energy, and only 2 of them solve the problem: this landscape does not "
         "express the problem, whatever a run returns. This run's answer is one of those that do, by luck of the draw."},
        {"#! check matches +-0\nvars 3\nagree 0 1\nagree 1 2\nsolve\n", "+++", 255, true, "failed",
         "2 arrangements share the lowest energy, and none of them solves the problem: this landscape does not "
         "express the problem, whatever a run returns. This differs from the planted answer in 2 places. The planted "
         "answer has energy 1."},
        {"#! check permutation 2\nvars 4\ncost 1\noppose 0 1\noppose 2 3\noppose 0 2\noppose 1 3\nfield 0 2\nfield 1 2\nfield 2 2\nfield 3 2\nsolve\n",
         "++00", 255, true, "failed",
         "It reached energy -1, and that does not solve the problem. This is not a valid assignment on the 2×2 grid: 2 "
         "rows and 0 columns do not have exactly one choice."},
        {chain, "++++", 255, false, "unchecked",
         "It reached energy -4. There are too many arrangements to check them all, so nothing here says whether that "
         "is the lowest."},
        {"#! check matches ++++\n" + chain, "++++", 255, false, "solved",
         "It reached energy -4, and the answer passes the problem's own check. There are too many arrangements to "
         "check them all, so nothing here says -4 is the lowest."},
        {"vars 3\nweight 0 1 1\nweight 1 2 0.2\nsolve\n", "++-", 255, true, "failed",
         "It reached energy -1 on the signs its couplings could keep. On the weights as you declared them, this answer "
         "has energy -0.8 and the lowest possible is -1.2."},
    };
    for (const Case& c : cases) {
        const auto job = c.with_truths ? with_truth(c.program) : job_of(c.program);
        // One quench mode serves all cases, the minimize chain included; what varies is the
        // program, the state, the ending and whether truths are there.
        const auto r = run_report(handle, job, QuenchMode{2, 3, "request"}, 1, outcome_of(job, c.state, c.ending));
        EXPECT_EQ(r["verdict"], c.verdict) << c.program << c.state;
        EXPECT_EQ(r["summary"], c.summary) << c.program << c.state;
    }
}

TEST(LandscapeRunReport, DeclaredWeights) {
    auto handle = MemberHandle::cpu_reference();
    const auto job = with_truth("vars 3\nweight 0 1 2\nweight 1 2 -2\nweight 0 2 0.5\nsolve\n");
    const auto r = run_report(handle, job, QuenchMode{2, 3, "request"}, 1, outcome_of(job, "++-", 255));
    // The scale 1.5 is the mean size of the weights, (2 + 2 + 0.5) / 3. Divided by it, 2 and -2
    // round to 1 and -1, while 0.5 rounds to 0 and is dropped. Each weight is then off by 0.5, and
    // the relative error is sqrt(0.75) / sqrt(8.25), about 0.3015.
    EXPECT_EQ(r["declared"]["quantised"].dump(),
              R"({"scale":1.5,"declared":3,"kept":2,"dropped":1,"relative_error":0.30151134457776363,"fits":true})");
    // On ++- the weights 2 and -2 are both satisfied, giving -4, and the pair 0 2 costs 0.5.
    EXPECT_EQ(r["declared"]["energy"], -3.5);  // frustrated: the lowest the declared weights allow
    EXPECT_EQ(r["declared"]["reached"], true);
    // The program has no check line, so there is no count of passing arrangements, and null says
    // so where 0 would mean that none pass.
    EXPECT_EQ(r["declared"]["truth"]["at_lowest_passing"], nullptr);
    EXPECT_EQ(r["verdict"], "solved");
}

TEST(LandscapeRunReport, QuenchAndSampleModes) {
    auto handle = MemberHandle::cpu_reference();
    const auto job = with_truth("vars 2\nagree 0 1\nsolve\n");
    // The outcome counts the sweeps of all starts, 4 * 7 = 28, while the report's sweeps member
    // gives the 7 of a single start.
    const auto q = run_report(handle, job, QuenchMode{4, 7, "request"}, 1, outcome_of(job, "++", 255, 28));
    EXPECT_EQ(q["member"]["kernel"], "vop.rodavar.landscape/sample");
    EXPECT_EQ(q["temperature"], 0.0);
    // At temperature 0 the report names no source, though the mode itself carries "request".
    EXPECT_TRUE(q["temperature_from"].is_null());
    EXPECT_EQ(q["restarts"], 4);
    EXPECT_EQ(q["sweeps"], 7);
    EXPECT_EQ(q["joules"]["rate_pj_per_accumulate"], 0.16);
    EXPECT_EQ(q["work"]["ended"], "every sweep run");
    EXPECT_EQ(q["mode_words"], "Deterministic (temperature 0): 4 random starts of 7 sweeps each. The lowest energy found is kept.");
    // The source "landscape" brings in the sentence about the default. The text follows the mode
    // as handed over: 0.25 is printed as it is, although the default it describes is at least 1.
    const auto s = run_report(handle, job, SampleMode{1, 40, 0.25, "landscape"}, 1, outcome_of(job, "++", 255, 40));
    EXPECT_EQ(s["mode_words"],
              "Sampling (above temperature 0): 1 random start of 40 sweeps each, cooling from temperature 0.25 to 0. "
              "That temperature is the default: the square root of the mean couplings a variable has, and at least 1. "
              "The lowest energy found is kept. The randomness is classical, from a seeded generator.");
    // Quench and sampling share a kernel name but are priced apart: 0.16 at temperature 0 above,
    // 0.41 here.
    EXPECT_EQ(s["joules"]["rate_pj_per_accumulate"], 0.41);
    EXPECT_EQ(temperature_text(2.0), "2");
    // Long fractions are cut to 1.414, while 2 and 0.5 get no padding zeros.
    EXPECT_EQ(temperature_text(1.41421356), "1.414");
    EXPECT_EQ(temperature_text(0.5), "0.5");
    // a metered outcome names its scope in the label and carries the reading
    auto metered = outcome_of(job, "++", 255);
    // The empty first member is the reading's scope. It comes out as null in the JSON, and the
    // label then speaks of this run alone.
    metered.meter = MeterReading{std::nullopt, {{"kind", "board"}}, 12, 34};
    const auto m = run_report(handle, job, QuenchMode{1, 3, "request"}, 1, metered);
    EXPECT_TRUE(m["label"].get<std::string>().ends_with(" Beside the priced figures is a reading of this run alone."));
    EXPECT_EQ(m["joules"]["metered"].dump(), R"({"joules_micro":12,"window_us":34,"class":{"kind":"board"},"scope":null})");
}

TEST(LandscapeRunReport, StateHash) {
    // An empty state feeds no bytes, so the hash stays at its starting value.
    EXPECT_EQ(state_hash(State{}), "cbf29ce484222325");  // FNV-1a's offset basis
    // A variable is hashed as its value plus 1, which makes -1 the byte 0. The xor with 0 changes
    // nothing, and one multiplication by the FNV prime gives this value.
    EXPECT_EQ(state_hash(State{-1}), "af63bd4c8601b7df");  // FNV-1a 64 of the one byte 0
}

}  // namespace
}  // namespace vop::landscape
