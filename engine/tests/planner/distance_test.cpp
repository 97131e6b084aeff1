// Count distances against independent sums, and the shadow check of a provider job's plan and
// report.
#include "planner/distance.hpp"

#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "core/splitmix.hpp"
#include "planner/shadow.hpp"

namespace distance_tests {

using vop::planner::compare_counts;
using vop::planner::Json;
using u128 = unsigned __int128;

// Euclid's algorithm. With a zero first argument it returns the second: gcd128(0, 20) swaps once
// and gives 20. Equal count lists, whose difference is 0, therefore reduce to 0/1 without a
// division by zero.
u128 gcd128(u128 a, u128 b) {
    while (b != 0) {
        const u128 t = a % b;
        a = b;
        b = t;
    }
    return a;
}

TEST(CompareCounts, EdgeCases) {
    const Json same = Json::parse(R"({"00": 5, "11": 5})");
    auto record = compare_counts(same, same, 10);
    ASSERT_TRUE(record);
    // The denominator is twice the shots, 2 * 10 = 20. For the bound, each outcome has 5 + 5 = 10
    // shots over both lists, and an even split of 10 differs by 2.4609375 on average: half of 2 *
    // 2.4609375, over 10 shots, is 0.24609375.
    EXPECT_EQ(record->dump(),
              R"({"computed":true,"numerator":0,"denominator":20,"total_variation":0.0,"hellinger_fidelity":1.0,)"
              R"("sampling_tvd_bound":0.24609375})");
    auto apart = compare_counts(Json::parse(R"({"0": 10})"), Json::parse(R"({"1": 10})"), 10);
    ASSERT_TRUE(apart);
    // Lists with no outcome in common reach the maximum: |10 - 0| + |0 - 10| = 20 over 20, so the
    // variation is 1 and the fidelity 0.
    EXPECT_EQ((*apart)["numerator"], 20);
    EXPECT_EQ((*apart)["total_variation"], 1.0);
    EXPECT_EQ((*apart)["hellinger_fidelity"], 0.0);
    // Refused inputs: 11 counts for 10 shots, zero shots, and a list that is not an object.
    EXPECT_FALSE(compare_counts(Json::parse(R"({"0": 11})"), Json::parse(R"({"1": 10})"), 10));
    EXPECT_FALSE(compare_counts(same, same, 0));
    EXPECT_FALSE(compare_counts(Json::array(), same, 10));
    // An outcome in one list only counts 0 in the other.
    auto one_sided = compare_counts(Json::parse(R"({"00": 4, "01": 6})"), Json::parse(R"({"00": 10})"), 10);
    ASSERT_TRUE(one_sided);
    // |4 - 10| for "00" plus |6 - 0| for "01" makes 12.
    EXPECT_EQ((*one_sided)["numerator"], 12);
    EXPECT_EQ(vop::planner::sampling_split_difference(10), 2.4609375);
    // Expected gap between the two halves of n fair coin flips, for n from 0 to 6. An even n
    // repeats the value before it: for n = 3 it is (3 + 3 + 3 + 3) / 8 = 1.5, and for n = 4 it is
    // (4 + 8 + 0 + 8 + 4) / 16 = 1.5.
    const double small[] = {0, 1, 1, 1.5, 1.5, 1.875, 1.875};
    for (std::uint64_t n = 0; n < 7; ++n) EXPECT_EQ(vop::planner::sampling_split_difference(n), small[n]) << n;
}

// E|a - b| for a ~ Binomial(n, 1/2), b = n - a, summed exactly.
double direct_split_difference(unsigned n) {
    u128 sum = 0;
    std::uint64_t choose = 1;  // C(n, k)
    for (unsigned k = 0; k <= n; ++k) {
        // a - b is k - (n - k) = 2k - n, negative in the lower half, so it needs a signed type
        // before its size is taken.
        const std::int64_t gap = 2 * static_cast<std::int64_t>(k) - static_cast<std::int64_t>(n);
        sum += u128{choose} * static_cast<std::uint64_t>(gap < 0 ? -gap : gap);
        // Steps from C(n, k) to C(n, k + 1). Multiplying first keeps the division exact, since the
        // product is (k + 1) * C(n, k + 1). Dividing first would lose the remainder. At k = n the
        // factor is 0 and the loop ends.
        choose = choose * (n - k) / (k + 1);
    }
    // The sum stays an integer until this one division by the 2^n equally likely results. For n =
    // 3 it is 12 / 8 = 1.5.
    return static_cast<double>(sum) / std::ldexp(1.0, static_cast<int>(n));
}

TEST(CompareCounts, SamplingBoundAgainstADirectSum) {
    for (unsigned n = 0; n <= 40; ++n) {
        EXPECT_NEAR(vop::planner::sampling_split_difference(n), direct_split_difference(n), 1e-12) << n;
    }
    // Two lists of one outcome each, with n shots each way: the bound is half the sum over shots.
    for (unsigned n = 1; n <= 20; ++n) {
        const Json a{{"0", n}};
        const Json b{{"1", n}};
        auto record = compare_counts(a, b, n);
        ASSERT_TRUE(record);
        // Both outcomes have n shots over the two lists, hence the factor 2, and the 0.5 is the
        // half in total variation. For n = 1 this is 0.5 * 2 * 1 / 1 = 1.0, and for n = 2 it is
        // 0.5. The cap holds the bound within the range of a distance.
        const double expected = std::min(0.5 * 2 * direct_split_difference(n) / n, 1.0);
        EXPECT_NEAR((*record)["sampling_tvd_bound"].get<double>(), expected, 1e-12) << n;
    }
}

TEST(CompareCounts, AgainstExactFractions) {
    // A fixed starting state makes the 500 pairs the same on every run, so a failing pair number
    // can be reproduced.
    std::uint64_t state = 0x131;
    for (int pair = 0; pair < 500; ++pair) {
        const unsigned width = 1 + vop::splitmix64_next(state) % 5;
        const std::uint64_t shots = 1 + vop::splitmix64_next(state) % 5000;
        std::map<std::string, std::uint64_t> lists[2];
        Json json[2] = {Json::object(), Json::object()};
        for (int side = 0; side < 2; ++side) {
            std::uint64_t left = shots;
            while (left > 0) {
                std::string outcome;
                for (unsigned i = 0; i < width; ++i) outcome += (vop::splitmix64_next(state) & 1) ? '1' : '0';
                // Takes at least 1 and no more than what is left, so the loop ends with the counts
                // adding up to exactly the shots. The cap of shots / 3 + 1 spreads them over
                // several draws: with 5 shots a draw takes 1 or 2.
                const std::uint64_t take = std::min<std::uint64_t>(left, 1 + vop::splitmix64_next(state) % (shots / 3 + 1));
                // Short outcomes often repeat, so counts are added up in the map first and written
                // to the JSON once the side is complete.
                lists[side][outcome] += take;
                left -= take;
            }
            for (const auto& [outcome, count] : lists[side]) json[side][outcome] = count;
        }
        u128 difference = 0;
        double roots = 0;
        std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> joined;
        // An outcome missing from one list keeps the 0 its pair was created with, which gives the
        // union of both lists.
        for (const auto& [o, c] : lists[0]) joined[o].first = c;
        for (const auto& [o, c] : lists[1]) joined[o].second = c;
        for (const auto& [o, ab] : joined) {
            // The counts are unsigned, so the smaller is taken from the larger; a plain difference
            // could wrap around.
            difference += ab.first > ab.second ? ab.first - ab.second : ab.second - ab.first;
            roots += std::sqrt(static_cast<double>(ab.first) * static_cast<double>(ab.second));
        }
        const u128 denominator = u128{shots} * 2;
        auto record = compare_counts(json[0], json[1], shots);
        ASSERT_TRUE(record) << pair;
        const u128 got_numerator = (*record)["numerator"].get<std::uint64_t>();
        const u128 got_denominator = (*record)["denominator"].get<std::uint64_t>();
        const u128 g = gcd128(difference, denominator);
        const u128 h = gcd128(got_numerator, got_denominator);
        // Both fractions are brought to lowest terms before comparing, so the record may hold its
        // numerator and denominator reduced or not.
        ASSERT_TRUE(difference / g == got_numerator / h && denominator / g == got_denominator / h) << pair;
        // Exact equality is meant here. The quotient of two exactly held integers is rounded once,
        // and reducing the fraction does not change the result.
        EXPECT_EQ((*record)["total_variation"].get<double>(),
                  static_cast<double>(difference) / static_cast<double>(denominator));
        // The fidelity is the squared sum of the square roots of the count products, over the
        // squared shots. The roots are rounded and may be added in another order, hence the
        // tolerance.
        EXPECT_NEAR((*record)["hellinger_fidelity"].get<double>(),
                    roots * roots / (static_cast<double>(shots) * static_cast<double>(shots)), 1e-12);
    }
}

// A provider job's planner document with a routed shadow plan, and a result whose report agrees.
struct ProviderJob {
    Json request;
    Json planner;
    Json result;
};

// Builds a job in which plan and report agree throughout, so a test can change one value and know
// that it caused the refusal. The distance comes from compare_counts, not from figures written by
// hand.
ProviderJob provider_job() {
    ProviderJob job;
    job.request = Json{{"qasm", "OPENQASM 3.0; qubit q;"}, {"shots", 10}, {"seed", 7}};
    const Json price = Json::parse(R"({"money": {"free": true}, "time": {"seconds": 0.5, "basis": "nominal"},
        "memory_bytes": 64, "work": 10, "energy": {"joules": null, "why": "w", "unwatched": "u"}, "leaves_out": []})");
    // The shadow runs the same program with another seed: the job's 7 plus 2^32 = 4294967296 gives
    // 4294967303.
    const Json shadow_run{{"qasm", "OPENQASM 3.0; qubit q;"}, {"shots", 10}, {"seed", 4294967303ULL}, {"method", "statevector"}};
    // The budget of 70.0 is the 100-second deadline that holds() passes by default less the 30.0
    // seconds of the provider route. Changing one of these three numbers means changing another
    // with it.
    job.planner = Json{{"choice", "provider:lab"},
                       {"routes", Json::array({Json{{"route", "method:statevector"}, {"class", "exact"}},
                                               Json{{"route", "provider:lab"}, {"price", {{"time", {{"seconds", 30.0}}}}}}})},
                       {"shadow",
                        {{"route", "method:statevector"},
                         {"class", "exact"},
                         {"request", shadow_run},
                         {"budget_seconds", 70.0},
                         {"price", price}}}};
    const Json provider_counts{{"0", 6}, {"1", 4}};
    const Json shadow_counts{{"0", 5}, {"1", 5}};
    job.result = Json{{"method", "provider"}, {"shots", 10}, {"counts", provider_counts}, {"omitted_shots", 0}};
    job.result["shadow"] = {{"ran", true},
                            {"route", "method:statevector"},
                            {"request", shadow_run},
                            {"shots", 10},
                            {"counts", shadow_counts},
                            {"omitted_shots", 0},
                            {"distinct_outcomes", 2},
                            {"accuracy", {{"class", "exact"}}},
                            {"distance", *compare_counts(provider_counts, shadow_counts, 10)}};
    return job;
}

