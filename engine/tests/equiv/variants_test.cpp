/*
 * Simplified versions of a circuit are requested from OpenQASM text and the JSON answer is
 * checked. The first candidate applies all the fixes and later ones a single fix, with the changes
 * made, an equivalence verdict and a gate count beside the new text. The last test reads single
 * program items and needs no critique.
 */
#include "equiv/critique/variants.hpp"

#include <gtest/gtest.h>

namespace vop::equiv {
namespace {

using Json = nlohmann::ordered_json;

const std::string variants_head = "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\n";

std::vector<std::string> labels(const Json& answer) {
    std::vector<std::string> out;
    for (const Json& c : answer["candidates"]) out.push_back(c["label"]);
    return out;
}

TEST(CritiqueVariants, Cases) {
    const Json none = critique_variants(variants_head + "h q[0];\ncx q[0], q[1];\nc = measure q;\n");
    EXPECT_EQ(none["ok"], true);
    EXPECT_TRUE(none["candidates"].empty());
    EXPECT_EQ(none["base"]["gates"], 2);
    // One fix that leaves nothing to fix: the single-fix variant has the same text and goes.
    const Json one = critique_variants(variants_head + "h q[0];\nh q[0];\nx q[1];\nc = measure q;\n");
    ASSERT_EQ(one["candidates"].size(), 1u);
    const Json& every = one["candidates"][0];
    EXPECT_EQ(every["label"], "every simplification");
    EXPECT_EQ(every["qasm"], variants_head + "x q[1];\nc = measure q;\n");
    EXPECT_EQ(every["changes"].dump(), R"(["h on qubit 0 twice in a row (lines 4 and 5): together they do nothing"])");
    EXPECT_EQ(every["equivalence"]["verdict"], "equivalent");
    EXPECT_EQ(every["measures"]["gates"], 1);
    // Fixes that need a second sweep: x h h x collapses in two.
    const Json nested = critique_variants(variants_head + "x q[0];\nh q[0];\nh q[0];\nx q[0];\nc = measure q;\n");
    // Only the h pair is adjacent at first; once it goes, the two x meet and cancel. The h fix
    // alone leaves x x, a different text, so it stays as a second candidate.
    ASSERT_FALSE(nested["candidates"].empty());
    EXPECT_EQ(nested["candidates"][0]["qasm"], variants_head + "c = measure q;\n");
    EXPECT_EQ(nested["candidates"][0]["changes"].size(), 2u);
    EXPECT_EQ(labels(nested), (std::vector<std::string>{"every simplification",
                                                        "only: h on qubit 0 twice in a row (lines 5 and 6): together they do nothing"}));
    EXPECT_EQ(critique_variants("nonsense").dump().find(R"({"ok":false,"error":)"), 0u);
}

TEST(CritiqueVariants, AtMostSixSingleFixes) {
    std::string body;
    for (int k = 0; k < 8; ++k) body += "id q[" + std::to_string(k % 2) + "];\n";
    const Json answer = critique_variants(variants_head + body + "c = measure q;\n");
    EXPECT_EQ(answer["candidates"].size(), 7u);
    EXPECT_EQ(answer["candidates"][6]["label"], "only: id on qubit 1 (line 9) does nothing, up to a global phase");
}

TEST(CritiqueVariants, DynamicProgramsStayUnchecked) {
    // The measurement keeps the two h apart, so the x pair is the one fix. The candidate is still
    // offered, though its equivalence is not decided.
    const Json answer = critique_variants(variants_head + "h q[0];\nc[0] = measure q[0];\nh q[0];\nx q[1];\nx q[1];\nc[1] = measure q[1];\n");
    ASSERT_EQ(answer["candidates"].size(), 1u);
    EXPECT_EQ(answer["candidates"][0]["equivalence"]["verdict"], "unchecked");
}

TEST(ProgramItems, ReadOneByOne) {
    EXPECT_EQ(read_program_item(Json::parse(R"({"name": "a"})")).error(), "a program needs its qasm");
    EXPECT_EQ(read_program_item(Json::parse(R"({"qasm": "x"})")).error(), "a program needs a name");
    EXPECT_EQ(read_program_item(Json::parse("3")).error(), "a program needs a name");
    // A position that is negative, fractional or text is dropped without refusing the item, unlike
    // a missing name or qasm.
    for (const char* at : {"-1", "1.5", "\"3\""}) {
        auto item = read_program_item(Json::parse(std::string(R"({"name": "a", "qasm": "x", "at": )") + at + "}"));
        ASSERT_TRUE(item.ok());
        EXPECT_FALSE(item->at.has_value()) << at;
    }
    auto item = read_program_item(Json::parse(R"({"name": "a", "qasm": "x", "at": 7})"));
    ASSERT_TRUE(item.ok());
    EXPECT_EQ(item->at, 7u);
}

}  // namespace
}  // namespace vop::equiv
