/*
 * Checks how a claimed outcome distribution is judged against samples of a two-qubit program, run
 * under the method that base() puts in the request. An intent that fits the program gives a record
 * whose outcome is holds, fails or unchecked, while one that doesn't fit gives an error and no
 * record. The last test repeats the check over many seeds to measure how often it rejects a true
 * and a slightly false distribution.
 */
#include "verdict/sampled.hpp"

#include <string>

#include <gtest/gtest.h>

#include "registry/registry.hpp"

namespace vop::verdict {
namespace {

constexpr std::uint64_t sampled_roomy = std::uint64_t{16} << 30;

// The h and cx gates entangle the two qubits, so only 00 and 11 can be measured, each with
// probability one half.
const std::string sampled_bell = "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n";

Json base(const char* method = "statevector") {
    Json request = Json::object();
    request["qasm"] = sampled_bell;
    request["method"] = method;
    return request;
}

class SampledIntent : public ::testing::Test {
protected:
    void SetUp() override { (void)registry::builtin_registry(); }
};

TEST_F(SampledIntent, ImpossibleOutcomeFails) {
    // The intent gives 00 all the probability, yet about half of the samples are 11. One such
    // sample is enough to rule the distribution out, so the reason names the outcome instead of a
    // p-value.
    auto record = check_sampled_intent(
        Json::parse(R"({"sampled": {"00": 1}, "test": "chi_squared", "alpha": 0.05, "shots": 1000, "seed": 1})"), base(),
        2, sampled_roomy);
    ASSERT_TRUE(record) << record.error();
    EXPECT_EQ((*record)["outcome"], "fails");
    EXPECT_EQ((*record)["strength"], "evidence");
    EXPECT_EQ((*record)["why"],
              "1000 samples (seed 1, on statevector) are not consistent with the intent's distribution: 11 sampled, "
              "which the stated distribution gives probability 0");
    EXPECT_EQ((*record)["method"], "statevector");
    EXPECT_EQ((*record)["outcomes"], 2);
    ASSERT_TRUE(record->contains("counts"));
}

TEST_F(SampledIntent, HoldsOrNeedsAProof) {
    const char* intent = R"({"sampled": {"00": 0.5, "11": 0.5}, "test": "g_test", "alpha": 0.01, "shots": 1000, "seed": 3, "name": "b"})";
    auto record = check_sampled_intent(Json::parse(intent), base(), 2, sampled_roomy);
    ASSERT_TRUE(record) << record.error();
    EXPECT_EQ((*record)["outcome"], "holds") << record->dump();
    const std::string why = (*record)["why"];
    // With a start position of 0, rfind can match only at the beginning, so this is a prefix test
    // that leaves the p-value open.
    EXPECT_EQ(why.rfind("1000 samples (seed 3, on statevector) are consistent with the intent's distribution: p = ", 0), 0u);
    EXPECT_NE(why.find(" ≥ α = 0.01, by the G-test of 1000 samples"), std::string::npos);
    EXPECT_EQ((*record)["name"], "b");

    Json proof = Json::parse(intent);
    // Only this field differs from the intent that held above, so the change to unchecked comes
    // from the demand for a proof.
    proof["require"] = "proof";
    auto unchecked = check_sampled_intent(proof, base(), 2, sampled_roomy);
    ASSERT_TRUE(unchecked);
    EXPECT_EQ((*unchecked)["outcome"], "unchecked");
    EXPECT_EQ((*unchecked)["strength"], "none");
    const std::string sentence = (*unchecked)["why"];
    const std::string tail = "but a statistical test is evidence and the intent requires a proof";
    EXPECT_EQ(sentence.substr(sentence.size() - tail.size()), tail);
}

TEST_F(SampledIntent, AdmissionAndMessages) {
    const Json intent = Json::parse(R"({"sampled": {"00": 0.5, "11": 0.5}, "test": "g_test", "alpha": 0.01, "shots": 10})");
    // The limit here is 2^20, 16384 times smaller than sampled_roomy. Exceeding it still yields a
    // record, unlike the malformed intent below.
    auto tight = check_sampled_intent(intent, base(), 2, 1048576);
    ASSERT_TRUE(tight);
    EXPECT_EQ((*tight)["outcome"], "unchecked");
    EXPECT_FALSE(tight->contains("fit"));
    const std::string why = (*tight)["why"];
    EXPECT_TRUE(why.rfind("the run the test samples ", 0) == 0) << why;

    // Two-character keys cannot name outcomes of 3 bits, so the call returns an error.
    auto wrong = check_sampled_intent(intent, base(), 3, sampled_roomy);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(), "sampled: 00 is not an outcome of the program's 3 bits (the highest bit first) [J020]");
}

// Rejection rates over 400 seeds at α = 0.05 stay inside binomial bounds (1e-6 two-sided).
TEST_F(SampledIntent, RejectionRatesOfABellPair) {
    // A true distribution should be rejected in about 0.05 * 400 = 20 runs.
    int own = 0;
    int skewed = 0;
    for (int seed = 1; seed <= 400; ++seed) {
        for (int which = 0; which < 2; ++which) {
            Json intent = Json::parse(which == 0 ? R"({"sampled": {"00": 0.5, "11": 0.5}})"
                                                 : R"({"sampled": {"00": 0.55, "11": 0.45}})");
            intent["test"] = "chi_squared";
            intent["alpha"] = 0.05;
            intent["shots"] = 1000;
            intent["seed"] = static_cast<std::uint64_t>(seed);
            auto record = check_sampled_intent(intent, base(), 2, sampled_roomy);
            ASSERT_TRUE(record) << record.error();
            // Both branches are int lvalues, so the increment lands on the chosen counter.
            if ((*record)["outcome"] == "fails") ++(which == 0 ? own : skewed);
        }
    }
    EXPECT_GE(own, 3);
    EXPECT_LE(own, 44);
    // For an even 500/500 split against the expected 550/450, chi-squared is 2500/550 + 2500/450,
    // about 10.1, well over the 3.84 cutoff for one degree of freedom, so most runs reject.
    EXPECT_GE(skewed, 320);
}

}  // namespace
}  // namespace vop::verdict
