/*
 * Checks the lexer by running short program texts through `qasm_lex` and comparing tokens, places
 * and diagnostics with tables written by hand. `sketch` and `sketches` turn a result, or its
 * diagnostic, into plain strings, so that a table row holds just a text and a list; spans, columns
 * and exact doubles are compared on the tokens themselves. Later tests hold `QasmTokenStream` to
 * the same answers as the whole lex however its fills are sized, and bound the room both take for
 * their token lists. The last test covers `integer_inputs`, which picks names out of `input`
 * declarations.
 */
#include "qasm/lex.hpp"
#include "qasm/lex_bytes.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using vop::qasm::CalBlockKind;
using vop::qasm::DurationUnit;
using vop::qasm::qasm_lex;
using vop::qasm::QasmTokenStream;
using vop::qasm::Token;
using vop::qasm::TokenKind;
using vop::qasm::UInt128;

// A token written compactly for comparison: kind letter and payload.
std::string sketch(const Token& t) {
    switch (t.kind) {
    case TokenKind::Identifier: return "id:" + t.text;
    case TokenKind::Integer: {
        std::string digits;
        // The standard `to_string` has no 128-bit overload, so digits are taken from the low end
        // and put in front: 255 gives 5, then 55, then 255. The loop tests after its body so that
        // zero still yields one digit.
        UInt128 v = t.integer();
        do {
            digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
            v /= 10;
        } while (v != 0);
        return "int:" + digits;
    }
    // `to_string` prints six decimals, so sketches show a number only roughly: `1e-2` becomes
    // `0.010000`. Tests about rounding compare the `number` field instead.
    case TokenKind::Float: return "float:" + std::to_string(t.number);
    case TokenKind::Imaginary: return "im:" + std::to_string(t.number);
    // The unit is written by its name, not as spelled in the source: both the micro sign and the
    // Greek mu are expected as `us`.
    case TokenKind::Duration:
        return "dur:" + std::to_string(t.number) + std::string(vop::qasm::duration_unit_name(t.unit));
    case TokenKind::String: return "str:" + t.text;
    case TokenKind::Symbol: return "sym:" + t.text;
    // The digit is the enumerator's value: the tables expect 0 for `defcal`, 1 for `cal` and 2 for
    // `defcalgrammar`. Reordering that enumeration changes these expected strings.
    case TokenKind::CalBlock: return "cal" + std::to_string(static_cast<int>(t.cal_kind)) + ":" + t.text;
    case TokenKind::Pragma: return "pragma:" + t.text;
    case TokenKind::Annotation:
        // The bar stays when nothing follows the name, so `@a` alone is `@a|` and cannot be taken
        // for a name that swallowed its text.
        return "@" + std::string(t.annotation_name()) + "|" + std::string(t.annotation_text());
    }
    // Reached only by a kind that has no case above. No table expects a bare `?`, so a new kind
    // shows up as a mismatch.
    return "?";
}

// A text that does not lex gives a single `error: ` entry in place of its tokens, which lets one
// table mix accepted and refused texts. Tokens that stood before the failure do not appear.
std::vector<std::string> sketches(const std::string& text) {
    auto lexed = qasm_lex(text);
    if (!lexed) return {"error: " + vop::qasm::diagnostic_text(lexed.diagnostic())};
    std::vector<std::string> out;
    for (const Token& t : *lexed) out.push_back(sketch(t));
    return out;
}

// A text and the sketches it must give, in order. An empty list means the text lexes and holds no
// token, as with blanks and comments alone.
struct LexCase {
    std::string text;
    std::vector<std::string> tokens;
};

