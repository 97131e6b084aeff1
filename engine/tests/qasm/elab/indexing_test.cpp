/*
 * Evaluates index expressions after a few declarations and compares a short text of the result or
 * of the refusal. Indexing a register gives a narrower view of its bits or qubits, while indexing
 * a value gives a bool, bits, an element or a smaller array. The last tests go below the text
 * form, to check what reading an element costs and how positions pick register entries.
 */
#include "qasm/elab/value_test_support.hpp"

namespace vop::qasm {
namespace {

using value_test::Case;
using value_test::eval;

TEST(Indexing, Registers) {
    const char* prelude = "qubit[5] q; bit[3] c;";
    // Negative indices count from the end, so with 3 bits -1 is 2, -3 is 0 and -4 is outside.
    // Ranges are written start:step:stop and include the stop, so `q[1:2:4]` is 1 and 3. Bounds
    // are checked before the step: `c[5:0:1]` has step 0 but reports index 5. A set keeps its
    // order and duplicates, and a second index counts within the first selection, so `q[1:3][1]`
    // is qubit 2.
    const Case cases[] = {
        {prelude, "c[-1]", "bitreg c [2]"},
        {prelude, "c[3]", "[Q107] c[3] is outside c, which has 3"},
        {prelude, "c[-4]", "[Q107] c[-4] is outside c, which has 3"},
        {prelude, "c[-3]", "bitreg c [0]"},
        {prelude, "c[0:2]", "bitreg c [0,1,2]"},
        {prelude, "c[2:0]", "bitreg c []"},
        {prelude, "c[2:-1:0]", "bitreg c [2,1,0]"},
        {prelude, "c[:-1:]", "bitreg c [0]"},
        {prelude, "c[:]", "bitreg c [0,1,2]"},
        {prelude, "c[0:0:2]", "[Q313] a range's step is not 0"},
        {prelude, "c[5:0:1]", "[Q107] c[5] is outside c, which has 3"},
        {prelude, "c[{2, 0, 2}]", "bitreg c [2,0,2]"},
        {prelude, "c[{}]", "bitreg c []"},
        {prelude, "c[1, 2]", "[Q110] `c` has one dimension"},
        {prelude, "q[1:2:4]", "qubits q [1,3]"},
        {prelude, "q[1.0]", "qubits q [1]"},
        {prelude, "q[1.5]", "[Q110] 1.5 is not an integer"},
        {prelude, "q[1:3][1]", "qubits q [2]"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.prelude, c.expression), c.expected) << c.expression;
}

TEST(Indexing, IndexOfMeasuredBitsIsRefused) {
    // One measured bit is enough to refuse the whole register as an index, since its number
    // depends on the run.
    EXPECT_EQ(eval("qubit q; bit[2] c; c[0] = measure q; bit[2] d;", "d[c]"),
              "[Q116] `c` holds measured bits, known only at run time; the reader needs a value known on reading "
              "here");
}

TEST(Indexing, Values) {
    const char* prelude = "int x = 5; int m = -1; bit[4] b = \"0110\"; float f = 1.5; "
                          "array[int[8], 3] a = {10, 20, 30}; array[int[8], 2, 3] g = {1, 2, 3, 4, 5, 6};";
    // Integers are indexed by bit with bit 0 lowest: 5 is 101, and -1 has bit 63 set. A one-bit
    // range of an integer gives a bool, not bits. A float is refused before its index is
    // evaluated, so the undeclared name goes unreported. Several indices apply from left to right:
    // `g[0:1, 1]` first takes both rows and then row 1 of them, giving {4, 5, 6}, not a column.
    const Case cases[] = {
        {prelude, "x[0]", "bool true"},
        {prelude, "x[1]", "bool false"},
        {prelude, "m[63]", "bool true"},
        {prelude, "x[63]", "bool false"},
        {prelude, "x[64]", "[Q107] the integer[64] is outside the integer, which has 64"},
        {prelude, "x[0:0]", "bool true"},
        {prelude, "x[0:2]", "bits 101"},
        {prelude, "x[{}]", "bits "},
        {prelude, "f[0]", "[Q110] a float has no elements"},
        {prelude, "f[undeclared]", "[Q110] a float has no elements"},
        {prelude, "a[1]", "int 20"},
        {prelude, "a[-1]", "int 30"},
        {prelude, "a[5]", "[Q107] the array[5] is outside the array, which has 3"},
        {prelude, "a[0:1]", "array {int 10, int 20}"},
        {prelude, "a[0:1][5]", "[Q107] the array[5] is outside the array, which has 2"},
        {prelude, "a[1, 0]", "[Q110] an index into something that is not an array"},
        {prelude, "g[1, 2]", "int 6"},
        {prelude, "g[1][2]", "int 6"},
        {prelude, "g[0:1, 1]", "array {int 4, int 5, int 6}"},
        {prelude, "g[1]", "array {int 4, int 5, int 6}"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.prelude, c.expression), c.expected) << c.expression;
}

// Bits values (not registers) come from operations; bound here directly.
std::string index_bits(const char* expression) {
    // The expression is prepared before `v` exists; that works because the name is looked up on
    // evaluation, after the binding below.
    auto e = value_test::prepare("", expression);
    if (!e->failure.empty()) return e->failure;
    ValueType type;
    type.kind = ValueTypeKind::Bit;
    type.width = 4;
    scope_bind(e->context->scopes, "v",
               Binding::variable(type, ClassicalValue::bits({0, 1, 1, 0}), VariableRole::Ordinary));
    auto result = qasm_eval_expr(*e->context, *e->expression);
    if (!result) return value_test::diagnostic_short(result.diagnostic());
    return value_test::result_text(*result);
}

TEST(Indexing, BitsValues) {
    EXPECT_EQ(index_bits("v[1]"), "bool true");
    // A range of one bit stays bits here, unlike the same range of an integer, which gives a bool.
    EXPECT_EQ(index_bits("v[0:0]"), "bits 0");
    EXPECT_EQ(index_bits("v[{1, 2}]"), "bits 11");
    EXPECT_EQ(index_bits("v[{3}]"), "bits 0");
    EXPECT_EQ(index_bits("v[4]"), "[Q107] the bits[4] is outside the bits, which has 4");
    EXPECT_EQ(index_bits("v[0, 1]"), "[Q110] `the bits` has one dimension");
}

TEST(Indexing, InPlaceReadingChargesOnlyTheElement) {
    // An array of 64 bit values of 64 bits each: reading it whole costs a statement per
    // 128 bytes, one element costs none.
    auto whole = value_test::prepare("array[bit[64], 64] a;", "a");
    // The declaration has already been charged by now, so the test measures the difference and not
    // the total.
    const std::uint64_t before = whole->context->statement_count;
    ASSERT_TRUE(qasm_eval_expr(*whole->context, *whole->expression).ok());
    // Each of the 64 elements counts as 96 bytes, plus 32 for the array: 6176 / 128 rounds down to
    // 48 statements.
    EXPECT_EQ(whole->context->statement_count - before, (64u * 96u + 32u) / 128u);
    auto element = value_test::prepare("array[bit[64], 64] a;", "a[3]");
    const std::uint64_t start = element->context->statement_count;
    auto result = qasm_eval_expr(*element->context, *element->expression);
    ASSERT_TRUE(result.ok());
    // The text is the five characters of "bits " and one digit for each of the 64 bits, which
    // shows that a full element came back.
    EXPECT_EQ(value_test::result_text(*result).size(), 5u + 64u);
    EXPECT_EQ(element->context->statement_count - start, 0u);
}

TEST(Indexing, RegisterEntriesAt) {
    const RegisterList reg = make_register_list({7, 8, 9});
    const std::vector<std::uint64_t> positions{2, 0, 2};
    // Positions may repeat and need not be sorted; the entries come back in the order asked for:
    // 9, 7, 9.
    EXPECT_EQ(*register_entries_at(reg, positions), (std::vector<std::uint32_t>{9, 7, 9}));
}

}  // namespace
}  // namespace vop::qasm
