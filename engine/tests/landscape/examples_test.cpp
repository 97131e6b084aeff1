// The built-in examples: their names, line and byte counts, and how each reads.
#include <gtest/gtest.h>

#include "landscape/program/examples.hpp"
#include "landscape_support.hpp"

namespace vop::landscape {
namespace {

// Rows are matched to the examples by position, so adding, moving or editing an example means
// updating its row here.
TEST(LandscapeExamples, NamesLinesAndBytes) {
    struct Expected {
        const char* name;
        std::size_t lines, bytes;
    };
    const std::vector<Expected> expected = {
        {"talks", 36, 895},      {"clusters", 19, 531},   {"selection", 26, 660},       {"chain", 14, 361},
        {"assign-2x2", 15, 519}, {"blocks", 127, 2086},   {"assign-3x3", 34, 717},      {"colour-six", 15, 658},
        {"colour-four", 11, 385}, {"piles", 37, 1004},    {"cold-constraint", 15, 457}, {"cold-start", 31, 563},
        {"too-costly", 22, 622}, {"typo", 7, 192}};
    const auto& examples = landscape_examples();
    // The loop indexes the examples by the table's size, so unequal sizes must stop the test
    // first.
    ASSERT_EQ(examples.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const auto& text = examples[k].program;
        EXPECT_EQ(examples[k].name, expected[k].name);
        EXPECT_EQ(text.size(), expected[k].bytes) << expected[k].name;
        // `feeds` counts line ends and `bare` those without a carriage return before them. The
        // text "a\r\nb\n" would give 2 and 1.
        std::size_t feeds = 0, bare = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\n') continue;
            ++feeds;
            // The test for i == 0 comes first so that text[i - 1] is never read before the start.
            // The bool adds 0 or 1.
            bare += i == 0 || text[i - 1] != '\r';
        }
        EXPECT_EQ(feeds, expected[k].lines) << expected[k].name;
        EXPECT_EQ(bare, 0u) << expected[k].name;
        // The size test must come first, since size() - 2 would wrap around on a shorter text and
        // substr would throw.
        EXPECT_TRUE(text.size() >= 2 && text.substr(text.size() - 2) == "\r\n");
    }
}

TEST(LandscapeExamples, EachReadsAsItsDirectivesSay) {
    for (const auto& example : landscape_examples()) {
        const auto read = parse_landscape_program(example.program);
        // This example is meant to fail, so its full error text is checked and the directive
        // checks are skipped.
        if (example.name == "typo") {
            ASSERT_FALSE(read.ok());
            EXPECT_EQ(program_error_text(read.error()),
                      "Line 6: `oppos` is not a statement lumML knows. Did you mean `oppose`?");
            continue;
        }
        ASSERT_TRUE(read.ok()) << example.name << ": " << program_error_text(read.error());
        EXPECT_TRUE(read->directives.title.has_value()) << example.name;
        EXPECT_TRUE(read->directives.about.has_value()) << example.name;
        EXPECT_TRUE(read->directives.expect.has_value()) << example.name;
    }
}

TEST(LandscapeExamples, LintsTheExamplesWarnOf) {
    const auto by_name = [](const std::string& name) {
        for (const auto& e : landscape_examples())
            if (e.name == name) return testing::must_read(e.program);
        // An unknown name gives a default program instead of a failure here, so a renamed example
        // shows up only in the expectations below.
        return LandscapeProgram{};
    };
    const auto piles = by_name("piles");
    ASSERT_TRUE(piles.quantisation);
    EXPECT_EQ(piles.quantisation->weights, 28u);
    bool sizes_lost = false;
    // Accepts the lint at any position, unlike the next example, where `cost-dominates` must come
    // first.
    for (const auto& lint : piles.lints) sizes_lost = sizes_lost || lint.code == "sizes-lost";
    EXPECT_TRUE(sizes_lost);
    const auto costly = by_name("too-costly");
    ASSERT_FALSE(costly.lints.empty());
    EXPECT_EQ(costly.lints[0].code, "cost-dominates");
    const auto chain = by_name("chain");
    EXPECT_EQ(chain.model.fields[0], 3);  // 0 + largest degree 2 + cost 0 + 1
    EXPECT_EQ(by_name("blocks").model.variables, 64u);
}

}  // namespace
}  // namespace vop::landscape
