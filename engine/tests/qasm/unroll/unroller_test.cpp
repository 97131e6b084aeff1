// The unroller's walk: inputs, constants, brackets, known conditions, definitions, and the
// bounds on what it writes.
#include <gtest/gtest.h>

#include "qasm/elab.hpp"
#include "qasm/elab/request_steps.hpp"
#include "qasm/unroll/state.hpp"
#include "qasm/unroll/unroll_test_support.hpp"

namespace {

using unroll_test::Case;
using unroll_test::instantiate;

// An integer input or constant leaves no declaration behind; its value is put wherever the name is
// read. A register size or a single index is worked out, so with n = 3 `q[n - 1]` becomes `q[2]`,
// while a range bound, an angle or an assigned value keeps its operators, as in `0 : 2 - 1` and
// `0.5 * 2`. In `n = n + 1` and `rx(n) n` the assigned name and the gate operand stay as names.
TEST(QasmUnrollUnroller, InputsAndConstants) {
    const Case cases[] = {
        {"input uint n;\nqubit[n] q;\nx q[n - 1];", {{"n", 3}}, "qubit[3] q;\nx q[2];\n"},
        {"input int n;", {}, "line 1: the program takes `input int n`; give n a value [Q114]"},
        {"qubit q;\ninput uint n;", {}, "line 2: the program takes `input uint n`; give n a value [Q114]"},
        {"input float t;", {}, "line 1: only `int` and `uint` are read here, not `float` [Q115]"},
        {"input;", {}, "line 1: only `int` and `uint` are read here, not `?` [Q115]"},
        {"input int n = 2;", {{"n", 2}}, "line 1: expected `;` [Q004]"},
        {"input int ;", {}, "line 1: expected a name [Q004]"},
        {"input uint n;", {{"n", -1}}, "line 1: n is a `uint`, and -1 is negative [Q112]"},
        {"input int n; input int n;", {{"n", 1}}, "line 1: n is declared twice [Q101]"},
        {"input int[8] n; qubit[n] q;", {{"n", 1000}}, "qubit[1000] q;\n"},
        {"const uint k = 2 - 5;", {}, "line 1: k is a `uint`, and -3 is negative [Q112]"},
        {"qubit q;\nconst int q = 1;", {}, "line 2: `q` is also a register; give the integer another name [Q101]"},
        {"const int q = 1;\nqreg q[1];", {}, "line 1: `q` is also a register; give the integer another name [Q101]"},
        {"gate g a { }\nconst int g = 1;", {}, "line 2: `g` is also a gate; give the integer another name [Q101]"},
        {"const int pi = 3;", {}, "line 1: `pi` is a word of the language; give the integer another name [Q106]"},
        {"const int n = 1;\nconst int n = 2;", {}, "line 2: n is declared twice [Q101]"},
        {"const int n = 1", {}, "line 1: expected `;` [Q004]"},
        {"const int n 1;", {}, "line 1: expected `=` [Q004]"},
        {"const int k = 4 / 0;", {}, "line 1: division by zero [Q113]"},
        {"const int k = 2; const float f = 0.5 * k; const int m = c + k;", {},
         "const float f = 0.5 * 2;\nconst int m = c + 2;\n"},
        {"input int n; qubit q; n = n + 1; rx(n) n;", {{"n", 3}}, "qubit q;\nn = 3 + 1;\nrx(3) n;\n"},
        {"const int k = 2; qubit[4] q; h q[0:k-1]; x q[-k + 1];", {},
         "qubit[4] q;\nh q[0 : 2 - 1];\nx q[- 1];\n"},
    };
    // Successes and refusals share one table because `instantiate` turns both into text; the
    // program text is printed to tell which row failed.
    for (const Case& c : cases) EXPECT_EQ(instantiate(c.text, c.inputs), c.expected) << c.text;
}

TEST(QasmUnrollUnroller, NegativeValuesStandForTheirNamesInParentheses) {
    // Without the parentheses `n ** 2` would read as -(2 ** 2).
    const std::string text = "input int n; qubit q; rx(n ** 2) q; rz(n) q;";
    // With n = -2 the power must come out as 4, not -4. The same parentheses are written in `rz`,
    // where they change nothing, hence the doubled pair.
    const std::string written = instantiate(text, {{"n", -2}});
    EXPECT_EQ(written, "qubit q;\nrx((- 2) ** 2) q;\nrz((- 2)) q;\n");
    // Reading the written text back shows that the parentheses carry the right meaning, not just
    // the expected spelling: the two angles come out as 4 and -2.
    auto program = vop::qasm::qasm_front_end(written, {});
    ASSERT_TRUE(program) << program.diagnostic().message;
    ASSERT_EQ(program->ops.size(), 2u);
    EXPECT_EQ(program->ops[0].params.at(0), 4.0);
    EXPECT_EQ(program->ops[1].params.at(0), -2.0);
    // The magnitude of INT64_MIN is one more than INT64_MAX, so negating it as a signed 64-bit
    // number would overflow. The digits must still come out whole behind the minus sign.
    auto least = vop::qasm::qasm_instantiate("input int n;\nqubit q;\nrz(n) q;", {{"n", INT64_MIN}});
    ASSERT_TRUE(least) << least.error();
    EXPECT_EQ(*least, "qubit q;\nrz((- 9223372036854775808)) q;\n");

    // The tokens made for a name carry the name's place.
    const std::string source = "const int n = -2;\nrz(n) q;";
    auto tokens = vop::qasm::qasm_lex(source);
    ASSERT_TRUE(tokens);
    // The state is filled by hand, with both the source and its tokens, because the written text
    // alone does not show the positions that the output tokens carry.
    vop::qasm::UnrollState state;
    state.source = source;
    state.tokens = *tokens;
    ASSERT_TRUE(vop::qasm::unroll_range(state, 0, tokens->size()));
    ASSERT_EQ(state.out.size(), 9u);  // rz ( ( - 2 ) ) q ;
    // Tokens 2 to 5 are the four made for `n`: `(`, `-`, `2` and `)`. The tokens around them were
    // copied from the source and have places of their own.
    for (std::size_t i = 2; i < 6; ++i) {
        EXPECT_EQ(state.out[i].line, 2u);
        EXPECT_EQ(state.out[i].column, 4u);
        EXPECT_EQ(state.out[i].start, tokens->at(9).start);
    }
    EXPECT_EQ(state.out[4].kind, vop::qasm::TokenKind::Integer);
    // The sign is a token of its own, so the integer token holds the magnitude 2 and not -2.
    EXPECT_EQ(state.out[4].integer(), 2u);
}

TEST(QasmUnrollUnroller, WrittenProgramReadsAsTheProgramWithItsInputs) {
    const std::string text =
        "OPENQASM 3.0;\ninclude \"stdgates.inc\";\ninput uint n;\ninput int s;\nqubit[n] q;\n"
        "const int last = n - 1;\nx q[last];\nrx(s * 0.5) q[0];\nrz(s ** 2) q[n - 2];\ncx q[0], q[last];";
    // A negative s makes the comparison sharper: `s ** 2` must be 9 on both paths, and a lost pair
    // of parentheses would give -9 on the written one.
    const vop::qasm::ProgramInputs inputs{{"n", 3}, {"s", -3}};
    auto written = vop::qasm::qasm_instantiate(text, inputs);
    ASSERT_TRUE(written) << written.error();
    auto direct = vop::qasm::qasm_read_with_inputs(text, inputs);
    ASSERT_TRUE(direct) << direct.error();
    // The written text is read with no inputs, so an `input` line left in it would make this read
    // fail.
    auto unrolled = vop::qasm::qasm_read_with_inputs(*written, {});
    ASSERT_TRUE(unrolled) << unrolled.error() << "\n" << *written;
    // The sizes must agree before the loop below indexes both lists with one counter. The angles
    // are then compared exactly, with no tolerance, so writing and reading back may not change a
    // value.
    ASSERT_EQ(unrolled->ops.size(), direct->ops.size());
    for (std::size_t i = 0; i < direct->ops.size(); ++i) {
        EXPECT_EQ(unrolled->ops[i].kind, direct->ops[i].kind) << i;
        EXPECT_EQ(unrolled->ops[i].qubits, direct->ops[i].qubits) << i;
        EXPECT_EQ(unrolled->ops[i].params, direct->ops[i].params) << i;
    }
}

// An `if` whose condition is known is replaced by the branch it takes, without its braces, or by
// nothing when there is no such branch. A condition that reads a bit is kept, and the walk still
// goes into its body, so `rx(n)` there becomes `rx(2)`.
TEST(QasmUnrollUnroller, KnownConditions) {
    const char* if_else = "input int n; qubit q; if (n > 2) { x q; } else { y q; }";
    // With a = 0 the first test drops out and the rest of the chain starts at `if (b)`. With a = 1
    // the taken branch stands alone and the later tests vanish, although b is unknown.
    const char* chain = "input int a; qubit q; bit b; if (a) x q; else if (b) y q; else z q;";
    const Case cases[] = {
        {if_else, {{"n", 3}}, "qubit q;\nx q;\n"},
        {if_else, {{"n", 1}}, "qubit q;\ny q;\n"},
        {"input int n; qubit q; if (n == 1) x q;", {{"n", 0}}, "qubit q;\n"},
        {"input int n; qubit q; if (n == 1) x q;", {{"n", 1}}, "qubit q;\nx q;\n"},
        {chain, {{"a", 0}}, "qubit q;\nbit b;\nif (b) y q;\nelse z q;\n"},
        {chain, {{"a", 1}}, "qubit q;\nbit b;\nx q;\n"},
        {"input int a; if (a) x q; else if (a + 1) y q; else z q;", {{"a", 0}}, "y q;\n"},
        {"input int n; qubit q; bit c; c = measure q; if (c == 1) { rx(n) q; }", {{"n", 2}},
         "qubit q;\nbit c;\nc = measure q;\nif (c == 1) {\n  rx(2) q;\n}\n"},
        {"const int k = 1; while (b) { if (k) x q; }", {}, "while (b) {\n  x q;\n}\n"},
        {"const int k = 1; if (k) x q", {}, "line 1: expected a statement or a `{ block }` [Q004]"},
        {"const int k = 1; if (k x q;", {}, "line 1: `(` is not closed [Q003]"},
    };
    for (const Case& c : cases) EXPECT_EQ(instantiate(c.text, c.inputs), c.expected) << c.text;
}

TEST(QasmUnrollUnroller, ResolvedBodiesOfUnchangedHeadsStayOneStatement) {
    // After an `else` or an `if (...)` written unchanged, what a known `if` or a loop writes
    // is braced, so the program still reads and nothing falls out of the condition.
    const char* head = "input int n; qubit[2] q; bit b; if (b) x q; else ";
    const struct {
        const char* tail;
        std::int64_t n;
        const char* expected_tail;
    } tails[] = {
        {"if (n) y q;", 0, "else {\n}\n"},
        {"if (n) y q;", 1, "else {\n  y q;\n}\n"},
        {"if (n) { y q; z q; }", 1, "else {\n  y q;\n  z q;\n}\n"},
        {"if (n) y q; else z q;", 0, "else {\n  z q;\n}\n"},
        {"if (n) y q; else if (b) z q;", 1, "else {\n  y q;\n}\n"},
        {"if (n) y q; else if (b) z q;", 0, "else if (b) z q;\n"},
        {"for i in [0:n] y q[i];", 1, "else {\n  y q[0];\n  y q[1];\n}\n"},
        {"for i in [1:n] y q[i];", 0, "else {\n}\n"},
    };
    // The shared head comes out unchanged, so the rows differ in what follows `else`. With n = 0
    // the tail `if (n) y q; else if (b) z q;` leaves a single `if`, which needs no braces. The
    // range `[0:n]` includes its end, so n = 1 gives two gates, and `[1:0]` is empty and leaves `{
    // }`.
    for (const auto& t : tails) {
        const std::string text = std::string(head) + t.tail;
        EXPECT_EQ(instantiate(text, {{"n", t.n}}),
                  std::string("qubit[2] q;\nbit b;\nif (b) x q;\n") + t.expected_tail)
            << text;
    }
    // Here nothing is left of the inner `if`. Without the empty braces, `h q;` would become the
    // body of `if (b)` and run conditionally.
    EXPECT_EQ(instantiate("input int n; qubit q; bit b; if (b) if (n) x q; h q;", {{"n", 0}}),
              "qubit q;\nbit b;\nif (b) {\n}\nh q;\n");
    // A declaration that is the whole body of a `while` or an `else` is removed from the output,
    // yet its name stays known afterwards: k = 1 and n = 1 give `q[2]`.
    EXPECT_EQ(instantiate("qubit q; bit b; while (b) const int k = 1; if (b) x q; else input int n; h q[k + n];",
                          {{"n", 1}}),
              "qubit q;\nbit b;\nwhile (b) {\n}\nif (b) x q;\nelse {\n}\nh q[2];\n");
}

// Inside a definition a parameter hides a constant of the same name, so `rx(n) a` stays while the
// later `rx(n) q` becomes `rx(2) q`; names that are not parameters are still replaced. In a `def`
// body, values are put in but `if` and `for` are kept: `if (n)` turns into `if (2)` and the loop
// is not written out.
TEST(QasmUnrollUnroller, DefinitionsKeepTheirOwnParameters) {
    const Case cases[] = {
        {"const int n = 2; qubit q; gate g(n) a { rx(n) a; } rx(n) q;", {},
         "qubit q;\ngate g(n) a {\n  rx(n) a;\n}\nrx(2) q;\n"},
        {"const int n = 2; const int m = 3; def f(int n) -> int { return n + m; } x q[n];", {},
         "def f(int n) -> int {\n  return n + 3;\n}\nx q[2];\n"},
        {"const int n = 2; def f(int[32] k, qubit a) { if (n) x a; for i in [0:n] { x a; } }", {},
         "def f(int[32] k, qubit a) {\n  if (2) x a;\n  for i in[0 : 2] {\n    x a;\n  }\n}\n"},
        {"const int k = 1; gate g a { x a;", {}, "line 1: `{` is not closed [Q003]"},
    };
    for (const Case& c : cases) EXPECT_EQ(instantiate(c.text, c.inputs), c.expected) << c.text;
}

TEST(QasmUnrollUnroller, NestingStopsAtSixtyFourLevels) {
    // The known conditions remove each block from the output, so this measures the depth of the
    // source and not of the result.
    auto nested = [](int levels) {
        std::string text = "const int k = 1; ";
        for (int i = 0; i < levels; ++i) text += "if (k) { ";
        text += "x q; ";
        for (int i = 0; i < levels; ++i) text += "} ";
        return text;
    };
    EXPECT_EQ(instantiate(nested(63)), "x q;\n");
    // 63 blocks pass and 64 do not, so what stands inside the innermost block uses up a level as
    // well.
    EXPECT_EQ(instantiate(nested(64)),
              "line 1: this nests deeper than 64 levels (statements, parentheses and operators together); write it "
              "in steps, with a `const` for a part, or a long `else if` chain as a `switch` [Q006]");
}

TEST(QasmUnrollUnroller, WrittenTokensAreBounded) {
    // The real cap (6,710,886 tokens of 80 bytes fill 512 MiB) would take that much memory
    // here; the same check runs at a cap of 5.
    EXPECT_EQ(vop::qasm::unroll_token_limit, 6710886u);
    const std::string text = "for i in [1:3] {\nx q;\n}";
    auto tokens = vop::qasm::qasm_lex(text);
    ASSERT_TRUE(tokens);
    vop::qasm::UnrollState state;
    state.source = text;
    state.tokens = *tokens;
    state.token_limit = 5;
    auto too_many = vop::qasm::unroll_range(state, 0, tokens->size());
    ASSERT_FALSE(too_many);
    EXPECT_EQ(vop::qasm::diagnostic_text(too_many.diagnostic()),
              "line 2: the program written out would hold more than 512 MiB of tokens; write it out on your own "
              "machine, or at smaller inputs [Q130]");
    // The refused token is not stored, and the tokens accepted before it stay in the state.
    EXPECT_EQ(state.out.size(), 5u);

    // With s steps in the request scope, the (16 s + 16)th token written is refused.
    const std::string budget_message =
        "the programs read for one request unroll past its budget of steps together "
        "(vop_rodavar::qasm::within_steps) [Q312]";
    const std::string program = "const int k = 1;\n" + std::string(31, ';') + "\n;";
    {
        vop::qasm::RequestSteps scope(1);
        EXPECT_EQ(instantiate(program), "line 3: " + budget_message);
        EXPECT_EQ(scope.steps_left(), 0u);
    }
    {
        // With s = 2 the refusal would come at token 48. The 32 tokens pass but use both steps, 16
        // tokens to a step; each semicolon is written with a line break, giving 64 characters.
        vop::qasm::RequestSteps scope(2);
        EXPECT_EQ(instantiate(program).size(), 32u * 2);
        EXPECT_EQ(scope.steps_left(), 0u);
    }
    EXPECT_EQ(instantiate(program).size(), 32u * 2);  // no scope, nothing charged
}

}  // namespace