TEST(QasmLex, TokenSequences) {
    const std::vector<LexCase> cases = {
        {"", {}},
        {"// only a comment", {}},
        {" \t\r\n/* a */ // b\n", {}},
        {"OPENQASM 3.0;", {"id:OPENQASM", "float:3.000000", "sym:;"}},
        {"OPENQASM 2;", {"id:OPENQASM", "int:2", "sym:;"}},
        {"1_000", {"int:1000"}},
        {"0x_ff", {"int:255"}},
        {"0XFF", {"int:255"}},
        {"0o17", {"int:15"}},
        {"0b101", {"int:5"}},
        {"0B1_1", {"int:3"}},
        {"0b2", {"int:0", "id:b2"}},
        {"340282366920938463463374607431768211455", {"int:340282366920938463463374607431768211455"}},
        {"0xffffffffffffffffffffffffffffffff", {"int:340282366920938463463374607431768211455"}},
        {"0o3777777777777777777777777777777777777777777", {"int:340282366920938463463374607431768211455"}},
        {"1e5", {"float:100000.000000"}},
        {"1e", {"int:1", "id:e"}},
        {"1e+", {"int:1", "id:e", "sym:+"}},
        {"1e-2", {"float:0.010000"}},
        {"1.e1", {"float:10.000000"}},
        {".5", {"float:0.500000"}},
        {"5.", {"float:5.000000"}},
        {"2.5ns", {"dur:2.500000ns"}},
        {"100dt", {"dur:100.000000dt"}},
        {"3\u00B5s", {"dur:3.000000us"}},
        {"3\u03BCs", {"dur:3.000000us"}},
        {"4us 5ms 6s", {"dur:4.000000us", "dur:5.000000ms", "dur:6.000000s"}},
        {"2im", {"im:2.000000"}},
        {"1.5im", {"im:1.500000"}},
        {"2 ns", {"int:2", "id:ns"}},
        {"2nsx", {"int:2", "id:nsx"}},
        {"2s$", {"dur:2.000000s", "id:$"}},
        {"$0", {"id:$0"}},
        {"a$b", {"id:a$b"}},
        {"\u03C0", {"id:\u03C0"}},
        {"x\u0663", {"id:x\u0663"}},  // an Arabic-Indic digit continues a word
        {"ctrl @ x q;", {"id:ctrl", "sym:@", "id:x", "id:q", "sym:;"}},
        {"x;\n@vop.max_iterations 4\nwhile", {"id:x", "sym:;", "@vop.max_iterations|4", "id:while"}},
        {"@bind x  \r\n", {"@bind|x"}},
        {"@ x", {"sym:@", "id:x"}},
        {"a @b", {"id:a", "sym:@", "id:b"}},
        {"\"a'b\"", {"str:a'b"}},
        {"'ab\"c'", {"str:ab\"c"}},
        {"''", {"str:"}},
        {"#pragma foo", {"pragma:foo"}},
        {"#pragmatic", {"pragma:tic"}},
        {"pragma  keep this \nx", {"pragma:keep this", "id:x"}},
        {"x = pragma;", {"id:x", "sym:=", "id:pragma", "sym:;"}},
        {"x = #pragma y", {"id:x", "sym:=", "pragma:y"}},
        {"# x", {"sym:#", "id:x"}},
        {"a /* x */ b", {"id:a", "id:b"}},
        {"a<<=b", {"id:a", "sym:<<=", "id:b"}},
        {"a<=b", {"id:a", "sym:<=", "id:b"}},
        {"a--b", {"id:a", "sym:-", "sym:-", "id:b"}},
        {"a**=b**c", {"id:a", "sym:**=", "id:b", "sym:**", "id:c"}},
        {"x->y", {"id:x", "sym:->", "id:y"}},
        {"a>>b>=c", {"id:a", "sym:>>", "id:b", "sym:>=", "id:c"}},
        {"{}[]()", {"sym:{", "sym:}", "sym:[", "sym:]", "sym:(", "sym:)"}},
        {"defcal x $0 { play(d, w); }", {"cal0:defcal x $0 { play(d, w); }"}},
        {"defcal x { \"}\" /* } */ // }\n }", {"cal0:defcal x { \"}\" /* } */ // }\n }"}},
        {"cal { { } } x", {"cal1:cal { { } }", "id:x"}},
        {"cal }", {"cal1:cal }"}},
        {"defcalgrammar \"openpulse\";", {"cal2:defcalgrammar \"openpulse\";"}},
        {"defcalgrammar { ; } };", {"cal2:defcalgrammar { ; } };"}},
        {"x = defcal;", {"id:x", "sym:=", "id:defcal", "sym:;"}},
        {"x; cal {}", {"id:x", "sym:;", "cal1:cal {}"}},
        {"@a\ncal {}", {"@a|", "cal1:cal {}"}},
        {"calx {}", {"id:calx", "sym:{", "sym:}"}},
        {"a\rb", {"id:a", "id:b"}},
    };
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it; the streamed
    // text names the row.
    for (const auto& c : cases) {
        EXPECT_EQ(sketches(c.text), c.tokens) << "text: " << c.text;
    }
}

// A wide integer's high half shares its token's room with the text: the text stays empty, and
// a copied token keeps the whole value.
// An operand `r[i]` written in one piece reads as with spaces between its tokens, whatever
// its position is written as, at every place, and as far as the text goes.
TEST(QasmLex, IndexedOperandsReadAsTheirTokensApart) {
    // Rows go from plain digits, short and long, to positions that are something else:
    // underscores, hex, a float, a duration, a word, a range, nothing at all. A quick path for
    // `r[i]` must give these up without losing or joining a token.
    const std::vector<LexCase> cases = {
        {"q[12]", {"id:q", "sym:[", "int:12", "sym:]"}},
        {"q[0]", {"id:q", "sym:[", "int:0", "sym:]"}},
        {"q[007]", {"id:q", "sym:[", "int:7", "sym:]"}},
        {"q[123456789]", {"id:q", "sym:[", "int:123456789", "sym:]"}},
        {"q[12345678901234]", {"id:q", "sym:[", "int:12345678901234", "sym:]"}},
        {"q[1_0]", {"id:q", "sym:[", "int:10", "sym:]"}},
        {"q[0x1f]", {"id:q", "sym:[", "int:31", "sym:]"}},
        {"q[1.5]", {"id:q", "sym:[", "float:1.500000", "sym:]"}},
        {"q[2ns]", {"id:q", "sym:[", "dur:2.000000ns", "sym:]"}},
        {"q[3im]", {"id:q", "sym:[", "im:3.000000", "sym:]"}},
        {"q[]", {"id:q", "sym:[", "sym:]"}},
        {"q[i]", {"id:q", "sym:[", "id:i", "sym:]"}},
        {"q[4:5]", {"id:q", "sym:[", "int:4", "sym::", "int:5", "sym:]"}},
        {"q[4]]", {"id:q", "sym:[", "int:4", "sym:]", "sym:]"}},
    };
    // Each operand is tried with four continuations: a line end soon after, the end of the text
    // right at the `]`, a second operand on the same line, and a second statement on the next
    // line. The leading `h ` puts the operand at column 3.
    for (const LexCase& c : cases) {
        for (const std::string& after : {std::string(";\n"), std::string(""), std::string(", r[3]; // and more\n"),
                                         std::string(";\nx r[3];\n// and more\n")}) {
            const std::string text = "h " + c.text + after;
            std::vector<std::string> expected = {"id:h"};
            expected.insert(expected.end(), c.tokens.begin(), c.tokens.end());
            // This also holds for the tail that goes on to a second line, so its first semicolon
            // is added here and the remaining tokens by the last condition below. The empty tail
            // adds nothing.
            if (after.starts_with(";")) expected.push_back("sym:;");
            if (after.starts_with(",")) {
                for (const char* t : {"sym:,", "id:r", "sym:[", "int:3", "sym:]", "sym:;"}) expected.push_back(t);
            }
            if (after.starts_with(";\nx")) {
                for (const char* t : {"id:x", "id:r", "sym:[", "int:3", "sym:]", "sym:;"}) expected.push_back(t);
            }
            EXPECT_EQ(sketches(text), expected) << text;
            // Each token's place is where its text stands.
            const auto tokens = qasm_lex(text);
            ASSERT_TRUE(tokens.ok());
            // With no line feed `find` returns `npos`, and adding 1 wraps it to 0, which the loop
            // reads as "there is no second line".
            const std::size_t second_line = text.find('\n') + 1;
            for (const Token& t : *tokens) {
                const bool later = second_line != 0 && t.start >= second_line;
                EXPECT_EQ(t.line, later ? 2u : 1u);
                // These texts are ASCII, so byte offsets and columns differ only by the line's
                // start. In `h q[12];` followed by `x r[3];`, the second line starts at byte 9, so
                // `r` at byte 11 has column 3.
                EXPECT_EQ(t.column, t.start + 1 - (later ? second_line : 0));
                // Only symbols are compared with their slice of the source, since an integer's
                // text is empty by design.
                if (t.kind == TokenKind::Symbol) { EXPECT_EQ(text.substr(t.start, t.end - t.start), t.text.view()); }
            }
        }
    }
}

