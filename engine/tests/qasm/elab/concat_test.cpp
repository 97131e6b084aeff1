/*
 * Covers joining registers with `++`, array literals, and shifts and rotations of bits. Joins are
 * tested through a `let` alias and once by calling the evaluator directly. Bit operations are
 * tested on plain vectors, where index 0 is the lowest bit, and again through source text, where
 * the lowest bit is written last.
 */
#include "qasm/elab/value_test_support.hpp"

namespace vop::qasm {
namespace {

using value_test::Case;
using value_test::eval;

// `let` is where the parser reads `++`; the alias's binding shows the joined list.
std::string alias(const char* prelude, const char* value) {
    // The alias is made while the prelude runs, so a bad join shows up as a preparation failure
    // prefixed with "prelude:", not as an error of the final expression.
    auto e = value_test::prepare(std::string(prelude) + " let joined = " + value + ";", "joined");
    if (!e->failure.empty()) return e->failure;
    auto r = qasm_eval_expr(*e->context, *e->expression);
    return r ? value_test::result_text(*r) : value_test::diagnostic_short(r.diagnostic());
}

TEST(Concatenation, Registers) {
    // Bits are numbered across registers: c holds 0 and 1, d holds 2 and 3. Each register gets one
    // measured bit, which keeps it a register in the result instead of a settled value. Repeated
    // bits are allowed and kept in order.
    const char* prelude = "qubit[4] q; bit[2] c; bit[2] d; c[0] = measure q[0]; d[1] = measure q[1];";
    EXPECT_EQ(alias(prelude, "q[0:1] ++ q[3]"), "qubits joined [0,1,3]");
    EXPECT_EQ(alias(prelude, "c ++ c"), "bitreg joined [0,1,0,1]");
    EXPECT_EQ(alias(prelude, "c ++ d ++ c[0]"), "bitreg joined [0,1,2,3,0]");
    EXPECT_EQ(alias(prelude, "c ++ q"), "prelude: [Q110] `++` joins qubits to qubits, or bits to bits");
    EXPECT_EQ(alias(prelude, "1 ++ c"), "prelude: [Q110] `++` joins qubits to qubits, or bits to bits");
}

TEST(Concatenation, DirectResultKeepsTheLeftName) {
    // The expression "0" only satisfies prepare. The join itself is taken from the last prelude
    // statement, so the `let` must stay last. r follows the four qubits of q, hence 4 and 5.
    auto e = value_test::prepare("qubit[4] q; qubit[2] r; let joined = q[0:1] ++ r;", "0");
    ASSERT_TRUE(e->failure.empty()) << e->failure;
    const auto& alias_statement = std::get<Statement::Alias>(e->prelude.back().payload);
    auto result = qasm_eval_concat(*e->context, *alias_statement.value);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(value_test::result_text(*result), "qubits q [0,1,4,5]");
}

TEST(ArrayLiterals, Elements) {
    const char* prelude = "qubit q; bit[1] c; c[0] = measure q; int x;";
    const Case cases[] = {
        {prelude, "{1, 2.5, true}", "array {int 1, float 2.5, bool true}"},
        {prelude, "{1, c}",
         "[Q306] `c` holds measured bits, known only at run time; conditions read bits directly (`if (c == 3)`), "
         "and no other run-time value is held"},
        {prelude, "{1, q}", "[Q110] `q` is qubits, not a value"},
        {prelude, "{}", "array {}"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.prelude, c.expression), c.expected) << c.expression;
    auto e = value_test::prepare("", "{1, 2, 3}");
    // Read after preparation, so the difference counts only the literal: one statement for each of
    // its three elements.
    const std::uint64_t before = e->context->statement_count;
    ASSERT_TRUE(qasm_eval_expr(*e->context, *e->expression).ok());
    EXPECT_EQ(e->context->statement_count - before, 3u);
}

TEST(BitOperations, ElementWiseAndShifts) {
    ElabContext context;
    const Span span{};
    const std::vector<std::uint8_t> a{1, 0, 0, 0};
    auto combined = qasm_bits_elementwise(context, "&", {1, 0, 1}, {1, 1, 0, 0}, span);
    ASSERT_FALSE(combined.ok());
    EXPECT_EQ(value_test::diagnostic_short(combined.diagnostic()), "[Q110] bits of 3 and 4 combined");
    auto empty = qasm_bits_elementwise(context, "|", {}, {}, span);
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->as_bits().empty());
    // Shifting left moves bits to higher indices and fills with zero, so index 0 goes to index 1.
    // A negative amount shifts the other way, and an amount equal to the width clears everything.
    EXPECT_EQ(qasm_bits_shifted(a, true, 1), (std::vector<std::uint8_t>{0, 1, 0, 0}));
    EXPECT_EQ(qasm_bits_shifted(a, false, 1), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(qasm_bits_shifted(a, true, -1), qasm_bits_shifted(a, false, 1));
    EXPECT_EQ(qasm_bits_shifted(a, true, 4), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(qasm_bits_shifted({0, 0, 1, 1}, false, 2), (std::vector<std::uint8_t>{1, 1, 0, 0}));
    // Rotation moves toward higher indices as well, but the top wraps to index 0; three places up
    // on four bits equals one place down.
    EXPECT_EQ(rotated_bits({1, 1, 0, 0}, 1), (std::vector<std::uint8_t>{0, 1, 1, 0}));
    EXPECT_EQ(rotated_bits({1, 1, 0, 0}, 3), (std::vector<std::uint8_t>{1, 0, 0, 1}));
}

TEST(BitOperations, ThroughOperators) {
    // Bits values come from a bit register settled on reading.
    const char* prelude = "bit[4] b = \"0001\"; bit[3] t = \"101\";";
    // "0001" has only its lowest bit set, so `<< 1` prints 0010 and `>> 1` drops it. A float
    // amount is taken when it is whole, as 1.0 is, and refused when it is 1.5.
    const Case cases[] = {
        {prelude, "b << 1", "bits 0010"},
        {prelude, "b << 1.0", "bits 0010"},
        {prelude, "b >> 1", "bits 0000"},
        {prelude, "b << -1", "bits 0000"},
        {prelude, "b & t", "[Q110] bits of 4 and 3 combined"},
        {prelude, "t | t", "bits 101"},
        {prelude, "b << 1.5", "[Q110] `<<` does not combine bits and a float"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.prelude, c.expression), c.expected) << c.expression;
}

TEST(BitOperations, SizedLeftShift) {
    const char* prelude = "uint[8] x = 200; int[8] y = 100; array[uint[4], 2] a = {3, 9}; uint w = 5;";
    // Unsigned sized values wrap at their width: 200 << 1 is 400 - 256 = 144, and 9 << 1 in
    // uint[4] is 18 - 16 = 2. The cast uint[4](200) is 8, whose shift gives 16 and wraps to 0. A
    // signed int[8] is not cut, so 100 << 1 is 200. The unsized w is checked for overflow instead:
    // 5 × 2^60 fits in 64 signed bits, 5 × 2^62 does not.
    const Case cases[] = {
        {prelude, "x << 1", "int 144"},
        {prelude, "x << 8", "int 0"},
        {prelude, "x << -1", "[Q112] a shift by a negative amount"},
        {prelude, "x << 1.5", "[Q112] `<<` shifts by a whole number of places, not by a float"},
        {prelude, "y << 1", "int 200"},
        {prelude, "a[1] << 1", "int 2"},
        {prelude, "(x & x) << 1", "int 144"},
        {prelude, "uint[4](x) << 1", "int 0"},
        {prelude, "w << 60", "int 5764607523034234880"},
        {prelude, "w << 62", "[Q112] an integer expression overflows"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.prelude, c.expression), c.expected) << c.expression;
}

}  // namespace
}  // namespace vop::qasm
