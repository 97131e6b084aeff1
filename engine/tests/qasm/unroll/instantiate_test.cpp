// The entry: the quick path, the inputs check and the rendering of tokens as text.
#include <gtest/gtest.h>

#include <string>

#include "qasm/elab.hpp"
#include "qasm/parse.hpp"
#include "qasm/unroll/state.hpp"
#include "qasm/unroll/unroll_test_support.hpp"

namespace {

using unroll_test::Case;
using unroll_test::instantiate;

TEST(QasmUnrollInstantiate, Rendering) {
    const Case cases[] = {
        {"qubit[2] q;\nh q[0];", {}, "qubit[2] q;\nh q[0];\n"},
        {"qubit q; rx(pi/2) q;", {}, "qubit q;\nrx(pi / 2) q;\n"},
        {"if (c == 1) { x q; }", {}, "if (c == 1) {\n  x q;\n}\n"},
        {"while (b) { c = measure(q); U(θ, φ, λ) q; }", {},
         "while (b) {\n  c = measure(q);\n  U(θ, φ, λ) q;\n}\n"},
        {"switch (i) { }", {}, "switch (i) {\n}\n"},
        {"h q[0:1];", {}, "h q[0 : 1];\n"},
        {"delay[100ns] q; rx(2.5) q; rx(1e20) q; rx(0.00001) q; y = 2im;", {},
         "delay[100.0ns] q;\nrx(2.5) q;\nrx(1e20) q;\nrx(1e-5) q;\ny = 2.0im;\n"},
        {"#pragma foo\n@bind x\nqubit q;", {}, "pragma foo\n@bind x\nqubit q;\n"},
        {"qubit q; @reversible\nh q;", {}, "qubit q;\n@reversible\nh q;\n"},
        {"} x q;", {}, "}\nx q;\n"},
        {"if (c) { x q; } else { y q; }", {}, "if (c) {\n  x q;\n}\nelse {\n  y q;\n}\n"},
        {"include \"stdgates.inc\"; include 'a.inc'; include 'say \"hi\"';", {},
         "include \"stdgates.inc\";\ninclude \"a.inc\";\ninclude 'say \"hi\"';\n"},
        {"a = !b; c = ~d[0]; f(1, 2);", {}, "a = !b;\nc = ~d[0];\nf(1, 2);\n"},
        {"", {}, ""},
        {"// only a comment\n", {}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(instantiate(c.text, c.inputs), c.expected) << c.text;
}

TEST(QasmUnrollInstantiate, EveryInputGivenMustBeTaken) {
    const Case cases[] = {
        {"qubit[2] q;\nh q[0];", {{"n", 3}}, "the program declares no `input n` [Q114]"},
        {"const int k = 1; qubit q;", {{"n", 3}}, "the program declares no `input n` [Q114]"},
        {"input int a; qubit q;", {{"a", 1}, {"b", 2}, {"c", 3}}, "the program declares no `input b` [Q114]"},
        {"input int a; qubit q;", {{"a", 1}}, "qubit q;\n"},
        {"qubit q; \x01", {}, "line 1: unexpected character '\\u{1}' [Q001]"},
    };
    for (const Case& c : cases) EXPECT_EQ(instantiate(c.text, c.inputs), c.expected) << c.text;
}

// Without the input, a program with nothing to work out (no `for`, `input` or `const`): it
// takes the road that writes the tokens as lexed.
std::string nested_ifs(int levels, bool with_input = true) {
    std::string text = with_input ? "input int n; bit c; qubit q;\n" : "bit c; qubit q;\n";
    for (int i = 0; i < levels; ++i) text += "if (c) {\n";
    text += with_input ? "x q[n];\n" : "x q[0];\n";
    for (int i = 0; i < levels; ++i) text += "}\n";
    return text;
}

const char* const too_deep =
    "this nests deeper than 64 levels (statements, parentheses and operators together); write it in steps, with a "
    "`const` for a part, or a long `else if` chain as a `switch` [Q006]";

// Blocks that are walked token by token (their conditions not known on reading) used to be
// written out at any depth, with an indentation growing as the square of it.
TEST(QasmUnrollInstantiate, WrittenTextNestsNoDeeperThanTheReaderTakes) {
    int deepest_read = 0;
    while (true) {
        const std::string text = nested_ifs(deepest_read + 1);
        auto tokens = vop::qasm::qasm_lex(text);
        ASSERT_TRUE(tokens);
        if (!vop::qasm::qasm_parse_program(text, *tokens)) break;
        ++deepest_read;
    }
    ASSERT_GT(deepest_read, 32);
    const std::string written = instantiate(nested_ifs(deepest_read), {{"n", 0}});
    EXPECT_NE(written.find("x q[0];"), std::string::npos) << written.substr(0, 200);

    // The 65th `{` open is refused where it stands (line 66), at any depth past it.
    EXPECT_EQ(instantiate(nested_ifs(65), {{"n", 0}}), std::string("line 66: ") + too_deep);
    EXPECT_EQ(instantiate(nested_ifs(100000), {{"n", 0}}), std::string("line 66: ") + too_deep);
    const std::string parentheses = "input int n; bit c; c = " + std::string(100000, '(') + "c" +
                                    std::string(100000, ')') + ";";
    EXPECT_EQ(instantiate(parentheses, {{"n", 0}}), std::string("line 1: ") + too_deep);
    std::string gate = "const int k = 1; gate g a ";
    for (int i = 0; i < 100; ++i) gate += "{ ";
    EXPECT_EQ(instantiate(gate + std::string(100, '}')), std::string("line 1: ") + too_deep);
}

// Both roads read the program with the reader's bound.
TEST(QasmUnrollInstantiate, EveryRoadReadsWithTheReadersBound) {
    for (int levels : {64, 65, 200, 2000, 20000, 100000}) {
        EXPECT_EQ(instantiate(nested_ifs(levels, false)), std::string("line 66: ") + too_deep) << levels;
        EXPECT_EQ(instantiate(nested_ifs(levels), {{"n", 0}}), std::string("line 66: ") + too_deep) << levels;
    }
    // 63 blocks and the bracket of `q[0]` are 64 open at once: written out, 2 spaces a level.
    std::string expected = "bit c;\nqubit q;\n";
    for (int i = 0; i < 63; ++i) expected += std::string(2 * i, ' ') + "if (c) {\n";
    expected += std::string(126, ' ') + "x q[0];\n";
    for (int i = 62; i >= 0; --i) expected += std::string(2 * i, ' ') + "}\n";
    EXPECT_EQ(instantiate(nested_ifs(63, false)), expected);
    EXPECT_EQ(instantiate(nested_ifs(63), {{"n", 0}}), expected);
    // Brackets closed before the next opens never add up.
    std::string flat = "qubit q;\n";
    for (int i = 0; i < 1000; ++i) flat += "if (c) { x q[0]; }\n";
    EXPECT_EQ(instantiate(flat).size(), 9 + 1000 * std::string("if (c) {\n  x q[0];\n}\n").size());
}

// The text written is bounded in bytes as the tokens are in number: copies of a long name
// would otherwise write far more text than tokens.
TEST(QasmUnrollInstantiate, TextWrittenIsBounded) {
    EXPECT_EQ(vop::qasm::unroll_text_limit, std::size_t{64} << 20);
    const std::string text = "qubit q;\nh q;";
    auto tokens = vop::qasm::qasm_lex(text);
    ASSERT_TRUE(tokens);
    vop::qasm::UnrollState state;
    state.source = text;
    state.tokens = *tokens;
    state.text_limit = 14;  // "qubit q;\nh q;\n"
    auto whole = vop::qasm::render_tokens(state, *tokens);
    ASSERT_TRUE(whole);
    EXPECT_EQ(*whole, "qubit q;\nh q;\n");
    state.text_limit = 13;
    auto refused = vop::qasm::render_tokens(state, *tokens);
    ASSERT_FALSE(refused);
    const std::string message =
        "the program written out would be more than 64 MiB of text; write it out on your own machine, or at smaller "
        "inputs [Q130]";
    EXPECT_EQ(vop::qasm::diagnostic_text(refused.diagnostic()), "line 2: " + message);

    // At the real bound: 70,000 copies of a statement of a 1,000-letter name, well within the
    // tokens allowed, write more than 64 MiB.
    const std::string name(1000, 'a');
    const std::string loop = "qubit q; int " + name + " = 0;\nfor int i in [1:70000] {\n" + name + " = 1;\n}\n";
    EXPECT_EQ(instantiate(loop), "line 3: " + message);
}

// Each size is refused with the code and message the run of the program gives.
TEST(QasmUnrollInstantiate, SizesWrittenOutAreTheReadersSizes) {
    const Case refused[] = {
        {"input int n; qubit[n] q;", {{"n", -1}}, "line 1: -1 is not a register size or index [Q110]"},
        {"input int n; qubit[n] q;", {{"n", 4294967296}}, "line 1: 4294967296 is not a register size or index [Q110]"},
        {"input int n; qubit[n] q;", {{"n", 2147483648}},
         "line 1: 2147483648 qubits; this service reads programs of at most 65536 [Q111]"},
        {"input int n; qubit[n + 65536] q;", {{"n", 1}},
         "line 1: 65537 qubits; this service reads programs of at most 65536 [Q111]"},
        {"OPENQASM 3.0; input int n; qreg q[n];", {{"n", -1}}, "line 1: -1 is not a register size or index [Q110]"},
        {"input int n; bit[n] c;", {{"n", 0}}, "line 1: bit[0]: the reader holds widths 1 to 1048576 [Q122]"},
        {"input int n; bit[n] c;", {{"n", 1048577}}, "line 1: bit[1048577]: the reader holds widths 1 to 1048576 [Q122]"},
        {"OPENQASM 3.0; input int n; creg c[n];", {{"n", -3}}, "line 1: bit[-3]: the reader holds widths 1 to 1048576 [Q122]"},
        {"input int n; int[n] k = 1;", {{"n", 65}}, "line 1: int[65]: the reader holds widths 1 to 64 [Q122]"},
        {"input int n; uint[n] k = 1;", {{"n", 0}}, "line 1: uint[0]: the reader holds widths 1 to 64 [Q122]"},
        {"input int n; angle[n] a = 1.0;", {{"n", -2}}, "line 1: angle[-2]: the reader holds widths 1 to 64 [Q122]"},
        {"input int n; float[n] f = 1.0;", {{"n", 129}}, "line 1: float[129]: the reader holds widths 1 to 128 [Q122]"},
        {"input int n; float[n] f = 1.0;", {{"n", 80}},
         "line 1: float[80]: the reader holds float[16], float[32] and float[64] [Q122]"},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(instantiate(c.text, c.inputs), c.expected) << c.text;
        auto run = vop::qasm::qasm_read_with_inputs(c.text, c.inputs);
        ASSERT_FALSE(run) << c.text;
        EXPECT_EQ(run.error(), c.expected) << c.text;
    }
    const Case written[] = {
        {"input int n; qubit[n] q;", {{"n", 65536}}, "qubit[65536] q;\n"},
        {"input int n; qubit[n] q;", {{"n", 0}}, "qubit[0] q;\n"},
        {"input int n; bit[n] c; int[n] k = 1;", {{"n", 64}}, "bit[64] c;\nint[64] k = 1;\n"},
        {"input int n; float[n] f = 1.0;", {{"n", 32}}, "float[32] f = 1.0;\n"},
        // An index is no size: a negative one counts from the end.
        {"input int n; qubit[2] q; x q[n];", {{"n", -1}}, "qubit[2] q;\nx q[- 1];\n"},
    };
    for (const Case& c : written) EXPECT_EQ(instantiate(c.text, c.inputs), c.expected) << c.text;
}

}  // namespace