// The three values use the halves differently: 2^128 - 1 fills both, 2^64 has a low half of zero,
// and 7 fits in the low half. If `text` and the high half were confused, the first two would show
// a text that is not empty or lose their upper bits.
TEST(QasmLex, WideIntegersKeepAnEmptyText) {
    auto lexed = qasm_lex("x = 340282366920938463463374607431768211455 + 18446744073709551616 + 7;");
    ASSERT_TRUE(lexed.ok());
    const std::vector<Token>& t = *lexed;
    ASSERT_EQ(t.size(), 8u);
    const UInt128 all = ~UInt128{0};
    const UInt128 two64 = UInt128{1} << 64;
    // Copied before the checks, so the loop can hold the copy to the same value as its source.
    const Token copy = t[2];
    for (const auto& [token, value] : {std::pair{t[2], all}, std::pair{t[4], two64}, std::pair{t[6], UInt128{7}},
                                       std::pair{copy, all}}) {
        EXPECT_EQ(token.kind, TokenKind::Integer);
        // Emptiness is asked three ways, by `empty()`, by comparison and by conversion to a
        // string, because each may read the shared room by its own route.
        EXPECT_TRUE(token.text.empty());
        EXPECT_EQ(token.text, "");
        EXPECT_EQ(std::string(token.text), "");
        EXPECT_TRUE(token.integer() == value);
    }
    EXPECT_EQ(t[0].text, "x");
    EXPECT_EQ(t[3].text, "+");
    // Pins the token's size, so a field that makes tokens larger fails here and has to be a
    // deliberate choice.
    EXPECT_EQ(sizeof(Token), 40u);
}

TEST(QasmLex, EveryOperatorAlone) {
    const std::vector<std::string> operators = {
        "**=", "<<=", ">>=", "->", "**", "==", "!=", "<=", ">=", "&&", "||", "<<", ">>", "++", "+=", "-=",
        "*=",  "/=",  "%=",  "&=", "|=", "^=", "~=", ";",  ",",  "(",  ")",  "[",  "]",  "{",  "}",  "=",
        "+",   "-",   "*",   "/",  "%",  "<",  ">",  "^",  "@",  ":",  "!",  "~",  "&",  "|",  "#",
    };
    // Guards the list itself: an operator dropped by mistake in an edit would otherwise just go
    // untested.
    ASSERT_EQ(operators.size(), 47u);
    for (const auto& op : operators) {
        EXPECT_EQ(sketches("x " + op + " y"), (std::vector<std::string>{"id:x", "sym:" + op, "id:y"})) << op;
    }
    // Longest match first, then what is left.
    EXPECT_EQ(sketches("a***=b"), (std::vector<std::string>{"id:a", "sym:**", "sym:*=", "id:b"}));
    // Matching is greedy from the left and does not look for a better split. At the first byte
    // `<<=` fails because the third character is `<`, so `<<` is taken and `<=` is left; the split
    // `<`, `<<=` is not tried.
    EXPECT_EQ(sketches("<<<="), (std::vector<std::string>{"sym:<<", "sym:<="}));
    EXPECT_EQ(sketches("->="), (std::vector<std::string>{"sym:->", "sym:="}));
}

// A refused text and its diagnostic. Line and column count from 1, and `length` counts characters,
// not bytes: the three-byte euro sign has length 1. A span stays on its first line, so an unclosed
// `defcal x {` with more lines below it has length 10.
struct ErrorCase {
    std::string text;
    std::string message;
    std::string code;
    std::uint32_t line, column, length;
};

