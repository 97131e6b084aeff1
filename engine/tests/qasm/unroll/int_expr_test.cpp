// Integer expressions worked out on reading: values, refusals with their places, and the
// nesting bound.
#include <gtest/gtest.h>

#include <string>

#include "qasm/lex.hpp"
#include "qasm/unroll/int_expr.hpp"

namespace {

using namespace vop::qasm;

// One evaluation flattened for comparison with a table row: on success `code` and `message` stay
// empty, on failure `value` stays 0.
struct Outcome {
    bool ok = false;
    std::int64_t value = 0;
    std::string code;
    std::string message;
    std::uint32_t column = 0;  // of the diagnostic, 0 without a position
};

// Evaluates the whole text with `n` = 3 and `m` = -2 known. A text that does not lex fails the
// test and returns early, since there are then no tokens to evaluate.
Outcome evaluate(const std::string& text) {
    auto tokens = qasm_lex(text);
    EXPECT_TRUE(tokens) << text;
    if (!tokens) return {};
    const KnownInts known{{"n", 3}, {"m", -2}};
    auto value = eval_int_expr(text, *tokens, known, 0, tokens->size());
    if (value) return Outcome{true, *value, "", "", 0};
    const Diagnostic& d = value.diagnostic();
    return Outcome{false, 0, std::string(d.code), d.message, d.position ? d.position->column : 0};
}

// `**` groups from the right and binds tighter than a sign: `2 ** 3 ** 2` is 2 ** 9 = 512, and `-2
// ** 2` is -4. Division cuts towards zero and `%` takes the sign of the left side, so `-7 / 2` is
// -3 with remainder -1. Comparisons and logic give 0 or 1, not an operand: `0 || 7` is 1. The
// smallest integer is written as a subtraction because 9223372036854775808 alone is refused as a
// literal.
TEST(QasmUnrollIntExpr, Values) {
    const struct {
        const char* text;
        std::int64_t value;
    } cases[] = {
        {"2 + 3 * 4", 14}, {"(2 + 3) * 4", 20}, {"10 - 3 - 2", 5}, {"2 ** 10", 1024}, {"2 ** 3 ** 2", 512},
        {"-2 ** 2", -4}, {"(-2) ** 2", 4}, {"7 / 2", 3}, {"-7 / 2", -3}, {"7 / -2", -3}, {"7 % -2", 1},
        {"-7 % 2", -1}, {"1 < 2", 1}, {"3 == 3 && 2 != 2", 0}, {"!0", 1}, {"!5", 0}, {"0 || 7", 1}, {"5 || 0", 1},
        {"7", 7}, {"(1 < 2) < 3", 1}, {"-9223372036854775807 - 1", INT64_MIN}, {"4.0 / 2", 2}, {"0 ** 0", 1},
        {"n * m", -6}, {"+n", 3}, {"n >= 3", 1}, {"n <= 2", 0}, {"n > m", 1}, {"(-1) ** 4294967295", -1},
        {"2 ** 62", std::int64_t{1} << 62}, {"(-2) ** 63", INT64_MIN}, {"9223372036854775807", INT64_MAX},
    };
    for (const auto& c : cases) {
        Outcome got = evaluate(c.text);
        EXPECT_TRUE(got.ok) << c.text << ": " << got.message;
        EXPECT_EQ(got.value, c.value) << c.text;
    }
}

// A failed value or operation is placed at the token after it, or at column 1 when nothing
// follows: `5 / 0` gives 1, but `5 / 0 + 1` gives 7, the `+`. An unexpected token is placed at
// itself, as the second `<` in `1 < 2 < 3`. `&&` works out both sides, so `0 && (1 / 0)` still
// divides by zero. Exponents stop at 4294967295 even where the result would fit, as with a base of
// 1.
TEST(QasmUnrollIntExpr, Refusals) {
    const struct {
        const char* text;
        const char* code;
        const char* message;
        std::uint32_t column;
    } cases[] = {
        {"1 < 2 < 3", "Q004", "unexpected `<` in an integer expression", 7},
        {"9223372036854775807 + 1", "Q112", "an integer expression overflows", 1},
        {"-9223372036854775807 - 2", "Q112", "an integer expression overflows", 1},
        {"9223372036854775808", "Q112", "9223372036854775808 is too large an integer", 1},
        {"1e20", "Q110", "100000000000000000000 is not an integer", 1},
        {"0.5 + 1", "Q110", "0.5 is not an integer", 5},
        {"5 / 0", "Q113", "division by zero", 1},
        {"5 % (1 - 1)", "Q113", "division by zero", 1},
        {"5 / 0 + 1", "Q113", "division by zero", 7},
        {"2 ** 63", "Q112", "an integer expression overflows", 1},
        {"2 ** -1", "Q112", "2 ** -1: the exponent is not a small non-negative integer", 1},
        {"1 ** 4294967296", "Q112", "1 ** 4294967296: the exponent is not a small non-negative integer", 1},
        {"1 +", "Q004", "an integer expression ends early", 1},
        {"(1", "Q004", "expected `)`", 1},
        {")", "Q004", "unexpected `)` in an integer expression", 1},
        {"1 2", "Q004", "unexpected `2` in an integer expression", 3},
        {"k + 1", "Q116", "`k` is not an integer known here", 3},
        {"0 && (1 / 0)", "Q113", "division by zero", 12},
        {"(-9223372036854775807 - 1) / -1", "Q112", "an integer expression overflows", 1},
        {"-(-9223372036854775807 - 1)", "Q112", "an integer expression overflows", 1},
    };
    for (const auto& c : cases) {
        Outcome got = evaluate(c.text);
        EXPECT_FALSE(got.ok) << c.text;
        EXPECT_EQ(got.code, c.code) << c.text;
        EXPECT_EQ(got.message, c.message) << c.text;
        EXPECT_EQ(got.column, c.column) << c.text;
    }
}

TEST(QasmUnrollIntExpr, NestingStopsAtSixtyFourOperands) {
    const std::string too_deep =
        "this nests deeper than 64 levels (statements, parentheses and operators together); write it in steps, "
        "with a `const` for a part, or a long `else if` chain as a `switch`";
    // The number inside counts as an operand too: 63 pairs around it make 64 levels, the most
    // taken, and one more pair makes 65.
    for (int pairs : {63, 64}) {
        Outcome got = evaluate(std::string(pairs, '(') + "1" + std::string(pairs, ')'));
        EXPECT_EQ(got.ok, pairs == 63) << pairs;
        if (!got.ok) {
            EXPECT_EQ(got.code, "Q006");
            EXPECT_EQ(got.message, too_deep);
        }
    }
    // Signs nest as parentheses do, each taking the rest as its operand; 63 is odd, so the
    // accepted text comes to -1.
    for (int signs : {63, 64}) {
        std::string text;
        for (int i = 0; i < signs; ++i) text += "- ";
        Outcome got = evaluate(text + "1");
        EXPECT_EQ(got.ok, signs == 63) << signs;
        if (got.ok) EXPECT_EQ(got.value, -1);
        else EXPECT_EQ(got.code, "Q006");
    }
}

// The check looks at each token by itself, not at whether the tokens form an expression. Ranges
// are token positions with the end left out: 0 to 7 stops before `2.5`, and 11 to 12 is `pi`
// alone.
TEST(QasmUnrollIntExpr, KnownFromTheKindsAlone) {
    const std::string text = "n + 1 2 ( ) 2.0 2.5 x [ : pi 1im";
    auto tokens = qasm_lex(text);
    ASSERT_TRUE(tokens);
    const KnownInts known{{"n", 3}, {"pi", 3}};
    const ShadowedNames none;
    // `pi` has a known value, yet listing it as shadowed must be enough to make it unknown.
    const ShadowedNames shadowed{"pi"};
    auto known_range = [&](std::size_t from, std::size_t to, const ShadowedNames& s) {
        return is_known_int_expr(*tokens, known, s, from, to);
    };
    EXPECT_TRUE(known_range(0, 7, none));    // `n + 1 2 ( ) 2.0`: the grammar is not looked at
    EXPECT_FALSE(known_range(0, 8, none));   // 2.5 is not whole
    EXPECT_FALSE(known_range(8, 9, none));   // x is not known
    EXPECT_FALSE(known_range(9, 10, none));  // `[`
    EXPECT_FALSE(known_range(10, 11, none)); // `:`
    EXPECT_TRUE(known_range(11, 12, none));
    EXPECT_FALSE(known_range(11, 12, shadowed));
    EXPECT_FALSE(known_range(12, 13, none));  // imaginary
    EXPECT_FALSE(known_range(3, 3, none));    // empty
}

}  // namespace
