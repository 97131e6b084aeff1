/*
 * Checks how `editor_lex` splits source text into classed tokens and reports what it could not
 * finish. The `tokens` helper pairs the text of a token with its class, so a table row can state a
 * whole result. Tests that need byte positions or messages read the raw result instead. Together
 * the tables fix two rules: whitespace yields no token, and unfinished or unknown input still
 * yields a token alongside its diagnostic.
 */
#include "editor/lex.hpp"

#include <gtest/gtest.h>

namespace {

using vop::editor::EditorTokenClass;
using C = EditorTokenClass;

// Each token as its text and class.
std::vector<std::pair<std::string, C>> tokens(std::string_view text) {
    std::vector<std::pair<std::string, C>> out;
    // Token offsets are byte positions with an exclusive end, so slicing the same `text` gives
    // back the exact spelling.
    for (const auto& t : vop::editor::editor_lex(text).tokens) out.emplace_back(std::string(text.substr(t.start, t.end - t.start)), t.cls);
    return out;
}

using Tokens = std::vector<std::pair<std::string, C>>;

TEST(EditorLex, EmptyAndBlankTexts) {
    for (const char* text : {"", "  \n\t \u3000"}) {
        const auto result = vop::editor::editor_lex(text);
        EXPECT_TRUE(result.tokens.empty());
        EXPECT_TRUE(result.diagnostics.empty());
    }
}

TEST(EditorLex, Classes) {
    const struct {
        const char* text;
        Tokens expected;
    } cases[] = {
        {"pragma foo", {{"pragma foo", C::PragmaLine}}},
        {"x = 1\npragma foo", {{"x", C::Word}, {"=", C::Punctuation}, {"1", C::Number}, {"pragma", C::Word}, {"foo", C::Word}}},
        {"#pragmatic x", {{"#pragmatic x", C::PragmaLine}}},
        {"@bind x;", {{"@bind x;", C::AnnotationLine}}},
        {"@ x", {{"@", C::Punctuation}, {"x", C::Word}}},
        {"@1", {{"@", C::Punctuation}, {"1", C::Number}}},
        {"// note\npragma p", {{"// note", C::LineComment}, {"pragma p", C::PragmaLine}}},
        {"1e-5", {{"1e-5", C::Number}}},
        {"1e-x", {{"1e", C::Number}, {"-", C::Punctuation}, {"x", C::Word}}},
        {".5 .x", {{".5", C::Number}, {".", C::Punctuation}, {"x", C::Word}}},
        {"100ns 2.0im 0x1F 1_000", {{"100ns", C::Number}, {"2.0im", C::Number}, {"0x1F", C::Number}, {"1_000", C::Number}}},
        {"0x1e+5", {{"0x1e", C::Number}, {"+", C::Punctuation}, {"5", C::Number}}},
        {"a--b", {{"a", C::Word}, {"-", C::Punctuation}, {"-", C::Punctuation}, {"b", C::Word}}},
        {"x<<=2", {{"x", C::Word}, {"<<=", C::Punctuation}, {"2", C::Number}}},
        {"q -> c", {{"q", C::Word}, {"->", C::Punctuation}, {"c", C::Word}}},
        {"'a\\' b", {{"'a\\'", C::Quoted}, {"b", C::Word}}},
        {"$0 $q1", {{"$0", C::PhysicalQubit}, {"$q1", C::PhysicalQubit}}},
        {"x #dim", {{"x", C::Word}, {"#dim", C::Word}}},
        {"/*/ x */ y", {{"/*/ x */", C::BlockComment}, {"y", C::Word}}},
        {"π = 1", {{"π", C::Word}, {"=", C::Punctuation}, {"1", C::Number}}},
        {"ab$c", {{"ab$c", C::Word}}},
    };
    for (const auto& c : cases) EXPECT_EQ(tokens(c.text), c.expected) << c.text;
}

// Diagnostic ranges count bytes, so the one character ∑ spans 0 to 3. An open string starting at
// byte 2 ends at 5, before the line break.
TEST(EditorLex, UnfinishedTextIsClosedOffWithADiagnostic) {
    const struct {
        const char* text;
        Tokens expected;
        const char* message;
        std::uint64_t start, end;
    } cases[] = {
        {"/* a", {{"/* a", C::BlockComment}}, "a comment opened with /* is not closed", 0, 4},
        {"x \"ab\r\ny", {{"x", C::Word}, {"\"ab", C::Quoted}, {"y", C::Word}}, "a string is not closed on its line", 2, 5},
        // A carriage return alone ends the line, and the string with it, as the reader has it.
        {"x \"ab\ry", {{"x", C::Word}, {"\"ab", C::Quoted}, {"y", C::Word}}, "a string is not closed on its line", 2, 5},
        {"$", {{"$", C::Unexpected}}, "unexpected character $", 0, 1},
        {"\\", {{"\\", C::Unexpected}}, "unexpected character \\", 0, 1},
        {"∑", {{"∑", C::Unexpected}}, "unexpected character ∑", 0, 3},
        {"#", {{"#", C::Unexpected}}, "unexpected character #", 0, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tokens(c.text), c.expected) << c.text;
        const auto result = vop::editor::editor_lex(c.text);
        // The count must stop the test here, since the next lines index the first diagnostic.
        ASSERT_EQ(result.diagnostics.size(), 1u) << c.text;
        EXPECT_EQ(result.diagnostics[0].message, c.message);
        EXPECT_EQ(result.diagnostics[0].start, c.start);
        EXPECT_EQ(result.diagnostics[0].end, c.end);
    }
}

// A byte that is not valid UTF-8 becomes a token one byte long, while its message shows the
// replacement character.
TEST(EditorLex, BrokenBytesAreSingleUnexpectedCharacters) {
    const auto result = vop::editor::editor_lex("a \xff b");
    ASSERT_EQ(result.tokens.size(), 3u);
    EXPECT_EQ(result.tokens[1].cls, C::Unexpected);
    EXPECT_EQ(result.tokens[1].end - result.tokens[1].start, 1u);
    EXPECT_EQ(result.diagnostics[0].message, "unexpected character \uFFFD");
}

TEST(EditorLex, StatementStartFollowsSemicolonsAndBraces) {
    EXPECT_EQ(tokens("x; @a b\n{ pragma q"),
              (Tokens{{"x", C::Word}, {";", C::Punctuation}, {"@a b", C::AnnotationLine}, {"{", C::Punctuation}, {"pragma q", C::PragmaLine}}));
}

}  // namespace