// Something left open is reported where it opened, not where the text ran out. Inside a
// calibration block the inner fault wins: in `defcal x { 'y` the string at column 12 is named, not
// the unclosed body.
TEST(QasmLex, Errors) {
    // Three rows are 2^128, one past the largest integer, in decimal, hex and octal. `1_0.2_0.3`
    // is quoted without its underscores as `10.20.3`, yet its length of 9 counts the source as
    // written; hex numbers are quoted with their underscores. The row with a zero byte needs the
    // explicit size 2, since a plain literal would stop before that byte.
    const std::vector<ErrorCase> cases = {
        {"x.y", "unexpected character '.'", "Q001", 1, 2, 1},
        {"a ? b", "unexpected character '?'", "Q001", 1, 3, 1},
        {"\\", "unexpected character '\\\\'", "Q001", 1, 1, 1},
        {"`", "unexpected character '`'", "Q001", 1, 1, 1},
        {std::string("a\0", 2), "unexpected character '\\0'", "Q001", 1, 2, 1},
        {"\a", "unexpected character '\\u{7}'", "Q001", 1, 1, 1},
        {"\xEF\xBB\xBFOPENQASM 3;", "unexpected character '\\u{feff}'", "Q001", 1, 1, 1},
        {"x \u0301", "unexpected character '\\u{301}'", "Q001", 1, 3, 1},
        {"\u00E9\u20AC", "unexpected character '\u20AC'", "Q001", 1, 2, 1},
        {"0x", "a number that does not read: 0x", "Q002", 1, 1, 2},
        {"0o", "a number that does not read: 0o", "Q002", 1, 1, 2},
        {"0x1g", "a number that does not read: 0x1g", "Q002", 1, 1, 4},
        {"0b12", "a number that does not read: 0b12", "Q002", 1, 1, 4},
        {"0o8", "a number that does not read: 0o8", "Q002", 1, 1, 3},
        {"0x_", "a number that does not read: 0x_", "Q002", 1, 1, 3},
        {"x = 1.2.3;", "a number that does not read: 1.2.3", "Q002", 1, 5, 5},
        {"1_0.2_0.3", "a number that does not read: 10.20.3", "Q002", 1, 1, 9},
        {"340282366920938463463374607431768211456",
         "a number that does not read: 340282366920938463463374607431768211456", "Q002", 1, 1, 39},
        {"0x1_00000000000000000000000000000000",
         "a number that does not read: 0x1_00000000000000000000000000000000", "Q002", 1, 1, 36},
        {"0o4000000000000000000000000000000000000000000",
         "a number that does not read: 0o4000000000000000000000000000000000000000000", "Q002", 1, 1, 45},
        {"\"abc\nx\"", "a string that is not closed on its line", "Q003", 1, 1, 4},
        {"x 'ab", "a string that is not closed on its line", "Q003", 1, 3, 3},
        {"a\n /* x\n", "a `/*` comment that is not closed", "Q003", 2, 2, 4},
        {"x;\n\ndefcal x {\n  y;\n", "a `defcal` whose body is not closed", "Q003", 3, 1, 10},
        {"cal { { }", "a `cal` block that is not closed", "Q003", 1, 1, 9},
        {"defcalgrammar \"openpulse\"", "a `defcalgrammar` with no `;`", "Q003", 1, 1, 25},
        {"defcal x { 'y\n }", "a string that is not closed on its line", "Q003", 1, 12, 2},
        {"cal {\n /* }", "a `/*` comment that is not closed", "Q003", 2, 2, 4},
    };
    for (const auto& c : cases) {
        auto lexed = qasm_lex(c.text);
        // ASSERT, because `diagnostic()` is read next and belongs to a failed result only. It ends
        // the whole test at the first text that lexes by mistake.
        ASSERT_FALSE(lexed.ok()) << "text: " << c.text;
        const auto& d = lexed.diagnostic();
        EXPECT_EQ(d.message, c.message) << "text: " << c.text;
        EXPECT_EQ(d.code, c.code) << "text: " << c.text;
        ASSERT_TRUE(d.position.has_value());
        EXPECT_EQ(*d.position, (vop::qasm::SourcePosition{c.line, c.column, c.length})) << "text: " << c.text;
    }
}

// Positions are 32-bit: a text of 4 GiB is refused before a byte of it is read, so an
// address range that is reserved but never touched stands in for it.
TEST(QasmLex, TextsOf4GiBOrMoreAreRefused) {
    // The smallest refused size, 2^32 bytes: one more than a 32-bit offset can express.
    const std::size_t size = std::size_t{1} << 32;
    // `PROT_NONE` makes the check strict: a read of any byte in the range would fault and end the
    // test program. `MAP_NORESERVE` asks for no swap to back the 4 GiB.
    void* region = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (region == MAP_FAILED) GTEST_SKIP() << "no 4 GiB address range to reserve";
    auto lexed = qasm_lex(std::string_view(static_cast<const char*>(region), size));
    // Released before the assertions, since a failing ASSERT returns at once and would leave the
    // range mapped. The diagnostic is read after this, so it must not point into the text.
    munmap(region, size);
    ASSERT_FALSE(lexed.ok());
    EXPECT_EQ(lexed.diagnostic().code, "Q001");
    EXPECT_EQ(lexed.diagnostic().message,
              "a program text of 4 GiB or more is too large to read; split it into smaller programs");
    // The refusal concerns the text as a whole, so there is no place to point at.
    EXPECT_FALSE(lexed.diagnostic().position.has_value());
}

// Values past the range of a double are accepted, not refused: too large becomes infinity and too
// small becomes zero. The results are compared as doubles, since six printed decimals could not
// tell these cases apart.
TEST(QasmLex, FloatsReadCorrectlyRounded) {
    auto lexed = qasm_lex("1e400 0.1 1e-400 2.2250738585072014e-308 1_0.5e1_0");
    ASSERT_TRUE(lexed.ok()) << lexed.diagnostic().message;
    ASSERT_EQ(lexed->size(), 6u);  // "e1_0": the exponent stops before the underscore
    EXPECT_EQ((*lexed)[0].number, std::numeric_limits<double>::infinity());
    EXPECT_EQ((*lexed)[1].number, 0.1);
    EXPECT_EQ((*lexed)[2].number, 0.0);
    // The smallest normal double, where a reading that rounds in two steps is most likely to slip.
    EXPECT_EQ((*lexed)[3].number, 2.2250738585072014e-308);
    // Underscores are allowed in the digits before the exponent: `1_0.5e1` is 10.5 times 10, which
    // is 105. The `_0` left over becomes the sixth token, from five written words.
    EXPECT_EQ((*lexed)[4].number, 105.0);
    EXPECT_EQ(sketch((*lexed)[5]), "id:_0");
}

