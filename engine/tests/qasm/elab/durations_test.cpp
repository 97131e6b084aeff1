/*
 * Checks arithmetic and comparison on durations held in nanoseconds, in `dt` or as unresolved
 * symbols. The numeric cases run as source text through the evaluator, while the symbolic ones
 * hand operands built in the test straight to `qasm_binary_op`. Both compare one short text, so a
 * result's type, its value and a refusal are checked alike.
 */
#include "qasm/elab/value_test_support.hpp"

namespace vop::qasm {
namespace {

using value_test::Case;
using value_test::eval;

// Microseconds are brought to nanoseconds first, so `100ns + 2us` is 100 + 2000 = 2100ns. Dividing
// two durations cancels the unit and leaves a plain float, and a complex factor is accepted only
// when its imaginary part is zero.
TEST(Durations, Arithmetic) {
    const char* mixed = "[Q406] a duration in `dt` and one in seconds do not combine without the target's sample period";
    const Case cases[] = {
        {"", "100ns + 2us", "duration 2100ns"},
        {"", "100ns + 20dt", mixed},
        {"", "100ns == 100dt", mixed},
        {"", "20dt - 30dt", "duration -10dt"},
        {"", "2 * 100ns", "duration 200ns"},
        {"", "100ns * 2", "duration 200ns"},
        {"", "100ns / 4", "duration 25ns"},
        {"", "4 / 100ns", "[Q406] `/` on an integer and a duration"},
        {"", "100ns * 100ns", "[Q406] `*` on a duration and a duration"},
        {"", "100ns + 1", "[Q406] `+` on a duration and an integer"},
        {"", "300ns / 100ns", "float 3"},
        {"", "100ns < 200ns", "bool true"},
        {"", "100ns <= 100ns", "bool true"},
        {"", "100ns != 100ns", "bool false"},
        {"", "100ns % 3ns", "[Q406] `%` on a duration and a duration"},
        {"", "100ns * (2 + 0im)", "duration 200ns"},
        {"", "100ns * 1im", "[Q406] `*` on a duration and a complex number"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.prelude, c.expression), c.expected) << c.expression;
}

TEST(Durations, Symbolic) {
    ElabContext context;
    DurationValue stretch;
    stretch.form = DurationForm::Symbolic;
    stretch.symbol = "s";
    const ClassicalValue s = ClassicalValue::duration(stretch);
    const ClassicalValue ten = ClassicalValue::duration(DurationValue{DurationForm::Nanoseconds, 10, ""});
    const auto text = [&](std::string_view op, const ClassicalValue& l, const ClassicalValue& r) {
        auto v = qasm_binary_op(context, op, l, r, Span{});
        return v ? value_test::value_text(*v) : value_test::diagnostic_short(v.diagnostic());
    };
    // Both operands are wrapped in parentheses, so a longer expression built from this text keeps
    // its order of evaluation.
    EXPECT_EQ(text("+", s, ten), "duration (s) + (10ns)");
    EXPECT_EQ(text("*", ClassicalValue::integer(2), s), "duration (2) * (s)");
    EXPECT_EQ(text("+", s, ClassicalValue::integer(5)), "duration (s) + (5)");
    // Arithmetic can be put off by carrying text, but a comparison has to give a truth value now,
    // so it is refused.
    EXPECT_EQ(text("<", s, ten),
              "[Q406] `<` on a duration that holds a `stretch`: its length is known only when the program is "
              "scheduled");
}

}  // namespace
}  // namespace vop::qasm
