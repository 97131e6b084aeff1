/*
 * Evaluates single literals and compares their type and value, or the refusal, as short text. Most
 * cases need no declarations; the language version is varied separately, because it changes the
 * type of an integer literal.
 */
#include "qasm/elab/value_test_support.hpp"

namespace vop::qasm {
namespace {

using value_test::Case;
using value_test::eval;

TEST(Literals, Values) {
    // Underscores in a bit string are dropped, but at least one digit must remain. Times are
    // converted to nanoseconds, so 1.5s is 1500000000ns, while `dt` keeps its own unit. The
    // largest integer accepted is 2^127 - 1, and one more is refused instead of wrapping.
    const Case cases[] = {
        {"", "\"0011\"", "bits 0011"},
        {"", "\"1_0\"", "bits 10"},
        {"", "\"\"", "[Q110] \"\" is not a bit string"},
        {"", "\"__\"", "[Q110] \"__\" is not a bit string"},
        {"", "\"012\"", "[Q110] \"012\" is not a bit string"},
        {"", "2us", "duration 2000ns"},
        {"", "20dt", "duration 20dt"},
        {"", "1.5s", "duration 1500000000ns"},
        {"", "3ms", "duration 3000000ns"},
        {"", "2.5im", "complex 0+2.5i"},
        {"", "true", "bool true"},
        {"", "0.25", "float 0.25"},
        {"", "170141183460469231731687303715884105727", "int 170141183460469231731687303715884105727"},
        {"", "170141183460469231731687303715884105728",
         "[Q002] 170141183460469231731687303715884105728 is too large an integer"},
        {"qubit q;", "measure q", "[Q128] a measurement gives bits: assign it to a bit register (`c = measure q;`)"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.prelude, c.expression), c.expected) << c.expression;
}

TEST(Literals, BitStringBitZeroIsTheRightmostCharacter) {
    auto e = value_test::prepare("", "\"0011\"");
    auto result = qasm_eval_expr(*e->context, *e->expression);
    ASSERT_TRUE(result.ok());
    // The vector is stored lowest bit first, the reverse of the printed text, so "0011" is {1, 1,
    // 0, 0}.
    EXPECT_EQ(result->as_value().as_bits(), (std::vector<std::uint8_t>{1, 1, 0, 0}));
}

TEST(Literals, IntegersAreRealsInOpenQasm2) {
    EXPECT_EQ(eval("", "3", QasmVersion::Two), "float 3");
    // With no version stated, the literal stays an integer.
    EXPECT_EQ(eval("", "3", QasmVersion::Unstated), "int 3");
}

}  // namespace
}  // namespace vop::qasm