// The defaults fit the budget in provider_job(). With sets_deadline false, the tests pass 0 as the
// deadline.
bool holds(const ProviderJob& job, bool sets_deadline = true, double deadline = 100) {
    return vop::planner::shadow_holds(job.request, sets_deadline, deadline, job.planner, job.result);
}

TEST(ShadowHolds, RoutedPlanAndReport) {
    EXPECT_TRUE(holds(provider_job()));
    // Each row changes one value: in_planner picks the document, and the pointer names the place
    // in it. The numerator row puts 4 where the counts give |6 - 5| + |4 - 5| = 2.
    const struct {
        const char* label;
        bool in_planner;
        const char* pointer;
        Json value;
    } breaks[] = {
        {"budget not the deadline's", true, "/shadow/budget_seconds", 69.5},
        {"seed of the job itself", true, "/shadow/request/seed", 7},
        {"method not the route's", true, "/shadow/request/method", "mps"},
        {"class not listed", true, "/shadow/class", "estimate"},
        {"slower than the budget", true, "/shadow/price/time/seconds", 71.0},
        {"report's class", false, "/shadow/accuracy/class", "heuristic"},
        {"a count of zero", false, "/shadow/counts/1", 0},
        {"distance figures", false, "/shadow/distance/numerator", 4},
        {"route", false, "/shadow/route", "method:mps"},
        {"shots", false, "/shadow/shots", 11},
        {"distinct outcomes", false, "/shadow/distinct_outcomes", 3},
        {"not computed with nothing omitted", false, "/shadow/distance", Json{{"computed", false}, {"why", "x"}}},
    };
    for (const auto& b : breaks) {
        // Starts from a fresh job for each row, so one broken value cannot hide or cause the
        // refusal of the next.
        ProviderJob job = provider_job();
        (b.in_planner ? job.planner : job.result)[Json::json_pointer(b.pointer)] = b.value;
        EXPECT_FALSE(holds(job)) << b.label;
    }
    ProviderJob omitted = provider_job();
    // Shots now count as omitted while the distance is still given as computed, which contradicts
    // itself. Replacing the distance with an uncomputed one and a reason makes the report hold
    // again.
    omitted.result["omitted_shots"] = 3;
    EXPECT_FALSE(holds(omitted));  // a distance computed although shots are missing
    omitted.result["shadow"]["distance"] = {{"computed", false}, {"why", "the counts give no distance"}};
    EXPECT_TRUE(holds(omitted));

    ProviderJob no_deadline = provider_job();
    // Without a deadline the budget has to be exactly 300 seconds, with the provider's 30 not
    // taken off. Half a second less is refused.
    no_deadline.planner["shadow"]["budget_seconds"] = 299.5;
    EXPECT_FALSE(holds(no_deadline, false, 0));
    no_deadline.planner["shadow"]["budget_seconds"] = 300;
    EXPECT_TRUE(holds(no_deadline, false, 0));

    ProviderJob failed = provider_job();
    // A planned shadow may fail to run and still be reported properly, but then with the code
    // "failed". "memory" belongs to a plan that found no route, as in the next test.
    failed.result["shadow"] = {{"ran", false}, {"code", "failed"}, {"why", "the run failed"}};
    EXPECT_TRUE(holds(failed));
    failed.result["shadow"]["code"] = "memory";
    EXPECT_FALSE(holds(failed));
}

