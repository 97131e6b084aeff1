/*
 * Scores answers to the built-in probes. score_probe looks a probe up by id, checks the answer
 * against it and divides the reference's cost by the answer's; an unknown id is an error, while an
 * answer that fails is a normal result with score 0.
 */
#include "study/probes.hpp"

#include <gtest/gtest.h>

namespace vop::study {
namespace {

const std::string tidy_head = "OPENQASM 3.0;\nqubit[2] q;\n";

// Feeding each probe its own reference must give exactly 1, which also shows that the reference
// passes the probe's own checks. The order of the ids is pinned too.
TEST(StudyProbes, EachReferenceScoresOne) {
    const auto probes = study_probes();
    ASSERT_EQ(probes.size(), 4u);
    const char* ids[] = {"ghz4", "bell_cz", "swap", "tidy"};
    for (std::size_t i = 0; i < probes.size(); ++i) {
        EXPECT_EQ(probes[i].id, ids[i]);
        EXPECT_EQ(probes[i].specification["name"], std::string("probe ") + ids[i]);
        auto scored = score_probe(probes[i].id, probes[i].specification["reference"].get<std::string>());
        ASSERT_TRUE(scored) << scored.error();
        EXPECT_EQ((*scored)["score"], 1.0) << scored->dump();
        EXPECT_EQ((*scored)["verified"], true);
        EXPECT_TRUE((*scored)["failure"].is_null());
    }
    EXPECT_FALSE(probes[3].specification.contains("gates"));
}

// A score can exceed 1 when the answer beats the reference, and it is rounded to three decimals.
// In the last case the two rz add up to 0.75 and s, s, z cancel, so all three bodies are the same
// program at 3, 5 and 9 gates.
TEST(StudyProbes, ScoresAreTheReferenceCostOverTheAnswers) {
    const struct {
        std::string body;
        double score;
    } cases[] = {
        {"h q[0];\ncx q[0], q[1];\nrz(0.75) q[0];\n", 2.0},                                           // 6 / 3
        {"h q[0];\nx q[1];\nx q[1];\ncx q[0], q[1];\nrz(0.75) q[0];\n", 1.2},                          // 6 / 5
        {"h q[0];\nx q[1];\nx q[1];\ncx q[0], q[1];\nrz(0.25) q[0];\nrz(0.5) q[0];\ns q[0];\ns q[0];\nz q[0];\n",
         0.667},                                                                                     // 6 / 9
    };
    for (const auto& c : cases) {
        auto scored = score_probe("tidy", tidy_head + c.body);
        ASSERT_TRUE(scored) << scored.error();
        EXPECT_EQ((*scored)["score"], c.score) << scored->dump();
        EXPECT_EQ((*scored)["reference_cost"], 6.0);
    }
}

TEST(StudyProbes, FailuresAndAnswersThatDoNotCount) {
    EXPECT_EQ(score_probe("GHZ4", "").error(), "GHZ4: no such probe");
    auto unread = score_probe("swap", "not a program");
    ASSERT_TRUE(unread);
    EXPECT_EQ((*unread)["score"], 0.0);
    EXPECT_EQ((*unread)["verified"], false);
    EXPECT_TRUE((*unread)["cost"].is_null());
    EXPECT_TRUE((*unread)["failure"].is_string());
    // A swap gate does perform the exchange, yet it scores 0: matching the behaviour is not enough
    // for this probe.
    auto wrong_gate = score_probe("swap", tidy_head + "swap q[0], q[1];\n");
    ASSERT_TRUE(wrong_gate);
    EXPECT_EQ((*wrong_gate)["score"], 0.0);
    auto different = score_probe("bell_cz", tidy_head + "h q[0];\n");
    ASSERT_TRUE(different);
    EXPECT_EQ((*different)["score"], 0.0);
}

}  // namespace
}  // namespace vop::study
