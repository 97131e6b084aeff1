// Conditions on measured bits: classification, comparisons with numbers, bits known on
// reading, and the jumps a condition compiles to.
#include <gtest/gtest.h>

#include "qasm/elab/conditions.hpp"
#include "qasm/elab/value_test_support.hpp"

namespace {

using namespace vop::qasm;
using value_test::diagnostic_short;

// "true", "[0,1]==2", "[0]!=1", "!(…)", "(a && b)", "(a || b)".
std::string condition_text(const Condition& c) {
    // Each compound is bracketed and its members keep their order, so the text shows the exact
    // nesting: an `&&` chain flattened into one node prints differently from a node inside a node.
    switch (c.kind) {
    case Condition::Kind::Constant: return c.constant ? "true" : "false";
    case Condition::Kind::Compare: {
        std::string text = "[";
        for (std::size_t i = 0; i < c.bits.size(); ++i) text += (i ? "," : "") + std::to_string(c.bits[i]);
        return text + "]" + (c.equal ? "==" : "!=") + std::to_string(c.value);
    }
    case Condition::Kind::Not: return "!(" + condition_text(c.members.front()) + ")";
    case Condition::Kind::And:
    case Condition::Kind::Or: {
        std::string text = "(";
        for (std::size_t i = 0; i < c.members.size(); ++i) {
            if (i) text += c.kind == Condition::Kind::And ? " && " : " || ";
            text += condition_text(c.members[i]);
        }
        return text + ")";
    }
    }
    return "?";
}

std::string classify(std::string_view prelude, std::string_view expression) {
    auto e = value_test::prepare(prelude, expression);
    if (!e->failure.empty()) return e->failure;
    auto condition = qasm_condition(*e->context, *e->expression);
    // Checked before looking at the outcome, so the depth counter must be back at zero after
    // errors as well as after successes.
    EXPECT_EQ(e->context->nesting_depth, 0u) << expression;
    if (!condition) return diagnostic_short(condition.diagnostic());
    return condition_text(*condition);
}

// c is bits 0..2 and d bits 3..4, all measured; e has bit 6 set on reading and bit 5 measured.
constexpr const char* measured =
    "qubit[3] q; bit[3] c; bit[2] d; bit[2] e; e[1] = 1; bit b = 1; "
    "c = measure q; d = measure q[0:1]; measure q[0] -> e[0];";

TEST(QasmConditions, Classification) {
    // Order comparisons become tests on groups of bits, lowest bit first. c < 5 holds when bit 2
    // is 0 (values 0 to 3) or when c is exactly 4. 2 >= c holds when bits 1 and 2 are both 0
    // (values 0 and 1) or when c is 2.
    const struct {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"c[0]", "[0]==1"},
        {"!c[0]", "!([0]==1)"},
        {"c", "[Q303] compare the register `c` with a number, as `c == 3`"},
        {"b", "true"},
        {"d == 4", "[Q304] 4 does not fit in 2 bits"},
        {"d == -1", "[Q304] -1 does not fit in 2 bits"},
        {"d != 2", "[3,4]!=2"},
        {"d < 4", "true"},
        {"d < 0", "false"},
        {"d < -3", "false"},
        {"d > 3", "false"},
        {"c < 5", "([2]==0 || [0,1,2]==4)"},
        {"3 < c", "!([2]==0)"},
        {"2 >= c", "([1,2]==0 || [0,1,2]==2)"},
        {"!c == 1", "[Q305] write `c != v` rather than negating a comparison"},
        {"!c[0] == 1", "[Q305] write `c != v` rather than negating a comparison"},
        {"c == d", "[Q306] `c` is compared with other measured bits; compare measured bits with a number"},
        {"q", "[Q302] `q` is not a bit register; a condition reads measured bits"},
        {"q[0] == 1", "[Q302] `q` is not a bit register; a condition reads measured bits"},
        {"nothing", "[Q302] `nothing` is not a bit register; a condition reads measured bits"},
        {"pi", "true"},
        {"true || nothing", "true"},
        {"false || nothing", "[Q302] `nothing` is not a bit register; a condition reads measured bits"},
        {"c[0] && false", "false"},
        {"c[0] && true", "[0]==1"},
        {"c[0] && c[1] && c[2]", "([0]==1 && [1]==1 && [2]==1)"},
        {"c[0] || (c[1] || c[2])", "([0]==1 || ([1]==1 || [2]==1))"},
        {"b == 1", "true"},
        {"e == 2", "[5]==0"},
        {"e == 0", "false"},
        {"1.5", "true"},
        {"0.0", "false"},
        {"-0.0", "false"},
        {"2ns", "[Q110] a condition is true or false, not a duration"},
        {"c == 2.5", "[Q110] `c` is compared with a number, not a float"},
        {"c == 2.0", "[0,1,2]==2"},
        {"1 < 2", "true"},
    };
    // Bits already known on reading are folded away. In `e == 2` the known bit 6 matches, leaving
    // only bit 5 to be 0, while `e == 0` can no longer hold and is false. Likewise `d < 4` is true
    // for any two bits. A value that does not fit is an error only for `==` and `!=`. In `true ||
    // nothing` the undeclared name is not reported because the left side settles the result.
    for (const auto& c : cases) EXPECT_EQ(classify(measured, c.expression), c.expected) << c.expression;
}