TEST(QasmLex, PositionsCountCharactersAndLines) {
    // By bytes, π takes 0 and 1, `=` is at 3, `1` at 5 and `;` at 6; the line end takes 7 and 8,
    // `h` is at 11, the annotation runs from 16 up to the line feed at 20, and `x` is at 21. The
    // offsets below follow from this.
    auto lexed = qasm_lex("\u03C0 = 1;\r\n  h q;\n@a b\nx");
    ASSERT_TRUE(lexed.ok());
    const auto& t = *lexed;
    ASSERT_EQ(t.size(), 9u);
    // π takes two bytes and one column.
    EXPECT_EQ(t[0].line, 1u);
    EXPECT_EQ(t[0].column, 1u);
    EXPECT_EQ(t[0].start, 0u);
    EXPECT_EQ(t[0].end, 2u);
    EXPECT_EQ(t[1].column, 3u);
    EXPECT_EQ(t[1].start, 3u);
    // The semicolon is at byte 6, which would be column 7 if bytes were counted; the two-byte π
    // brings it to 6.
    EXPECT_EQ(t[3].column, 6u);
    // The carriage return counts one column, and the pair ends one line.
    EXPECT_EQ(t[4].line, 2u);
    EXPECT_EQ(t[4].column, 3u);
    EXPECT_EQ(t[4].start, 11u);
    // An annotation ends at the line feed that stopped it.
    EXPECT_EQ(t[7].kind, TokenKind::Annotation);
    EXPECT_EQ(t[7].line, 3u);
    EXPECT_EQ(t[7].column, 1u);
    EXPECT_EQ(t[7].start, 16u);
    EXPECT_EQ(t[7].end, 20u);
    EXPECT_EQ(t[8].line, 4u);

    // A carriage return alone ends a line as a line feed does.
    auto cr = qasm_lex("a\rb");
    ASSERT_TRUE(cr.ok());
    EXPECT_EQ((*cr)[1].line, 2u);
    EXPECT_EQ((*cr)[1].column, 1u);
}

// Files saved with carriage returns alone read as the language's grammar says: a carriage
// return ends a line comment, a pragma's and an annotation's text, a string's line, and counts
// a line wherever lines are counted; a carriage return and line feed end one line.
TEST(QasmLex, ALoneCarriageReturnEndsALine) {
    // Each text is written once with `|` for a line end and then run with the three ways of ending
    // a line, so the expected tokens and lines are the same for all three.
    for (const std::string end : {"\n", "\r", "\r\n"}) {
        // Replaces each `|` and resumes the search after the inserted line end. These texts
        // therefore cannot use `|` as an operator.
        const auto with = [&end](std::string text) {
            for (std::size_t at = text.find('|'); at != std::string::npos; at = text.find('|', at + end.size())) {
                text.replace(at, 1, end);
            }
            return text;
        };
        // Names the line end in words, because the raw control characters would not be readable in
        // a failure message.
        SCOPED_TRACE(end == "\n" ? "line feeds" : end == "\r" ? "carriage returns" : "both");
        EXPECT_EQ(sketches(with("x; // note|y;")), (std::vector<std::string>{"id:x", "sym:;", "id:y", "sym:;"}));
        EXPECT_EQ(sketches(with("#pragma keep  |y;")), (std::vector<std::string>{"pragma:keep", "id:y", "sym:;"}));
        EXPECT_EQ(sketches(with("@bind x |y;")), (std::vector<std::string>{"@bind|x", "id:y", "sym:;"}));
        EXPECT_EQ(sketches(with("pragma a b|y;")), (std::vector<std::string>{"pragma:a b", "id:y", "sym:;"}));
        // The first `}` is inside a line comment and does not close the block; the one on the next
        // line does. If the line end did not end the comment, the block would be unclosed. The
        // block's text keeps its line ends as written, so the expected string goes through `with`
        // too.
        EXPECT_EQ(sketches(with("cal { // }|}")), (std::vector<std::string>{"cal1:" + with("cal { // }|}")}));

        // The line and column of each token after lines of every kind.
        const std::string text = with("a;|// c|/* b| */ b;||  'q'|#pragma p|@k v|cal {|}|x");
        auto lexed = qasm_lex(text);
        ASSERT_TRUE(lexed.ok()) << vop::qasm::diagnostic_text(lexed.diagnostic());
        const std::vector<std::pair<std::uint32_t, std::uint32_t>> places = {
            {1, 1}, {1, 2}, {4, 5}, {4, 6}, {6, 3}, {7, 1}, {8, 1}, {9, 1}, {11, 1}};
        ASSERT_EQ(lexed->size(), places.size());
        for (std::size_t i = 0; i < places.size(); ++i) {
            EXPECT_EQ((*lexed)[i].line, places[i].first) << "token " << i;
            EXPECT_EQ((*lexed)[i].column, places[i].second) << "token " << i;
        }
        // A pragma's and an annotation's span ends at the line end (a pair at its line feed).
        EXPECT_EQ(text.substr((*lexed)[5].end - (end == "\r\n" ? 1 : 0), end.size()), end);
        // With a carriage return and line feed, `end` stands on the line feed, so one step back is
        // needed to see the pair. With a single character `end` is already on it.
        EXPECT_EQ(text.substr((*lexed)[6].end - (end == "\r\n" ? 1 : 0), end.size()), end);

        // Diagnostics count the same lines, and a span stops at its line's end (of a pair, at the
        // line feed: the carriage return before it counts one column).
        const std::uint32_t pair = end == "\r\n" ? 1 : 0;
        // `'ab` is three characters, so its span is 3 long, or 4 where a carriage return stands
        // before the line feed. The last row points at a single bad byte, and the row with `?` at
        // a single character, so neither gets the extra column.
        const std::vector<ErrorCase> errors = {
            {with("x;|'ab|cd'"), "a string that is not closed on its line", "Q003", 2, 1, 3 + pair},
            {with("x;||  /* y|z"), "a `/*` comment that is not closed", "Q003", 3, 3, 4 + pair},
            {with("x;|// c|? y"), "unexpected character '?'", "Q001", 3, 1, 1},
            {with("x;|cal { y|"), "a `cal` block that is not closed", "Q003", 2, 1, 7 + pair},
            {with("x;||ab\xFF"), "a byte that is not valid UTF-8: 0xff", "Q001", 3, 3, 1},
        };
        for (const auto& c : errors) {
            auto failed = qasm_lex(c.text);
            ASSERT_FALSE(failed.ok()) << c.text;
            EXPECT_EQ(failed.diagnostic().message, c.message);
            EXPECT_EQ(failed.diagnostic().code, c.code);
            EXPECT_EQ(*failed.diagnostic().position, (vop::qasm::SourcePosition{c.line, c.column, c.length})) << c.text;
        }
    }
}

