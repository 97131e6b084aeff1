// The entry: the quick path, the inputs check and the rendering of tokens as text.
#include <gtest/gtest.h>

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

}  // namespace