TEST(QasmConditions, SixtyFourBitsAtMost) {
    // Only the first bit of each register is measured; the others are known zeros. This is why `w
    // == 1` shrinks to one bit. The 65-bit register is refused even so, since the limit applies to
    // its declared width and not to the bits left to read.
    const char* prelude = "qubit q; bit[64] w; bit[65] v; measure q -> w[0]; measure q -> v[0];";
    EXPECT_EQ(classify(prelude, "v == 1"), "[Q307] a condition reads at most 64 bits");
    EXPECT_EQ(classify(prelude, "w == 18446744073709551615"), "false");  // w[1] is 0 on reading
    EXPECT_EQ(classify(prelude, "w == 18446744073709551616"), "[Q304] 18446744073709551616 does not fit in 64 bits");
    EXPECT_EQ(classify(prelude, "w < 18446744073709551616"), "true");
    EXPECT_EQ(classify(prelude, "w == 1"), "[0]==1");
}

// `!` nested deeper than the parser reads, built as a tree (`c[0]` itself takes two levels):
// the counter stops the 257th level and is back at 0 afterwards.
TEST(QasmConditions, NestingBoundAndCounterRestored) {
    // With the two levels of c[0], 254 negations make exactly 256 and pass, while 256 negations
    // make 258 and are refused.
    for (const int levels : {254, 256}) {
        auto e = value_test::prepare(measured, "c[0]");
        ASSERT_TRUE(e->failure.empty()) << e->failure;
        Expression condition = *e->expression;
        for (int i = 0; i < levels; ++i) {
            // The tree so far is moved into a new node on each turn, so it grows outward and the
            // original expression, copied above, stays intact.
            condition = Expression(Expression::Unary{Owned<UnaryParts>(UnaryParts{"!", std::move(condition)})}, e->expression->span);
        }
        auto classified = qasm_condition(*e->context, condition);
        // Holds on both paths, so one refused condition does not shrink the depth left for the
        // next.
        EXPECT_EQ(e->context->nesting_depth, 0u);
        if (levels == 254) {
            ASSERT_TRUE(classified) << classified.diagnostic().message;
            EXPECT_EQ(classified->kind, Condition::Kind::Not);
        } else {
            ASSERT_FALSE(classified);
            EXPECT_EQ(classified.diagnostic().code, "Q006");
        }
    }
}

TEST(QasmConditions, JumpsOfAnAnd) {
    auto e = value_test::prepare(measured, "c[0] && c[1]");
    ASSERT_TRUE(e->failure.empty()) << e->failure;
    ElabContext& context = *e->context;
    auto condition = qasm_condition(context, *e->expression);
    ASSERT_TRUE(condition);
    // The prelude has already appended steps for its measurements, so positions are taken relative
    // to the current end.
    const std::size_t first = context.steps.size();
    std::vector<std::uint64_t> patch;
    qasm_jump_if_true(context, *condition, patch);
    // An AND of two bits needs two jumps: the first leaves early when c[0] is not 1, and the
    // second goes to the wanted place when c[1] is.
    ASSERT_EQ(context.steps.size(), first + 2);
    // Taken when c[0] fails, landing just past the second jump; then the listed jump on c[1].
    const auto& skip = std::get<Step::JumpIf>(context.steps[first].payload);
    EXPECT_EQ(skip.bits, std::vector<std::uint32_t>{0});
    EXPECT_TRUE(skip.negate);
    EXPECT_EQ(skip.target, first + 2);
    const auto& taken = std::get<Step::JumpIf>(context.steps[first + 1].payload);
    EXPECT_FALSE(taken.negate);
    // The destination is not known yet, so the jump keeps the open marker and its index goes into
    // `patch` for the caller to fill in. The skip jump is absent from that list because its
    // target, just past the pair, is already settled.
    EXPECT_EQ(taken.target, jump_target_open);
    EXPECT_EQ(patch, std::vector<std::uint64_t>{first + 1});
}

}  // namespace
