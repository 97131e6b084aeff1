/*
 * Checks how a place in QASM text becomes a diagnostic: byte offsets are turned into a length in
 * characters, and the result into a message. The cursor tests lex a text, set the parser's cursor
 * by hand and check both the place reported and whether the cursor moved. The last test turns
 * single tokens back into text. Each test builds its own tokens and parser, so they can run in any
 * order.
 */
#include "qasm/parse/diagnostic.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "qasm/lex.hpp"

namespace {

using vop::qasm::Diagnostic;
using vop::qasm::diagnostic_position;
using vop::qasm::Parser;
using vop::qasm::SourcePosition;
using vop::qasm::Token;
using vop::qasm::TokenKind;

// start and end are byte offsets into text, with end exclusive, while length is in characters.
struct SpanCase {
    const char* what;
    std::string text;
    std::uint64_t start, end;
    std::uint32_t length;
};

TEST(QasmDiagnosticPosition, LengthCountsCharactersToTheFirstLineFeed) {
    const std::vector<SpanCase> cases = {
        {"plain span", "abc def", 0, 3, 3},
        {"end before start", "abc def", 4, 1, 1},
        {"empty span", "abc", 1, 1, 1},
        {"cut at the line feed", "ab\ncd", 0, 5, 2},
        {"starts on a line feed", "ab\ncd", 2, 5, 1},
        {"multi-byte characters", "\u03C0\u03C0x", 0, 5, 3},
        {"ends inside a character", "\u03C0\u03C0", 0, 3, 1},
        {"starts inside a character", "\u03C0\u03C0", 1, 4, 1},
        {"past the end", "abc", 1, 9, 1},
        {"end at the text's length", "abc", 1, 3, 2},
    };
    for (const auto& c : cases) {
        const SourcePosition p = diagnostic_position(c.text, 3, 4, c.start, c.end);
        EXPECT_EQ(p, (SourcePosition{3, 4, c.length})) << c.what;
    }
}

TEST(QasmDiagnosticPosition, LineAndColumnAreNarrowedTo32Bits) {
    // Only the low 32 bits are kept, with no clamping to the largest value: 2^32 + 5 becomes 5 and
    // 2^33 + 2 becomes 2.
    const SourcePosition p = diagnostic_position("x", (1ULL << 32) + 5, (1ULL << 33) + 2, 0, 1);
    EXPECT_EQ(p, (SourcePosition{5, 2, 1}));
}

TEST(QasmDiagnosticText, WithAndWithoutPosition) {
    EXPECT_EQ(vop::qasm::diagnostic_text(Diagnostic{"expected `;`", SourcePosition{7, 3, 1}, "Q004"}),
              "line 7: expected `;` [Q004]");
    EXPECT_EQ(vop::qasm::diagnostic_text(Diagnostic{"the program measures nothing", std::nullopt, "Q600"}),
              "the program measures nothing [Q600]");
}

// Uses EXPECT_TRUE because the ASSERT macros of GoogleTest need a function returning void. A
// failed lex is recorded and gives an empty list, so value() is not called on an error.
std::vector<Token> lex(const std::string& text) {
    auto lexed = vop::qasm::qasm_lex(text);
    EXPECT_TRUE(lexed.ok());
    return lexed.ok() ? std::move(lexed).value() : std::vector<Token>{};
}

TEST(QasmParserCursor, AcceptSymbolMovesOnlyPastThatSymbol) {
    const std::string text = "( ** x";
    const auto tokens = lex(text);
    Parser p{text, tokens};
    EXPECT_FALSE(vop::qasm::qasm_accept_symbol(p, ')'));
    EXPECT_EQ(p.cursor, 0u);
    EXPECT_TRUE(vop::qasm::qasm_accept_symbol(p, '('));
    EXPECT_EQ(p.cursor, 1u);
    // "**" is not the symbol "*".
    EXPECT_FALSE(vop::qasm::qasm_accept_symbol(p, '*'));
    // There are three tokens, so 3 is one past the last. Accepting there must answer false and
    // leave the cursor alone.
    p.cursor = 3;
    EXPECT_FALSE(vop::qasm::qasm_accept_symbol(p, ';'));
    EXPECT_EQ(p.cursor, 3u);
}

TEST(QasmParserCursor, ExpectSymbolGivesThePlaceOrQ004) {
    const std::string text = "x;\n  h \u03C0q";
    const auto tokens = lex(text);
    Parser p{text, tokens};
    // Token 1 is the `;`, at column 2 and bytes 1 to 2, which is the place handed back on success.
    p.cursor = 1;
    auto semicolon = vop::qasm::qasm_expect_symbol(p, ';');
    ASSERT_TRUE(semicolon.ok());
    EXPECT_EQ(*semicolon, (vop::qasm::TokenPlace{1, 2, 1, 2}));
    EXPECT_EQ(p.cursor, 2u);

    p.cursor = 3;  // at "πq"
    auto missing = vop::qasm::qasm_expect_symbol(p, ';');
    ASSERT_FALSE(missing.ok());
    // A failed expect consumes nothing, so the caller can still look at the token in the way. Its
    // length is 2 characters though it takes 3 bytes.
    EXPECT_EQ(p.cursor, 3u);
    EXPECT_EQ(missing.diagnostic(), (Diagnostic{"expected `;`", SourcePosition{2, 5, 2}, "Q004"}));
    EXPECT_EQ(vop::qasm::diagnostic_text(missing.diagnostic()), "line 2: expected `;` [Q004]");
}

TEST(QasmParserCursor, ErrorsPastTheEndAreAtTheLastToken) {
    const std::string text = "qubit q;\nh qq";
    const auto tokens = lex(text);
    Parser p{text, tokens};
    p.cursor = tokens.size();
    auto missing = vop::qasm::qasm_expect_symbol(p, ';');
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.diagnostic(), (Diagnostic{"expected `;`", SourcePosition{2, 3, 2}, "Q004"}));