TEST(QasmLex, LinesAdvanceInsideCommentsAndBlocks) {
    auto lexed = qasm_lex("/* a\nb */ x; cal {\n\n} \u00E9y");
    ASSERT_TRUE(lexed.ok());
    const auto& t = *lexed;
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].line, 2u);
    EXPECT_EQ(t[0].column, 6u);
    EXPECT_EQ(t[2].kind, TokenKind::CalBlock);
    EXPECT_EQ(t[2].column, 9u);
    EXPECT_EQ(t[3].line, 4u);
    EXPECT_EQ(t[3].column, 3u);
    EXPECT_EQ(t[3].text, "\u00E9y");
}

// The span includes the unit or `im`, although the value is held apart from it: `2.5ns` covers
// bytes 2 up to 7 and `3im` bytes 8 up to 11.
TEST(QasmLex, NumberSpansCoverTheirSuffix) {
    auto lexed = qasm_lex("x 2.5ns 3im 4");
    ASSERT_TRUE(lexed.ok());
    EXPECT_EQ((*lexed)[1].start, 2u);
    EXPECT_EQ((*lexed)[1].end, 7u);
    EXPECT_EQ((*lexed)[2].end, 11u);
    EXPECT_EQ((*lexed)[3].end, 13u);
}

// The rows cover a byte that cannot occur, sequences cut short, an overlong form, a surrogate, a
// value above U+10FFFF and a stray continuation byte. The message names the byte where the bad
// sequence starts. Comments and strings are checked as well, and columns still count characters:
// after `é` the bad byte is at column 2.
TEST(QasmLex, InvalidUtf8IsADiagnostic) {
    const std::vector<ErrorCase> cases = {
        {"x;\nab\xFF", "a byte that is not valid UTF-8: 0xff", "Q001", 2, 3, 1},
        {"\xC3", "a byte that is not valid UTF-8: 0xc3", "Q001", 1, 1, 1},
        {"// \xC0\xAF", "a byte that is not valid UTF-8: 0xc0", "Q001", 1, 4, 1},
        {"\"\xED\xA0\x80\"", "a byte that is not valid UTF-8: 0xed", "Q001", 1, 2, 1},
        {"\xF4\x90\x80\x80", "a byte that is not valid UTF-8: 0xf4", "Q001", 1, 1, 1},
        {"\u00E9\x80", "a byte that is not valid UTF-8: 0x80", "Q001", 1, 2, 1},
        {"abcdefgh\xE2\x82", "a byte that is not valid UTF-8: 0xe2", "Q001", 1, 9, 1},
    };
    for (const auto& c : cases) {
        auto lexed = qasm_lex(c.text);
        ASSERT_FALSE(lexed.ok()) << "text: " << c.text;
        EXPECT_EQ(lexed.diagnostic().message, c.message);
        EXPECT_EQ(lexed.diagnostic().code, c.code);
        EXPECT_EQ(*lexed.diagnostic().position, (vop::qasm::SourcePosition{c.line, c.column, c.length}));
    }
    // The other side of the limit: four-byte characters are accepted up to U+10FFFF, the last code
    // point.
    EXPECT_TRUE(qasm_lex("// \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF").ok());
}

// The lexer reads short decimals one way when 32 bytes or more follow them and another near
// the text's end: each case is read both ways, alone and before a long tail.
TEST(QasmLex, NumbersReadAlikeMidTextAndAtItsEnd) {
    // The lengths sit around the places where a fast reading has to change its way: eight digits
    // and nine, the largest 64-bit value and the one after it, the largest 128-bit value and the
    // one after it. The other rows begin with digits and then turn into something else, such as a
    // unit, a float or hex.
    const std::vector<LexCase> cases = {
        {"7", {"int:7"}},
        {"12345678", {"int:12345678"}},
        {"123456789", {"int:123456789"}},
        {"00000001", {"int:1"}},
        {"1234567890123456789", {"int:1234567890123456789"}},
        {"18446744073709551615", {"int:18446744073709551615"}},  // 2^64 - 1
        {"18446744073709551616", {"int:18446744073709551616"}},  // 2^64
        {"99999999999999999999", {"int:99999999999999999999"}},
        {"340282366920938463463374607431768211455", {"int:340282366920938463463374607431768211455"}},
        {"340282366920938463463374607431768211456",
         {"error: line 1: a number that does not read: 340282366920938463463374607431768211456 [Q002]"}},
        {"q[1023];", {"id:q", "sym:[", "int:1023", "sym:]", "sym:;"}},
        {"12ns", {"dur:12.000000ns"}},
        {"12$", {"int:12", "id:$"}},
        {"12.5.", {"error: line 1: a number that does not read: 12.5. [Q002]"}},
        {"0x1f", {"int:31"}},
        {"1_2", {"int:12"}},
        {"3im", {"im:3.000000"}},
        {"1.5e3", {"float:1500.000000"}},
        {"5.", {"float:5.000000"}},
        {"5.)", {"float:5.000000", "sym:)"}},
    };
    // Forty blanks leave more than the 32 bytes needed for the mid-text way, even right after the
    // number.
    const std::string tail(40, ' ');
    for (const auto& c : cases) {
        EXPECT_EQ(sketches(c.text), c.tokens) << "text: " << c.text;
        std::vector<std::string> with_tail = c.tokens;
        // `rfind` with position 0 tests for a prefix. A refused text is expected to give the very
        // same single entry with the tail behind it; other texts gain the word `end`.
        if (with_tail.empty() || with_tail[0].rfind("error", 0) != 0) with_tail.push_back("id:end");
        EXPECT_EQ(sketches(c.text + tail + "end"), with_tail) << "text: " << c.text << " before a tail";
    }
}

