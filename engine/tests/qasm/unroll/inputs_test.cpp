// Float and angle inputs: the scan, the listing and the binding into the text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qasm/lex.hpp"
#include "qasm/unroll.hpp"

namespace {

using namespace vop::qasm;

TEST(QasmUnrollInputs, ScanFindsFloatAndAngleDeclarationsOnly) {
    const std::string text =
        "input float theta;\ninput float[64] phi; input int n; input float t = 1.0;\n"
        "input angle[20] a; input bool b; input float open";
    auto tokens = qasm_lex(text);
    ASSERT_TRUE(tokens);
    // Four declarations are left out: `n` and `b` for their type, `t` because it already has a
    // value, and `open` because no `;` ends it.
    const std::vector<InputSpan> spans = qasm_input_scan(*tokens);
    ASSERT_EQ(spans.size(), 3u);
    // The numbers are byte offsets, the type first and then the whole declaration, each end one
    // past the last byte: `float` fills 6 to 10, and the `;` at 17 makes the declaration end at
    // 18.
    EXPECT_EQ(spans[0], (InputSpan{"theta", 6, 11, 0, 18}));
    EXPECT_EQ(spans[1].name, "phi");
    EXPECT_EQ(text.substr(spans[1].type_start, spans[1].type_end - spans[1].type_start), "float[64]");
    EXPECT_EQ(text.substr(spans[1].decl_start, spans[1].decl_end - spans[1].decl_start), "input float[64] phi;");
    EXPECT_EQ(spans[2].name, "a");
}

TEST(QasmUnrollInputs, DeclarationsListNameAndTypeAsWritten) {
    auto listed = qasm_input_declarations("input float theta; input float[64] phi; input int n; input float x");
    ASSERT_TRUE(listed) << listed.error();
    const std::vector<InputDeclaration> expected{{"theta", "float"}, {"phi", "float[64]"}};
    EXPECT_EQ(*listed, expected);
    // A complete declaration ahead of the bad byte does not save the listing: the whole text has
    // to lex. The checks take the 8-character line prefix and the 6-character code, leaving the
    // wording between them free.
    auto bad = qasm_input_declarations("input float theta; \x01");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().substr(0, 8), "line 1: ");
    EXPECT_EQ(bad.error().substr(bad.error().size() - 6), "[Q001]");
}

TEST(QasmUnrollInputs, ATextWithoutTheWordInputListsNoneYetMustLex) {
    auto none = qasm_input_declarations("qubit q;\nh q;\n");
    ASSERT_TRUE(none) << none.error();
    EXPECT_TRUE(none->empty());
    // Past a first stretch of tokens, the lexer's diagnostic as the whole read gives it.
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "x q;\n";
    text += "\"open";
    auto bad = qasm_input_declarations(text);
    ASSERT_FALSE(bad);
    auto lexed = qasm_lex(text);
    ASSERT_FALSE(lexed.ok());
    EXPECT_EQ(bad.error(), diagnostic_text(lexed.diagnostic()));
}

// Binding turns `input` into `const` and puts ` = value` before the `;`, leaving type, comments
// and spacing alone. Values keep a float's form, `2.0` and not `2`, and the sign of `-0.0`. An
// input given no value, like `t`, stays an input.
TEST(QasmUnrollInputs, BindingWritesConstantsAndKeepsTheRest) {
    const struct {
        const char* text;
        FloatInputs values;
        const char* expected;
    } cases[] = {
        {"// c\ninput float theta;  /* kept */ qubit q;", {{"theta", 0.5}},
         "// c\nconst float theta = 0.5;  /* kept */ qubit q;"},
        {"input float[64] theta;", {{"theta", 0.5}}, "const float[64] theta = 0.5;"},
        {"input angle[20] phi; input float t;", {{"phi", 2.0}}, "const angle[20] phi = 2.0; input float t;"},
        {"input float a; input float b; input float c;", {{"a", 1e-5}, {"b", 1e16}, {"c", -0.0}},
         "const float a = 1e-5; const float b = 1e16; const float c = -0.0;"},
        {"input float x; x;", {}, "input float x; x;"},
    };
    for (const auto& c : cases) {
        auto bound = qasm_bind_inputs(c.text, c.values);
        ASSERT_TRUE(bound) << c.text << ": " << bound.error();
        EXPECT_EQ(*bound, c.expected);
    }
}

// Names are checked before values: with `t` NaN and `u` undeclared, the error is about `u`. Of two
// undeclared names `beta` is reported though `zeta` is given first, and an `input int` does not
// count as declared here.
TEST(QasmUnrollInputs, BindingRefusals) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* text;
        FloatInputs values;
        const char* error;
    } cases[] = {
        {"input int n;", {{"n", 1.0}}, "the program declares no `input float n` or `input angle n` [Q114]"},
        {"qubit q;", {{"zeta", 1.0}, {"beta", 1.0}},
         "the program declares no `input float beta` or `input angle beta` [Q114]"},
        {"input float t;", {{"t", nan}}, "t: a value that is not a finite number [Q114]"},
        {"input float t;", {{"t", INFINITY}}, "t: a value that is not a finite number [Q114]"},
        {"input float t;", {{"t", nan}, {"u", 1.0}},
         "the program declares no `input float u` or `input angle u` [Q114]"},
    };
    for (const auto& c : cases) {
        auto bound = qasm_bind_inputs(c.text, c.values);
        ASSERT_FALSE(bound) << c.text;
        EXPECT_EQ(bound.error(), c.error);
    }
    // Even with nothing to bind the text is lexed, so an unclosed string is an error.
    auto unlexed = qasm_bind_inputs("qubit q; \"open", {});
    ASSERT_FALSE(unlexed);
    EXPECT_EQ(unlexed.error().substr(unlexed.error().size() - 6), "[Q003]");
}

}  // namespace
