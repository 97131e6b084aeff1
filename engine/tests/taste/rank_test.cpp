/*
 * Runs the ranking and the next-pair search of the taste engine on small OpenQASM programs and
 * checks the JSON they return. The ranking tests place a few fixed programs at both ends of the
 * dial, then look at costs, read failures and the narrowing figures. The pair tests compare
 * next_pair with least_certain_of_all, which scores every pair of candidates by brute force.
 * Random programs and choices come from a fixed seed, so a failing trial comes back on the next
 * run.
 */
#include "taste/rank.hpp"

#include <algorithm>
#include <cmath>

#include "core/bits.hpp"
#include "taste/candidates.hpp"
#include "taste/converge/cohort.hpp"
#include "taste/converge/design_distance.hpp"
#include "taste/features.hpp"
#include "taste/model.hpp"
#include "taste_support.hpp"

namespace vop::taste {
namespace {

using support::qasm_text;

const std::string chain = qasm_text(4, "h q[0];\ncx q[0], q[1];\ncx q[1], q[2];\ncx q[2], q[3];\n");
const std::string odd = qasm_text(4, "t q[2];\ncx q[3], q[1];\ns q[0];\n");
const std::string other = qasm_text(4, "x q[1];\ny q[2];\n");

// Keeps the order of the ranked array, so comparing the result with a list of names checks the
// ranking itself and not just which names are in it.
std::vector<std::string> names_of(const Json& answer) {
    std::vector<std::string> out;
    for (const auto& r : answer["ranked"]) out.push_back(r["name"]);
    return out;
}

TEST(TasteRank, TheDialMovesBetweenTypicalAndNovel) {
    const std::vector<Candidate> cands{{"odd", odd, std::nullopt}, {"chain", chain, std::nullopt}};
    auto novel = rank_candidates({}, cands, {}, 1.0);
    ASSERT_TRUE(novel) << novel.error();
    EXPECT_EQ(names_of(*novel), (std::vector<std::string>{"odd", "chain"}));
    EXPECT_EQ((*novel)["ranked"][1]["novelty"], 0.0);
    EXPECT_EQ((*novel)["ranked"][1]["typicality"], 1.0);
    auto typical = rank_candidates({}, cands, {}, -1.0);
    ASSERT_TRUE(typical);
    EXPECT_EQ(names_of(*typical), (std::vector<std::string>{"chain", "odd"}));
    EXPECT_EQ((*typical)["dial"], -1.0);
    // A dial outside the range is pulled to its nearest end rather than refused: -7.5 is reported
    // as -1.0.
    auto clamped = rank_candidates({}, cands, {}, -7.5);
    ASSERT_TRUE(clamped);
    EXPECT_EQ((*clamped)["dial"], -1.0);
}

TEST(TasteRank, OneCandidateAndReadFailures) {
    auto one = rank_candidates({}, {{"only", chain, 2.0}}, {}, 0.0);
    ASSERT_TRUE(one);
    EXPECT_EQ((*one)["ranked"].size(), 1u);
    EXPECT_EQ((*one)["ranked"][0]["final"], 0.0);
    EXPECT_EQ((*one)["ranked"][0]["cost"], 2.0);
    EXPECT_TRUE((*one)["disagree"].empty());
    EXPECT_TRUE((*one)["narrowing"].is_null());
    // Both c and d are unreadable, and the error names c, the first of them in candidate order.
    // The rfind with position 0 is a prefix test, so the parser's own wording after the colon
    // stays free.
    auto third = rank_candidates({}, {{"a", chain, {}}, {"b", odd, {}}, {"c", "broken", {}}, {"d", "also broken", {}}}, {}, 0.0);
    ASSERT_FALSE(third);
    EXPECT_EQ(third.error().rfind("c does not read: ", 0), 0u);
}

TEST(TasteRank, NarrowingAgainstTheCheapestFirst) {
    const std::vector<Candidate> cands{{"a", chain, 4.0}, {"b", odd, 1.0}, {"c", other, 2.0}, {"d", chain, 3.0}};
    auto answer = rank_candidates({}, cands, {}, -1.0);
    ASSERT_TRUE(answer);
    const Json& n = (*answer)["narrowing"];
    // Costs are a 4, b 1, c 2 and d 3, so the cheapest first order is b, c, d, a, and the figures
    // compare the first three places of the two orders.
    EXPECT_EQ(n["first"], 3);
    EXPECT_EQ(n["by"], "cost");
    // Typical first: the two chains and one other; by cost b, c, d.
    EXPECT_TRUE(n["ranked"].is_number());
    EXPECT_TRUE(n["baseline"].is_number());
    // The ranking has to beat the baseline by more than 0.05 to count as narrowing: against a
    // baseline of 0.50 it must come out below 0.45.
    EXPECT_EQ(n["narrows"], n["ranked"].get<double>() < n["baseline"].get<double>() - 0.05);
    EXPECT_EQ((*answer)["disagree"].back()["part"], "cost");
    EXPECT_EQ((*answer)["disagree"].back()["first"], "b");
}

TEST(TasteNextPair, NoProvenPairAndTheStateTask) {
    // Six programs that differ from one another and that no check proves equal.
    std::vector<Candidate> cands;
    const char* gates[] = {"x", "y", "z", "h", "s", "t"};
    // The text grows by i trailing spaces, none for x and five for t, so the sources differ in
    // length as well as in their gate.
    for (int i = 0; i < 6; ++i) cands.push_back({std::string(gates[i]), qasm_text(1, std::string(gates[i]) + " q[0];\n" + std::string(i, ' ')), {}});
    auto none = next_pair({}, cands, {}, "equivalent");
    ASSERT_TRUE(none) << none.error();
    EXPECT_EQ((*none)["why"], "the engine proves none of the least certain pairs equal");
    // As operators these differ, since z is not the identity and two h gates are. From the zero
    // state both leave that state unchanged, so a comparison of prepared states can pair them.
    auto prepares = next_pair({}, {{"a", qasm_text(1, "z q[0];\n"), {}}, {"b", qasm_text(1, "h q[0];\nh q[0];\n"), {}}}, {}, "prepares");
    ASSERT_TRUE(prepares) << prepares.error();
    EXPECT_EQ((*prepares)["a"], "a");
    EXPECT_EQ((*prepares)["how"], "state");
}

// Identities built of self-inverse gates, so every pair is proven the same and the answer is
// the least certain pair: checked against every pair ranked in full.
struct OraclePair {
    double margin;
    double distance;
    std::size_t first;
    std::size_t second;
};

// Scores all pairs i < j and returns the indices of the one next_pair should pick: smallest
// absolute margin, then largest design distance, then lowest indices.
std::pair<std::size_t, std::size_t> least_certain_of_all(const std::vector<Choice>& choices, const std::vector<Candidate>& cands) {
    auto programs = read_candidate_programs(cands, {});
    EXPECT_TRUE(programs);
    const TasteWeights w = fit_choices(choices, std::nullopt);
    std::vector<OraclePair> pairs;
    for (std::size_t i = 0; i < cands.size(); ++i) {
        for (std::size_t j = i + 1; j < cands.size(); ++j) {
            const FeatureVector vi = program_feature_vector(cands[i].qasm, (*programs)[i]);
            const FeatureVector vj = program_feature_vector(cands[j].qasm, (*programs)[j]);
            FeatureVector d{};
            bool differs = false;
            for (std::size_t f = 0; f < feature_count; ++f) {
                d[f] = vi[f] - vj[f];
                // Written as a negated less-than so that a NaN difference also counts as a
                // difference. Pairs whose features all agree are left out below, as happens when
                // two candidates drew the same body.
                differs = differs || !(std::fabs(d[f]) < 1e-12);
            }
            if (differs) pairs.push_back({dot_weights(w.raw, d), design_distance((*programs)[i].ops, (*programs)[j].ops), i, j});
        }
    }
    std::sort(pairs.begin(), pairs.end(), [](const OraclePair& a, const OraclePair& b) {
        // std::sort needs a strict weak order, which plain < on doubles loses once a NaN is among
        // them, so keys are compared instead. The sort is not stable either, so the indices settle
        // what is still tied.
        const auto ma = total_order_key(std::fabs(a.margin)), mb = total_order_key(std::fabs(b.margin));
        if (ma != mb) return ma < mb;
        const auto da = total_order_key(a.distance), db = total_order_key(b.distance);
        if (da != db) return da > db;
        return std::pair(a.first, a.second) < std::pair(b.first, b.second);
    });
    EXPECT_FALSE(pairs.empty());
    return pairs.empty() ? std::pair<std::size_t, std::size_t>{0, 0} : std::pair(pairs[0].first, pairs[0].second);
}

TEST(TasteNextPair, TheLeastCertainPairOfAll) {
    // Each entry cancels to the identity, s followed by sdg included, so a body joined from any of
    // them is the identity too.
    const char* twice[] = {"h q[0];\nh q[0];\n", "x q[1];\nx q[1];\n", "cx q[0], q[1];\ncx q[0], q[1];\n",
                           "z q[0];\nz q[0];\n", "s q[1];\nsdg q[1];\n", "cz q[0], q[1];\ncz q[0], q[1];\n"};
    support::Rng rng{35};
    for (int trial = 0; trial < 6; ++trial) {
        std::vector<Candidate> cands;
        for (int c = 0; c < 30; ++c) {
            std::string body;
            for (std::size_t k = 1 + rng.below(4); k-- > 0;) body += twice[rng.below(6)];
            cands.push_back({"c" + std::to_string(c), qasm_text(2, body), {}});
        }
        std::vector<Choice> choices;
        // Trial 0 fits the weights with no choices at all, and trial 5 with five. Both sides of a
        // choice are drawn independently and may be the same candidate.
        for (std::size_t k = 0; k < static_cast<std::size_t>(trial); ++k) {
            Choice choice;
            for (Side* side : {&choice.chosen, &choice.other}) {
                side->source = cands[rng.below(cands.size())].qasm;
                side->features = program_features(side->source, support::read_program(side->source));
            }
            choice.task = "equivalent";
            choices.push_back(std::move(choice));
        }
        const auto [first, second] = least_certain_of_all(choices, cands);
        auto answer = next_pair(choices, cands, {}, "equivalent");
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ((*answer)["a"], cands[first].name) << trial << " " << answer->dump();
        EXPECT_EQ((*answer)["b"], cands[second].name) << trial;
    }
}

TEST(TasteNextPair, StopsWhenAskedAndBoundsItsCandidates) {
    const std::vector<Candidate> two{{"a", chain, {}}, {"b", odd, {}}};
    auto stopped = next_pair({}, two, {}, "equivalent", [] { return true; });
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error(), stopped_message);
    // One candidate over the limit, all with the same readable program, so only their number can
    // be the reason for the refusal.
    const std::vector<Candidate> many(next_pair_candidates + 1, Candidate{"a", chain, {}});
    auto refused = next_pair({}, many, {}, "equivalent");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "next: at most 12000 candidates, and 12001 were given");
}

}  // namespace
}  // namespace vop::taste