// Decimals read to the nearest double, as strtod rounds them, near the end and mid-text.
TEST(QasmLex, DecimalsReadToTheNearestDouble) {
    // The rows differ in how many digits they have on each side of the point and in whether the
    // digits, taken as one integer, fit a double exactly.
    const std::vector<std::string> decimals = {
        "0.1", "3.125", "0.0", "0.", "12345678.12345678", "0.12345678", "0.123456789", "1.000000001",
        "90071992.54740992",    // 2^53 digits over 10^8
        "90071992.54740993",    // one more: not exact in a double
        "9007199254740993.0",   // the same past 16 digits
        "123456789012345678.9", "0.0000000000000000001", "00000000.00000001",
    };
    const std::string tail(40, ' ');
    for (const auto& decimal : decimals) {
        for (const std::string& text : {decimal, decimal + tail + "x"}) {
            auto lexed = qasm_lex(text);
            ASSERT_TRUE(lexed.ok()) << text;
            ASSERT_EQ((*lexed)[0].kind, TokenKind::Float) << text;
            // Compared with `==`, so a result off by one unit in the last place fails.
            EXPECT_EQ((*lexed)[0].number, std::strtod(decimal.c_str(), nullptr)) << text;
            // The trailing point belongs to the number: `0.` ends at byte 2.
            EXPECT_EQ((*lexed)[0].end, decimal.size()) << text;
        }
    }
}

// `token` is an index into the list. `line` and `column` count from 1 in characters, while `start`
// and `end` count bytes from 0, with `end` one past the token.
struct PlaceCase {
    std::string text;
    std::size_t token;
    std::uint32_t line, column, start, end;
};

// Columns count characters: bytes past a non-ASCII character on its line count less.
TEST(QasmLex, ColumnsAroundNonAsciiTabsAndLineEnds) {
    // With ten two-byte letters in front, the `1` of `q[1]` is at byte 23 but column 14. A tab
    // counts one column like any other character: in the row with tabs the `1` is at byte 5,
    // column 6.
    const std::vector<PlaceCase> cases = {
        {"\u00E9 \u03C0 x", 2, 1, 5, 6, 7},
        {"\u00E9 \u03C0 x 12 [", 4, 1, 10, 11, 12},
        {"x = 1; // \u00E9", 3, 1, 6, 5, 6},      // a non-ASCII character after the tokens
        {"\u00E9;\nab", 2, 2, 1, 4, 6},           // and on the line before
        {"/* \u00E9\n */ y", 0, 2, 5, 10, 11},
        {"'\u00E9' z", 1, 1, 5, 5, 6},
        {"\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9 q[1];", 3, 1, 14, 23, 24},
        {"a\r\nb", 1, 2, 1, 3, 4},
        {"a\r\n\r\nb", 1, 3, 1, 5, 6},
        {"\tx\t=\t1", 2, 1, 6, 5, 6},
        {"x // to the end", 0, 1, 1, 0, 1},
        {"x //", 0, 1, 1, 0, 1},
        {"x;\n\n\n  y", 2, 4, 3, 7, 8},
        {"q[1", 2, 1, 3, 2, 3},
    };
    for (const auto& c : cases) {
        auto lexed = qasm_lex(c.text);
        ASSERT_TRUE(lexed.ok()) << c.text;
        // Stops before the index is used, should the text give fewer tokens than the row expects.
        ASSERT_LT(c.token, lexed->size()) << c.text;
        const Token& t = (*lexed)[c.token];
        EXPECT_EQ(t.line, c.line) << c.text;
        EXPECT_EQ(t.column, c.column) << c.text;
        EXPECT_EQ(t.start, c.start) << c.text;
        EXPECT_EQ(t.end, c.end) << c.text;
    }
}

// Text is compared by address and size, not by content, so both tokens must come from lexing the
// same buffer; two equal strings held apart would not match. The `memcmp` compares the low half
// byte for byte.
bool same_token(const Token& a, const Token& b) {
    return a.kind == b.kind && a.text.data() == b.text.data() && a.text.size() == b.text.size() &&
           a.line == b.line && a.column == b.column && a.start == b.start && a.end == b.end &&
           a.integer() == b.integer() && std::memcmp(&a.integer_low, &b.integer_low, sizeof a.integer_low) == 0 &&
           a.unit == b.unit && a.cal_kind == b.cal_kind;
}