TEST(ShadowHolds, PlanWithoutARoute) {
    ProviderJob job = provider_job();
    // The plan says why it has no route, and the report must repeat its code. "failed" is refused
    // here because there was no run that could fail.
    job.planner["shadow"] = {{"route", nullptr}, {"code", "memory"}, {"why", "no room"}, {"tried", Json::array()}};
    job.result["shadow"] = {{"ran", false}, {"code", "memory"}, {"why", "no room"}};
    EXPECT_TRUE(holds(job));
    job.result["shadow"]["code"] = "failed";
    EXPECT_FALSE(holds(job));
    job.result["shadow"] = provider_job().result["shadow"];
    EXPECT_FALSE(holds(job));  // ran, though no method was planned
}

TEST(ShadowHolds, Helpers) {
    // Route "a" is listed twice and the second entry has no price; the answer 2.0 comes from the
    // entry that has one. An unknown route gives no value instead of zero.
    const Json routes = Json::array({Json{{"route", "a"}, {"price", {{"time", {{"seconds", 2}}}}}}, Json{{"route", "a"}}});
    EXPECT_EQ(vop::planner::route_seconds(routes, "a"), 2.0);
    EXPECT_EQ(vop::planner::route_seconds(routes, "b"), std::nullopt);
    EXPECT_EQ(vop::planner::shadow_seed(Json{{"seed", 7}}), 4294967303ULL);
    // A request without a seed is treated like seed 1: 4294967296 + 1.
    EXPECT_EQ(vop::planner::shadow_seed(Json::object()), 4294967297ULL);
    // The order of the names does not matter, but a listed name that is missing does.
    EXPECT_TRUE(vop::planner::has_exactly_members(Json{{"a", 1}, {"b", 2}}, {"b", "a"}));
    EXPECT_FALSE(vop::planner::has_exactly_members(Json{{"a", 1}}, {"a", "b"}));
    const Json report{{"counts", {{"01", 1}, {"10", 2}}}, {"distinct_outcomes", 2}};
    // Outcomes must have the same width as those of the other list, two bits here; the three-bit
    // "000" on the next line is refused. A null in its place means there is no list to compare
    // with.
    EXPECT_TRUE(vop::planner::counts_form_holds(report, 0, Json{{"00", 3}}));
    EXPECT_FALSE(vop::planner::counts_form_holds(report, 0, Json{{"000", 3}}));
    // An outcome is made of 0 and 1, so "0a" is refused even though its count and number of
    // outcomes are in order.
    EXPECT_FALSE(vop::planner::counts_form_holds(Json{{"counts", {{"0a", 1}}}, {"distinct_outcomes", 1}}, 0, nullptr));
    // With 2 shots omitted, the outcomes seen may outnumber those listed, so 9 beside a single
    // entry holds. With nothing omitted, the wrong number in the "distinct outcomes" row above is
    // refused.
    EXPECT_TRUE(vop::planner::counts_form_holds(Json{{"counts", {{"01", 1}}}, {"distinct_outcomes", 9}}, 2, nullptr));
}

}  // namespace distance_tests
