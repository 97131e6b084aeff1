// Sweeps and comparisons: rows per temperature with their modes, kernels and defaults, and
// comparisons beside the classical baselines at the sampling setting's budget.
#include <gtest/gtest.h>

#include <cmath>

#include "landscape/job/runner.hpp"
#include "landscape_support.hpp"

namespace vop::landscape {
namespace {

using Json = nlohmann::ordered_json;

// Runs whole sweep and compare jobs on small programs and checks the JSON documents that come
// back. The first two tests go through one helper, which hands the request to the runner on a CPU
// reference member; a refused request is recorded as a failure and yields a null document. The
// last test builds its own handle instead, because it has to mark the member as demoted before the
// job starts.
Json answer_of(const std::string& op, Json request) {
    auto handle = MemberHandle::cpu_reference();
    auto answer = run_landscape_job(handle, op, request);
    EXPECT_TRUE(answer.ok()) << (answer.ok() ? "" : answer.error().message);
    return answer.ok() ? std::move(answer).value() : Json();
}

// A ring of four cells with an odd number of opposing bonds, so no ±1 state satisfies all four.
// The best leaves one broken: bonds give -3 + 1 = -2, and the field on cell 0 takes off 1 more,
// hence the -3 expected below.
const std::string kSolve = "vars 4\nagree 0 1\nagree 1 2\noppose 2 3\nagree 3 0\nfield 0 1\nsolve restarts=3 steps=10\n";

TEST(LandscapeSweeps, RowsPerTemperature) {
    // The square root is computed rather than typed as a rounded literal, so the match with the
    // default temperature does not depend on a tolerance.
    const auto doc = answer_of("sweep", {{"program", kSolve}, {"temperatures", {0, 1.5, std::sqrt(2.0)}}, {"seeds", 4}});
    // The JSON type is ordered, so the collected keys pin their order in the document as well as
    // their names.
    std::vector<std::string> keys;
    for (auto it = doc.begin(); it != doc.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"protocol", "label", "member", "lowest", "default_temperature", "rows"}));
    const auto& rows = doc["rows"];
    // Asserted, not merely expected: indexing a const JSON array past its end is unchecked.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["mode"], "quench");
    EXPECT_EQ(rows[0]["kernel"], "vop.rodavar.landscape/sample");
    EXPECT_EQ(rows[0]["is_default"], false);
    EXPECT_EQ(rows[1]["mode"], "sample");
    EXPECT_EQ(rows[2]["is_default"], true);  // 4 pairs over 4 cells: the square root of 2
    EXPECT_EQ(rows[1]["runs"], 4);
    EXPECT_TRUE(rows[1]["passed_checks"].is_null());
    EXPECT_EQ(doc["lowest"], -3.0);  // a frustrated ring: one bond stays broken
    EXPECT_TRUE(rows[1]["priced_per_run"].get<std::string>().starts_with("about "));
    // Quench and sample rows report the same kernel, so three rows add up to one entry here.
    EXPECT_EQ(doc["member"]["kernels"].size(), 1u);

    // With minimize, temperature 0 gives a settle row instead of a quench. It counts one run
    // although three seeds were asked for, and the sample row at 2 brings in the second kernel.
    const auto settle = answer_of("sweep", {{"program", "#! check matches ++\nvars 2\nagree 0 1\nfield 0 1\nminimize\n"},
                                            {"temperatures", {0, 2}}, {"seeds", 3}});
    EXPECT_EQ(settle["rows"][0]["mode"], "settle");
    EXPECT_EQ(settle["rows"][0]["runs"], 1);
    EXPECT_EQ(settle["rows"][0]["kernel"], "vop.rodavar.landscape/settle");
    EXPECT_EQ(settle["rows"][0]["passed_checks"], 1);
    EXPECT_EQ(settle["rows"][0]["reached_lowest"], 1);
    EXPECT_EQ(settle["member"]["kernels"].size(), 2u);

    // At 17 cells the sweep gives no lowest energy, so there is nothing to count runs against and
    // reached_lowest is null too.
    const auto big = answer_of("sweep", {{"program", "vars 17\nagree 0 1\nsolve steps=3\n"}, {"temperatures", {1}}, {"seeds", 1}});
    EXPECT_TRUE(big["lowest"].is_null());
    EXPECT_TRUE(big["rows"][0]["reached_lowest"].is_null());
}

TEST(LandscapeSweeps, Comparisons) {
    const auto doc = answer_of("compare", {{"program", kSolve}, {"temperature", 1.5}, {"seeds", 3}});
    std::vector<std::string> keys;
    for (auto it = doc.begin(); it != doc.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"protocol", "label", "member", "target", "target_is_exact", "arrangements", "rows"}));
    const auto& rows = doc["rows"];
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0]["solver"], "emulator, sampling, starting at 1.5");
    EXPECT_EQ(rows[1]["solver"], "emulator, deterministic");
    EXPECT_EQ(rows[2]["solver"], "simulated annealing");
    EXPECT_EQ(rows[3]["solver"], "tabu search");
    EXPECT_EQ(rows[4]["solver"], "greedy descent");
    EXPECT_EQ(rows[0]["parity"], "reference");
    EXPECT_TRUE(rows[2]["parity"].is_null());
    EXPECT_EQ(doc["target"], -3);
    EXPECT_EQ(doc["target_is_exact"], true);
    // Three values per cell over four cells: 3^4 = 81.
    EXPECT_EQ(doc["arrangements"], 81);
    // every seed's sampling spends the same: 3 restarts × 10 steps × (K + cells)
    const std::uint64_t per_run = 3 * 10 * (8 + 4);
    // K is 8 because the ring's 4 pairs count from both ends, so a run costs 30 × 12 = 360. The
    // classical rows must spend at least that much.
    EXPECT_EQ(rows[0]["operations_per_run"], per_run);
    for (int k = 2; k < 5; ++k) EXPECT_GE(rows[k]["operations_per_run"].get<std::uint64_t>(), per_run) << k;
    EXPECT_EQ(answer_of("compare", {{"program", kSolve}, {"temperature", 2}, {"seeds", 1}})["rows"][0]["solver"],
              "emulator, sampling, starting at 2");
    // Without an exact reference the target is still a number, -1 for the single agreeing pair,
    // but it is flagged inexact.
    const auto inexact = answer_of("compare", {{"program", "vars 17\nagree 0 1\nsolve steps=3\n"}, {"seeds", 1}});
    EXPECT_EQ(inexact["target_is_exact"], false);
    EXPECT_TRUE(inexact["arrangements"].is_null());
    EXPECT_EQ(inexact["target"], -1);
}

TEST(LandscapeSweeps, DemotedMemberRowsAreUncertified) {
    // Declared before the handle that is made with it, so it is destroyed after it.
    DemotionStore store(std::nullopt, [](const std::string&) {});
    // Both grades are bit exact, so the uncertified rows must come from the demotion text set
    // next.
    auto handle = MemberHandle::wrap(std::make_unique<testing::TestMember>(), store, KernelGrade::bit_exact,
                                     KernelGrade::bit_exact);
    *handle.demotion.borrow() = std::string("earlier");
    auto answer = run_landscape_job(handle, "compare", Json{{"program", kSolve}, {"seeds", 1}});
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ((*answer)["rows"][0]["parity"], "uncertified");
    EXPECT_EQ((*answer)["rows"][1]["parity"], "uncertified");
}

}  // namespace
}  // namespace vop::landscape
