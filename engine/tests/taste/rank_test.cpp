#include "taste/rank.hpp"

#include "taste/candidates.hpp"
#include "taste_support.hpp"

namespace vop::taste {
namespace {

using support::qasm_text;

const std::string chain = qasm_text(4, "h q[0];\ncx q[0], q[1];\ncx q[1], q[2];\ncx q[2], q[3];\n");
const std::string odd = qasm_text(4, "t q[2];\ncx q[3], q[1];\ns q[0];\n");
const std::string other = qasm_text(4, "x q[1];\ny q[2];\n");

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
    auto third = rank_candidates({}, {{"a", chain, {}}, {"b", odd, {}}, {"c", "broken", {}}, {"d", "also broken", {}}}, {}, 0.0);
    ASSERT_FALSE(third);
    EXPECT_EQ(third.error().rfind("c does not read: ", 0), 0u);
}

TEST(TasteRank, NarrowingAgainstTheCheapestFirst) {
    const std::vector<Candidate> cands{{"a", chain, 4.0}, {"b", odd, 1.0}, {"c", other, 2.0}, {"d", chain, 3.0}};
    auto answer = rank_candidates({}, cands, {}, -1.0);
    ASSERT_TRUE(answer);
    const Json& n = (*answer)["narrowing"];
    EXPECT_EQ(n["first"], 3);
    EXPECT_EQ(n["by"], "cost");
    // Typical first: the two chains and one other; by cost b, c, d.
    EXPECT_TRUE(n["ranked"].is_number());
    EXPECT_TRUE(n["baseline"].is_number());
    EXPECT_EQ(n["narrows"], n["ranked"].get<double>() < n["baseline"].get<double>() - 0.05);
    EXPECT_EQ((*answer)["disagree"].back()["part"], "cost");
    EXPECT_EQ((*answer)["disagree"].back()["first"], "b");
}

TEST(TasteNextPair, NoProvenPairAndTheStateTask) {
    // Six programs that differ from one another and that no check proves equal.
    std::vector<Candidate> cands;
    const char* gates[] = {"x", "y", "z", "h", "s", "t"};
    for (int i = 0; i < 6; ++i) cands.push_back({std::string(gates[i]), qasm_text(1, std::string(gates[i]) + " q[0];\n" + std::string(i, ' ')), {}});
    auto none = next_pair({}, cands, {}, "equivalent");
    ASSERT_TRUE(none) << none.error();
    EXPECT_EQ((*none)["why"], "the engine proves none of the least certain pairs equal");
    auto prepares = next_pair({}, {{"a", qasm_text(1, "z q[0];\n"), {}}, {"b", qasm_text(1, "h q[0];\nh q[0];\n"), {}}}, {}, "prepares");
    ASSERT_TRUE(prepares) << prepares.error();
    EXPECT_EQ((*prepares)["a"], "a");
    EXPECT_EQ((*prepares)["how"], "state");
}

}  // namespace
}  // namespace vop::taste