    // With no tokens there is no last one either, so the place is the start of the text. Its empty
    // span 0 to 0 still gives length 1.
    Parser empty{"", {}};
    EXPECT_EQ(vop::qasm::current_token_position(empty), (vop::qasm::TokenPlace{1, 1, 0, 0}));
    auto nothing = vop::qasm::qasm_expect_symbol(empty, '{');
    ASSERT_FALSE(nothing.ok());
    EXPECT_EQ(nothing.diagnostic(), (Diagnostic{"expected `{`", SourcePosition{1, 1, 1}, "Q004"}));
}

TEST(QasmParserCursor, PositionOfAnOpenBlockStopsAtItsLine) {
    // A block spanning lines is placed with the length of its first line alone.
    const std::string text = "x;\ncal {\n }";
    const auto tokens = lex(text);
    Parser p{text, tokens};
    // Token 2 is the whole `cal` block, since the lexer keeps it as one token. Cut at the line
    // feed, it leaves `cal {`, which is 5 characters.
    p.cursor = 2;
    EXPECT_EQ(vop::qasm::diagnostic_at_cursor(p, "a block", "Q013").position, (SourcePosition{2, 1, 5}));
}

struct TextCase {
    std::string source;
    std::string written;
};

TEST(QasmTokenText, EachKind) {
    const std::vector<TextCase> cases = {
        {"name", "name"},
        {"340282366920938463463374607431768211455", "340282366920938463463374607431768211455"},
        {"0", "0"},
        {"3.0", "3.0"},
        {"1e16", "1e16"},
        {"0.0001", "0.0001"},
        {"0.00001", "1e-5"},
        {"1234.5", "1234.5"},
        {"2.5e-7", "2.5e-7"},
        {"123456789012345678.0", "1.2345678901234568e17"},
        {"1e400", "inf"},
        {"0.0", "0.0"},
        {"2im", "2.0im"},
        {"100ns", "100ns"},
        {"2.5us", "2.5us"},
        {"1e20dt", "100000000000000000000dt"},
        {"0.001s", "0.001s"},
        {"3\u00B5s", "3us"},
        {"'ab'", "\"ab\""},
        {"<<=", "<<="},
        {"defcal x {}", "defcal x {}"},
        {"#pragma vop keep", "pragma vop keep"},
        {"@bind x", "@bind x"},
    };
    for (const auto& c : cases) {
        const auto tokens = lex(c.source);
        ASSERT_EQ(tokens.size(), 1u) << c.source;
        EXPECT_EQ(vop::qasm::qasm_token_text(tokens[0]), c.written) << c.source;
    }
}

}  // namespace
