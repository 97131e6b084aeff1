// The landscape record of `verify`: the engine's documents of every example that reads, under
// every operation, pass and recompute; and the cases where the recomputation gives false or
// nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "job/documents.hpp"
#include "landscape/job/record.hpp"
#include "landscape/program/reader.hpp"
#include "landscape/stored/replay.hpp"
#include "stored_support.hpp"

namespace vop::landscape {
namespace {

using stored_testing::example_program;
using stored_testing::program_request;
using stored_testing::sealed_landscape_job;

// Adds nothing to the shared fixture. It gives the replay tests their own suite name.
class LandscapeStoredReplay : public stored_testing::StoredLandscapeTest {};

// What a run's record holds when both comparisons succeed. It has no verdict and no not_recomputed
// list, which belong to a replay, so the two shapes must not be mixed up in an expectation.
const Json kBothTrue = Json{{"energy", true}, {"plan", true}};

// A replay's record: its lines' verdicts recomputed too, and what only the member's run gives
// named as not recomputed.
Json replay_recomputed(bool energy, bool plan, bool verdict = true) {
    // The array is compared in order, so report_hash has to stand before accumulates. The verdict
    // defaults to true because most of the changes tested below leave the lines' verdicts alone.
    return Json{{"energy", energy}, {"plan", plan}, {"verdict", verdict},
                {"not_recomputed", Json::array({"report_hash", "accumulates"})}};
}

TEST_F(LandscapeStoredReplay, EveryExampleUnderEveryOperationPasses) {
    int read = 0;
    for (const auto& example : landscape_examples()) {
        // An example whose program does not read is passed over, since there is nothing to run.
        // The count checked at the end keeps this from hiding a reader that has begun to refuse
        // more of them.
        if (!parse_landscape_program(example.program)) continue;
        ++read;
        for (const char* op : {"run", "replay", "sweep", "compare"}) {
            const Json job = sealed_landscape_job(op, program_request(example.program));
            const JobReport report = classify_job_document(job);
            EXPECT_TRUE(report.problems.empty()) << example.name << " " << op << ": " << Json(report.problems).dump();
            ASSERT_TRUE(report.landscape) << example.name << " " << op;
            const Json& record = *report.landscape;
            EXPECT_EQ(record["op"], op);
            EXPECT_EQ(record["member"], "cpu:reference");
            EXPECT_EQ(record["problems"], Json::array()) << example.name << " " << op << ": " << record["problems"].dump();
            // A run and a replay carry states and energies that can be worked out again from the
            // program. A sweep and a comparison are judged by form alone, and their recomputed
            // member is null.
            const bool recomputes = std::string(op) == "run" || std::string(op) == "replay";
            const Json both = std::string(op) == "replay" ? replay_recomputed(true, true) : kBothTrue;
            EXPECT_EQ(record["recomputed"], recomputes ? both : Json(nullptr)) << example.name << " " << op;
            // The keys are gathered as the record lists them and compared in order. The expected
            // order is not alphabetical, since op stands before member, so it is the order of
            // insertion that is fixed here.
            std::vector<std::string> keys;
            for (auto it = record.begin(); it != record.end(); ++it) keys.push_back(it.key());
            EXPECT_EQ(keys, (std::vector<std::string>{"op", "member", "parities", "problems", "recomputed"}));
            // The engine's own member is cpu:reference, and reference is the parity that goes with
            // it, for a single kernel as for a list.
            for (const auto& p : record["parities"]) EXPECT_EQ(p["parity"], "reference");
        }
    }
    // The exact number of examples that read. Adding or removing one changes it, and a loop that
    // skipped them all could not pass.
    EXPECT_EQ(read, 13);
}

TEST_F(LandscapeStoredReplay, AMutatedDocumentIsAProblemAndRecomputesNothing) {
    Json job = sealed_landscape_job("run", program_request(example_program("chain")));
    // The receipt is changed after signing, while the answer itself stays right. This shows that a
    // problem of the receipt is enough to stop the recomputation.
    job["result"]["receipt"]["canon"] = "jcs";
    const JobReport report = classify_job_document(job);
    // Asks whether the problem is present and not for the whole list, because a changed receipt
    // may raise problems of its own. The landscape record's list is compared exactly below.
    EXPECT_TRUE(report.has("landscape_form"));
    ASSERT_TRUE(report.landscape);
    EXPECT_EQ((*report.landscape)["problems"], Json::array({"rule 1: the receipt's canon is not rfc8785"}));
    EXPECT_EQ((*report.landscape)["recomputed"], nullptr);
}

TEST_F(LandscapeStoredReplay, SweepAndCompareListEveryKernel) {
    const Json sweep = sealed_landscape_job("sweep", program_request(example_program("chain")));
    // Called with an empty problem list, so the null below comes from the operation itself and not
    // from a problem found earlier.
    const Json record = replay_landscape_job(sweep["request"], sweep["result"], {});
    EXPECT_EQ(record["recomputed"], nullptr);
    // One parity entry for each kernel the member lists, with none dropped.
    EXPECT_EQ(record["parities"].size(), sweep["result"]["member"]["kernels"].size());
}

TEST_F(LandscapeStoredReplay, MemberAndPairsOfOddMembers) {
    Json job = sealed_landscape_job("run", program_request(example_program("chain")));
    // A copy, so that the job keeps its whole member. The record is then asked for directly, past
    // the form check, which would have refused this member.
    Json result = job["result"];
    result["member"].erase("id");
    result["member"].erase("kernel");
    const Json record = replay_landscape_job(job["request"], result, {});
    // A missing id gives null, while a missing kernel gives an empty name with its parity kept.
    // The difference matters to a reader of the record, who still sees which parity was claimed.
    EXPECT_EQ(record["member"], nullptr);
    EXPECT_EQ(record["parities"], Json::array({Json{{"kernel", ""}, {"parity", "reference"}}}));
    // Numbers in place of both documents still give a record with all five keys. The problems
    // handed in are passed through as they are, and what cannot be read is null or empty.
    EXPECT_EQ(replay_landscape_job(Json(1), Json(2), {"x"}),
              Json::parse(R"({"op": null, "member": null, "parities": [], "problems": ["x"], "recomputed": null})"));
}

TEST_F(LandscapeStoredReplay, RunRecomputations) {
    const Json job = sealed_landscape_job("run", program_request(example_program("chain")));
    const Json& request = job["request"];
    // The change may touch the request or the result, because the recomputation draws on both: the
    // program and temperature from one, the state, energy and sweeps from the other.
    struct Case {
        std::function<void(Json& q, Json& r)> change;
        Json recomputed;
    };
    // Three outcomes are kept apart. True means the value was worked out and agrees, even when an
    // energy is stored as a double. False means it was worked out and differs: one cell too many
    // spoils the energy, one sweep too many spoils the plan. Null means that something needed
    // could not be read, as with a state of x, an energy given as a string or a program that does
    // not parse.
    const std::vector<Case> cases = {
        {[](Json&, Json& r) { r["energy"] = r["energy"].get<double>(); }, kBothTrue},
        {[](Json&, Json& r) { r["state"] = r["state"].get<std::string>() + "+"; }, Json{{"energy", false}, {"plan", true}}},
        {[](Json&, Json& r) { r["energy"] = r["energy"].get<std::int64_t>() + 1; }, Json{{"energy", false}, {"plan", true}}},
        {[](Json&, Json& r) { r["sweeps"] = r["sweeps"].get<std::int64_t>() + 1; }, Json{{"energy", true}, {"plan", false}}},
        {[](Json& q, Json&) { q["temperature"] = "0.0000001"; }, nullptr},
        {[](Json&, Json& r) { r["state"] = "x"; }, nullptr},
        {[](Json&, Json& r) { r["energy"] = "1"; }, nullptr},
        {[](Json& q, Json&) { q["program"] = "vars 1\nsolv\n"; }, nullptr},
        {[](Json& q, Json&) { q.erase("program"); }, nullptr},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        Json q = request;
        Json r = job["result"];
        cases[k].change(q, r);
        // The empty list keeps the recomputation from being skipped, so these results come from
        // the values themselves and not from the form check.
        EXPECT_EQ(replay_landscape_job(q, r, {})["recomputed"], cases[k].recomputed) << k;
    }
}

TEST_F(LandscapeStoredReplay, ReplayRecomputations) {
    const Json job = sealed_landscape_job("replay", program_request(example_program("chain")));
    const std::string lines = job["result"]["lines"];
    // The first line without its line feed. The rest begins with that line feed, so putting a
    // changed line before it gives the whole text again with nothing to add.
    const std::string first = lines.substr(0, lines.find('\n'));
    const std::string rest = lines.substr(lines.find('\n'));
    // A line has seven fields, counted from 0. The last space stands before field 6, the digest of
    // the plan, so cutting here removes just that field.
    const std::size_t last_space = first.rfind(' ');
    // Puts another first line before the unchanged rest and returns the recomputation alone. One
    // wrong line is enough to turn a member of the record false for the whole replay.
    const auto with_first = [&](const std::string& line, const Json& request) {
        Json result = job["result"];
        result["lines"] = line + rest;
        return replay_landscape_job(request, result, {})["recomputed"];
    };
    const Json& request = job["request"];
    EXPECT_EQ(with_first(first, request), replay_recomputed(true, true));
    // A digest that is one digit short, one digit long or all zeros is a digest that differs, so
    // the plan is false. The line still has its seven fields, which is why the answer is not null.
    EXPECT_EQ(with_first(first.substr(0, first.size() - 1), request), replay_recomputed(true, false));
    EXPECT_EQ(with_first(first + "0", request), replay_recomputed(true, false));
    EXPECT_EQ(with_first(first.substr(0, last_space) + " " + std::string(16, '0'), request), replay_recomputed(true, false));
    // With the digest cut off there are six fields, and with an added x there are eight. Such a
    // line cannot be split into its parts, so nothing is recomputed.
    EXPECT_EQ(with_first(first.substr(0, last_space), request), nullptr);
    EXPECT_EQ(with_first(first + " x", request), nullptr);
    // An energy field of a letter stops the recomputation; a wrong number only marks energy.
    const std::size_t f3 = [&] {
        std::size_t at = 0;
        // Each step moves past one space, so after three steps the position is the start of field
        // 3, the energy.
        for (int i = 0; i < 3; ++i) at = first.find(' ', at) + 1;
        return at;
    }();
    const std::size_t f3_end = first.find(' ', f3);
    EXPECT_EQ(with_first(first.substr(0, f3) + "x" + first.substr(f3_end), request), nullptr);
    EXPECT_EQ(with_first(first.substr(0, f3) + "123456" + first.substr(f3_end), request), replay_recomputed(false, true));
    // A carriage return before the line feed belongs to the line break.
    EXPECT_EQ(with_first(first + "\r", request), replay_recomputed(true, true));
    // A seed field that does not read leaves the plan as it is.
    EXPECT_EQ(with_first("x" + first.substr(first.find(' ')), request), replay_recomputed(true, true));
    // A request temperature other than the one the lines ran at gives another plan: every
    // line's digest then differs.
    Json hot = request;
    // The request changes and the lines do not. Their states and energies still fit the program,
    // which leaves energy true, while the digests were made at another temperature.
    hot["temperature"] = "2.5";
    EXPECT_EQ(replay_landscape_job(hot, job["result"], {})["recomputed"], replay_recomputed(true, false));
}

// A replay changed and sealed again: the member's kernel is part of the plan, a line's verdict
// is weighed against the program's lowest energy, and its report hash and accumulates, which
// only the member's run gives, are named as not recomputed.
TEST_F(LandscapeStoredReplay, EachChangeOfAResealedReplayFailsOrIsNamed) {
    const Json job = sealed_landscape_job("replay", program_request(example_program("chain")));
    // The kernel is compared and swapped below, so it has to be there as a string. A missing one
    // would make that case test something else.
    ASSERT_TRUE(job["result"]["member"]["kernel"].is_string());
    const std::string lines = job["result"]["lines"];
    ASSERT_NE(lines.substr(0, lines.find('\n')).find(" solved "), std::string::npos);  // line 0 reached the lowest
    // Rewrites one field of the first line, counted from 0, and leaves the other lines as they
    // are. The function is given the old text, so a case can build on it, such as adding 1 to a
    // number.
    const auto changed_field = [](const std::string& lines, std::size_t field, const std::function<std::string(std::string)>& to) {
        const std::size_t end = lines.find('\n');
        std::string line = lines.substr(0, end);
        std::size_t at = 0;
        for (std::size_t i = 0; i < field; ++i) at = line.find(' ', at) + 1;
        // The last field has no space after it, so the search gives npos. The smaller of the two
        // is then the line's length, and the field runs to the end of the line.
        const std::size_t stop = std::min(line.find(' ', at), line.size());
        return line.substr(0, at) + to(line.substr(at, stop - at)) + line.substr(stop) + lines.substr(end);
    };
    // The two expectations are separate because a document can be valid with parts that were not
    // recomputed, and invalid without a single problem in its form.
    struct Case {
        std::function<void(Json& result)> change;
        bool valid;
        Json recomputed;
    };
    // The zeroed report hash and the raised count in field 5 both leave the document valid:
    // neither is recomputed, and the record names them as such. The changed kernel fails on the
    // plan, and the changed verdict fails on the verdict alone, since the state and energy beside
    // it are still right.
    const std::vector<Case> cases = {
        {[](Json&) {}, true, replay_recomputed(true, true)},
        {[](Json& r) {
             // Takes whichever of the two kernels the member does not have, so the change is a
             // real one whatever the engine chose, and the name stays one that the form allows.
             const bool settle = r["member"]["kernel"] == kSettleKernel;
             r["member"]["kernel"] = settle ? kSampleKernel : kSettleKernel;
         },
         false, replay_recomputed(true, false)},
        {[&](Json& r) { r["lines"] = changed_field(r["lines"], 1, [](std::string) { return std::string(16, '0'); }); }, true,
         replay_recomputed(true, true)},
        {[&](Json& r) { r["lines"] = changed_field(r["lines"], 5, [](std::string n) { return std::to_string(std::stoull(n) + 1); }); },
         true, replay_recomputed(true, true)},
        {[&](Json& r) {
             // Both words are allowed in a line, so the form holds. What gives the change away is
             // the line's energy set against the lowest energy of the program.
             r["lines"] = changed_field(r["lines"], 4, [](std::string v) { return v == "solved" ? "missed" : "solved"; });
         },
         false, replay_recomputed(true, true, false)},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        Json resealed = job;
        Json& result = resealed["result"];
        cases[k].change(result);
        // The order is change, remove the receipt, sign. The new receipt then covers the changed
        // result and the signature raises no problem, which leaves the recomputation to find the
        // change.
        result.erase("receipt");
        result["receipt"] = sign_receipt(job_test::key(), resealed["request"], result);
        const JobReport report = classify_job_document(resealed);
        // This holds for the cases that fail too. A recomputation that comes out false is not
        // added to the problems: it shows in the record, and job_report_valid is what takes it
        // into account.
        EXPECT_TRUE(report.problems.empty()) << k << ": " << Json(report.problems).dump();
        ASSERT_TRUE(report.landscape) << k;
        EXPECT_EQ((*report.landscape)["recomputed"], cases[k].recomputed) << k;
        EXPECT_EQ(job_report_valid(report), cases[k].valid) << k;
    }
}

// The lines' form as written plainly here: one a seed, each of exactly seven fields split at
// single spaces, states of one length.
bool lines_of_form_here(const std::string& lines, std::uint64_t first, std::uint64_t count) {
    // A text without its final line feed is refused here. That also makes the splitting below
    // simple, since each search for a line feed is then sure to find one.
    if (lines.empty() || lines.back() != '\n') return false;
    std::vector<std::string> rows;
    for (std::size_t from = 0; from < lines.size();) {
        const std::size_t end = lines.find('\n', from);
        rows.push_back(lines.substr(from, end - from));
        from = end + 1;
    }
    if (rows.size() != count) return false;
    // True for a text that has at least one character and none from outside the set. The test for
    // emptiness is needed because an empty text has no wrong character either.
    const auto only = [](const std::string& s, const std::string& set) {
        return !s.empty() && s.find_first_not_of(set) == std::string::npos;
    };
    std::size_t cells = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::vector<std::string> f;
        // Splits at each single space, so two spaces in a row give an empty field between them and
        // a space at the end gives an empty last field. Either way the count is no longer seven.
        for (std::size_t from = 0;;) {
            const std::size_t space = rows[i].find(' ', from);
            f.push_back(rows[i].substr(from, space == std::string::npos ? std::string::npos : space - from));
            if (space == std::string::npos) break;
            from = space + 1;
        }
        // The seed is compared as text with the number written plainly. For seed 1 the spellings
        // 01 and +1 therefore fail, although both have the same value.
        if (f.size() != 7 || f[0] != std::to_string(first + i)) return false;
        if (f[1].size() != 16 || !only(f[1], "0123456789abcdef") || f[6].size() != 16 || !only(f[6], "0123456789abcdef"))
            return false;
        // A state has 1 to 4096 cells. From the second line on it must be as long as the one
        // before, which holds all lines to one length. The first line has nothing to be compared
        // with.
        if (f[2].size() > 4096 || !only(f[2], "+-0") || (i > 0 && f[2].size() != cells)) return false;
        cells = f[2].size();
        // Takes off one minus sign at most. A lone minus leaves an empty text and two of them
        // leave a minus, and both fail the test for digits. The size of the number is not limited,
        // so an energy past 64 bits is still of the form.
        const std::string energy = !f[3].empty() && f[3][0] == '-' ? f[3].substr(1) : f[3];
        if (!only(energy, "0123456789") || !only(f[5], "0123456789")) return false;
        if (f[4] != "solved" && f[4] != "missed" && f[4] != "failed" && f[4] != "unchecked") return false;
    }
    return true;
}

TEST_F(LandscapeStoredReplay, TheOnePassCheckGivesWhatTheFormCheckAndTheReplayGive) {
    // Asks for three seeds, which give three lines for the seeds 1 to 3. A change can then be made
    // to a line that follows another and is followed by one.
    const Json job = sealed_landscape_job("replay", program_request(example_program("chain"), 3));
    const std::string lines = job["result"]["lines"];
    std::vector<std::string> rows;
    for (std::size_t from = 0; from < lines.size(); from = lines.find('\n', from) + 1)
        rows.push_back(lines.substr(from, lines.find('\n', from) - from));
    ASSERT_EQ(rows.size(), 3u);
    // Gives the start and the end of a field counted from 0. The last field ends where the row
    // ends, as no space follows it.
    const auto field_at = [](const std::string& row, int k) {
        std::size_t from = 0;
        for (int i = 0; i < k; ++i) from = row.find(' ', from) + 1;
        return std::pair{from, row.find(' ', from) == std::string::npos ? row.size() : row.find(' ', from)};
    };
    const auto with_field = [&](const std::string& row, int k, const std::string& value) {
        const auto [from, to] = field_at(row, k);
        return row.substr(0, from) + value + row.substr(to);
    };
    const auto field = [&](const std::string& row, int k) {
        const auto [from, to] = field_at(row, k);
        return row.substr(from, to - from);
    };
    // Each change made to the first line and to the second (where the state's length is known).
    const std::vector<std::function<std::string(const std::string&)>> changes = {
        [](const std::string& r) { return r; },
        [&](const std::string& r) { return with_field(r, 0, "0" + field(r, 0)); },
        [&](const std::string& r) { return with_field(r, 0, "+" + field(r, 0)); },
        [&](const std::string& r) { return with_field(r, 1, field(r, 1).substr(1)); },
        [&](const std::string& r) { return with_field(r, 1, field(r, 1) + "a"); },
        [&](const std::string& r) { return with_field(r, 1, "A" + field(r, 1).substr(1)); },
        [&](const std::string& r) { return with_field(r, 2, field(r, 2) + "0"); },
        [&](const std::string& r) { return with_field(r, 2, field(r, 2).substr(1)); },
        [&](const std::string& r) { return with_field(r, 2, "x" + field(r, 2).substr(1)); },
        [&](const std::string& r) { return with_field(r, 2, " " + field(r, 2).substr(1)); },
        [&](const std::string& r) { return with_field(r, 3, "99999999999999999999"); },
        [&](const std::string& r) { return with_field(r, 3, "-" + field(r, 3)); },
        [&](const std::string& r) { return with_field(r, 3, field(r, 3) + "1"); },
        [&](const std::string& r) { return with_field(r, 3, ""); },
        [&](const std::string& r) { return with_field(r, 4, "great"); },
        [&](const std::string& r) { return with_field(r, 5, "-1"); },
        [&](const std::string& r) { return with_field(r, 6, std::string(16, '0')); },
        [&](const std::string& r) { return with_field(r, 6, field(r, 6).substr(1)); },
        [](const std::string& r) { return r + " "; },
        [](const std::string& r) { return r + "\r"; },
        [](const std::string& r) { return r + " x"; },
        [](const std::string& r) { return r.substr(0, r.rfind(' ')); },
        [](const std::string& r) { return r.substr(0, r.find(' ')) + "  " + r.substr(r.find(' ') + 1); },
        [](const std::string&) { return std::string(); },
    };
    // Count the rounds whose form holds, and among those the ones where the recomputation gives
    // false or null. They are checked after the loops.
    std::size_t holding = 0, recomputed_false = 0, recomputed_none = 0;
    // The place matters for a state that is one cell longer or shorter. In the second line it
    // differs from a length already known, while in the first line it becomes the length that the
    // second fails to match.
    for (std::size_t at : {std::size_t{0}, std::size_t{1}}) {
        for (std::size_t k = 0; k < changes.size(); ++k) {
            auto changed = rows;
            changed[at] = changes[k](rows[at]);
            std::string text;
            for (const auto& r : changed) text += r + "\n";
            for (const bool hot : {false, true}) {
                Json request = job["request"];
                // Another temperature gives another plan: every digest then differs.
                if (hot) request["temperature"] = "2.5";
                Json result = job["result"];
                result["lines"] = text;
                // The two-step way: the form check first, then the replay with the problems it
                // found. The check in one pass must give the same problems in the same order and
                // the same record.
                const auto problems = verify_landscape_result(request, result);
                const Json record = replay_landscape_job(request, result, problems);
                const auto check = check_landscape_job(request, result, {});
                EXPECT_EQ(check.problems, problems) << at << " " << k << " " << hot;
                EXPECT_EQ(check.record, record) << at << " " << k << " " << hot;
                // A third opinion on the form, written apart from the engine. It ties rule 11 to
                // the text itself, so the two ways above cannot pass by agreeing on the same
                // mistake. A carriage return at the end makes the digest 17 characters long here,
                // so the form refuses it even though the replay alone would read it.
                const bool form = lines_of_form_here(text, 1, 3);
                const bool rule11 = std::find(problems.begin(), problems.end(),
                                              "rule 11: the lines are not one a seed, each of its seven fields") !=
                                    problems.end();
                EXPECT_EQ(rule11, !form) << at << " " << k << " " << hot;
                // Only a document without problems is recomputed, so the others would add nothing
                // but nulls to the counts.
                if (problems.empty()) {
                    ++holding;
                    if (record["recomputed"].is_null()) ++recomputed_none;
                    else if (record["recomputed"] != replay_recomputed(true, true)) ++recomputed_false;
                }
                // Leading problems (the receipt's) are kept first and recompute nothing.
                const auto led = check_landscape_job(request, result, {"rule 1: x"});
                EXPECT_EQ(led.problems.front(), "rule 1: x");
                EXPECT_EQ(led.record["recomputed"], nullptr);
            }
        }
    }
    // Some changes keep the lines' form (another energy or digest, an energy past 64 bits), so the
    // recomputation is compared where it gives false and where it gives nothing.
    EXPECT_GT(holding, 4u);
    EXPECT_GT(recomputed_false, 2u);
    // The energy of twenty nines is of the form but does not fit in 64 bits, so its line cannot be
    // recomputed and the record gives null.
    EXPECT_GT(recomputed_none, 0u);
}

TEST_F(LandscapeStoredReplay, AnyMemberOfAnyKindNeverThrows) {
    // One value for each kind of JSON, with both a whole number and a fraction. The string +-0
    // reads as a state, so it gets further than x does where a state is expected.
    const Json kinds[] = {nullptr, 1.5, -3, "x", Json::array(), Json::object(), true, "+-0"};
    for (const char* op : {"run", "replay", "sweep", "compare"}) {
        const Json job = sealed_landscape_job(op, program_request(example_program("chain")));
        // The replay is run twice. With the problems found, it may stop early; with an empty list,
        // it goes on to the recomputation and meets the odd values there. The results are dropped,
        // since the test is about throwing and nothing else.
        const auto judge = [](const Json& request, const Json& result) {
            const auto problems = verify_landscape_result(request, result);
            replay_landscape_job(request, result, problems);
            replay_landscape_job(request, result, {});
        };
        for (const auto& kind : kinds) {
            for (const char* part : {"request", "result"}) {
                // The loop walks the original job while the change is made to a copy. Changing the
                // object being walked could leave the iterator invalid.
                for (auto it = job[part].begin(); it != job[part].end(); ++it) {
                    Json changed = job;
                    changed[part][it.key()] = kind;
                    EXPECT_NO_THROW(judge(changed["request"], changed["result"])) << op << " " << part << "." << it.key();
                }
            }
            const Json& member = job["result"]["member"];
            // Replacing the member as a whole is covered above. Here it stays an object with one
            // wrong part, so code that looks inside it is reached.
            for (auto it = member.begin(); it != member.end(); ++it) {
                Json changed = job["result"];
                changed["member"][it.key()] = kind;
                EXPECT_NO_THROW(judge(job["request"], changed)) << op << " member." << it.key();
            }
            // The last two replace whole documents, first both and then the result alone. With a
            // good request, the checks that read from the request go on and meet a result of the
            // wrong kind.
            EXPECT_NO_THROW(judge(kind, kind));
            EXPECT_NO_THROW(judge(job["request"], kind));
        }
    }
}

}  // namespace
}  // namespace vop::landscape