// The stream gives the whole list's tokens and diagnostic however its fills split the text.
TEST(QasmLex, StreamFillsSplitAnywhere) {
    // Holds a token of each kind that `sketch` knows, with non-ASCII letters, a comment over two
    // lines and both `\n` and `\r\n` line ends, so that small fills stop between very different
    // neighbours.
    std::string mixed =
        "OPENQASM 3.0;\n#pragma keep \u00E9\n@bind x  \r\ncal { \"}\" }\ndefcal x $0 { play(d); }\n"
        "\u03C0 = 1_000 + 0x_ff * 2.5ns - 3im; // \u00E9\n/* a\n b */ h q[7];\r\n\tcx q[1], q[2];\n";
    // Each round adds 17 tokens, 204 in all, so steps of 64 and 129 still need several fills. The
    // positions run from 0 to 1067 and so have one to four digits.
    for (int k = 0; k < 12; ++k) mixed += "rz(0.125) q[" + std::to_string(k * 97) + "]; x = 'a' ** 2 <<= 1;\n";
    // The same text with carriage returns alone for its line ends.
    std::string returns;
    // A lone line feed becomes a carriage return. For a pair, the carriage return has already been
    // copied and the line feed is dropped, so the line count stays the same.
    for (std::size_t i = 0; i < mixed.size(); ++i) {
        if (mixed[i] == '\n' && (i == 0 || mixed[i - 1] != '\r')) returns += '\r';
        else if (mixed[i] != '\n') returns += mixed[i];
    }
    // And a token at every byte, as many as the text can hold.
    const std::vector<std::string> texts = {mixed,   mixed + "y = 1.2.3;", mixed + "z ?",
                                            "",      returns,              returns + "z ?",
                                            std::string(1500, ';') + "[]()"};
    // Two kinds of refusal, a bad number and a bad character, stand at the end of a long text, so
    // the small steps reach them after many good fills.
    for (const auto& text : texts) {
        const auto whole = qasm_lex(text);
        for (std::size_t step : {1u, 2u, 3u, 5u, 64u, 129u, 4096u}) {
            QasmTokenStream stream(text);
            std::vector<Token> tokens;
            std::optional<vop::qasm::Diagnostic> failure;
            // The body runs before the test, so the empty text gets a fill too. The list is not
            // cleared between fills: the second argument is the size the list should reach, hence
            // the current size plus the step.
            do {
                if (auto read = stream.fill(tokens, tokens.size() + step); !read) failure = read.diagnostic();
            } while (!failure && !stream.finished());
            ASSERT_EQ(failure.has_value(), !whole.ok()) << "step " << step;
            if (failure) {
                EXPECT_EQ(*failure, whole.diagnostic()) << "step " << step;
                // The diagnostic ends the stream: a later fill gives it again and no token.
                const std::size_t held = tokens.size();
                auto again = stream.fill(tokens, held + step);
                ASSERT_FALSE(again.ok());
                EXPECT_EQ(again.diagnostic(), whole.diagnostic());
                // A repeated fill after a failure must leave the list as it was, or a caller that
                // retries would see tokens twice.
                EXPECT_EQ(tokens.size(), held);
                // A failed whole lex has no list to compare the earlier tokens with.
                continue;
            }
            // ASSERT, since the loop below indexes both lists by the same position.
            ASSERT_EQ(tokens.size(), whole->size()) << "step " << step;
            for (std::size_t i = 0; i < tokens.size(); ++i) {
                EXPECT_TRUE(same_token(tokens[i], (*whole)[i])) << "step " << step << ", token " << i;
            }
        }
    }
}

// A fill makes its slots a run at a time, never more than the text left could give tokens: a
// small text's fill touches little past its tokens, however many it asks for.
TEST(QasmLex, AFillOfASmallTextMakesFewSlots) {
    const std::string bell = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c;\nh q[0];\n"
                             "cx q[0], q[1];\nc = measure q;\n";
    // The last text is the extreme case: 300 tokens in 300 bytes, so the limit below leaves no
    // spare slot at all.
    for (const std::string& text : {bell, std::string("x"), std::string(300, ';')}) {
        QasmTokenStream stream(text);
        std::vector<Token> tokens;
        ASSERT_TRUE(stream.fill(tokens, 4096).ok());
        EXPECT_TRUE(stream.finished());
        EXPECT_EQ(tokens.size(), qasm_lex(text)->size());
        // A token takes at least one byte, so the text's size is an upper bound on its tokens.
        // Making room for the 4096 asked for would exceed it for each of these texts.
        EXPECT_LE(tokens.capacity(), text.size()) << text;
    }
}

// A whole text's lex reserves room for the tokens it estimates; where the estimate holds them
// all (no tokens touching, as in a long list of gate calls) the list is never moved nor grown
// for slots past its last token.
TEST(QasmLex, AWholeLexKeepsToTheRoomItReserved) {
    std::string text;
    // A line such as `cx q[5], q[5];` has 11 tokens, which gives the 33000 expected below. The two
    // remainders vary the indices between one and two digits.
    for (int k = 0; k < 3000; ++k) text += "cx q[" + std::to_string(k % 97) + "], q[" + std::to_string(k % 89) + "];\n";
    const std::size_t estimate = vop::qasm::lex_detail::token_estimate(text);
    const auto tokens = qasm_lex(text);
    ASSERT_TRUE(tokens.ok());
    EXPECT_EQ(tokens->size(), 3000u * 11);
    EXPECT_LE(tokens->size(), estimate);
    // A capacity still equal to the estimate shows that the list was not grown after the
    // reservation; growing would have replaced it with a larger one.
    EXPECT_EQ(tokens->capacity(), estimate);
}

TEST(QasmLex, IntegerInputs) {
    // Only `int` and `uint` inputs count, with or without a size, so `f` is left out, as is `n2`,
    // which has no type. The final `input uint` runs into the end of the text and must add
    // nothing.
    auto names = vop::qasm::integer_inputs(
        "input int n; input uint[8] m; input float f; input int[a[1]] k; input n2; input int p; "
        "input uint");
    ASSERT_TRUE(names.ok());
    // "input int[a[1]] k": the designator ends at the first "]", and "]" is no name.
    EXPECT_EQ(*names, (std::vector<std::string>{"n", "m", "p"}));

    auto failed = vop::qasm::integer_inputs("input int n;\n'open");
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "line 2: a string that is not closed on its line [Q003]");
}

}  // namespace
