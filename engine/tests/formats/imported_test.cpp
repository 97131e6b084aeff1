/*
 * Builds conditions and imported programs by hand and checks the OpenQASM text written from them.
 * Conditions are trees made by cond_not, cond_and, cond_or and cond_xor, which fold constants as
 * they build; cond_size, cond_depth and cond_fits then measure the result against fixed limits.
 * Statements hold those conditions, and the writers append to a string the caller owns. The last
 * test covers the table that turns a gate name into one or more statements.
 */
#include "formats/imported.hpp"

#include <gtest/gtest.h>

namespace vop::formats {
namespace {

Cond bit(std::uint32_t i) { return Cond::bit_of(i); }

// write_condition appends to its output, so each call starts from an empty string.
std::string text_of(const Cond& c) {
    std::string out;
    write_condition(c, out);
    return out;
}

// The targets come before the parameters and controls here, while Statement::Gate takes
// parameters, controls and then targets. Most gates in these tests need just a name and targets,
// and this order lets the rest default.
Statement gate(std::string name, std::vector<std::uint32_t> targets, std::vector<double> params = {},
               std::vector<std::uint32_t> controls = {}, bool inverse = false, std::uint32_t power = 1) {
    return Statement{Statement::Gate{std::move(name), std::move(params), std::move(controls), std::move(targets),
                                     inverse, power}};
}

TEST(Conditions, Folding) {
    EXPECT_EQ(cond_not(cond_not(bit(3))), bit(3));
    EXPECT_EQ(cond_not(Cond::constant(true)), Cond::constant(false));
    EXPECT_EQ(cond_and(bit(1), Cond::constant(true)), bit(1));
    EXPECT_EQ(cond_and(Cond::constant(false), bit(1)), Cond::constant(false));
    EXPECT_EQ(cond_or(Cond::constant(false), Cond::constant(false)), Cond::constant(false));
    EXPECT_EQ(cond_or(bit(2), Cond::constant(true)), Cond::constant(true));
    // Xor with true is a negation, and negating a negation gives back the inner bit.
    EXPECT_EQ(cond_xor(cond_not(bit(2)), Cond::constant(true)), bit(2));
    EXPECT_EQ(cond_xor(bit(0), Cond::constant(false)), bit(0));
    // Xor has no node of its own: it expands to (a && !b) || (!a && b). Each half has four nodes
    // and the or adds one, making nine. Only constants are folded, so equal operands stay as they
    // are.
    const Cond same = cond_xor(bit(0), bit(0));
    EXPECT_EQ(cond_size(same), 9u);
    EXPECT_EQ(text_of(same), "((c[0] && !(c[0])) || (!(c[0]) && c[0]))");
    // Equality compares structure, so swapping the operands gives a different condition even
    // though its truth value is the same.
    EXPECT_FALSE(cond_and(bit(0), bit(1)) == cond_and(bit(1), bit(0)));
}

// Depth counts changes of operator along a path, so nested ands count as one level. In the last
// case the or is 1, the not around it 2, the and 3 and the outer not 4.
TEST(Conditions, DepthTable) {
    struct Case {
        Cond c;
        std::uint64_t depth;
    };
    Case cases[] = {
        {bit(0), 0},
        {cond_not(bit(0)), 1},
        {cond_and(bit(0), bit(1)), 1},
        {cond_and(cond_and(bit(0), bit(1)), bit(2)), 1},
        {cond_and(cond_or(bit(0), bit(1)), bit(2)), 2},
        {cond_not(cond_and(bit(0), bit(1))), 2},
        {cond_and(cond_not(bit(0)), bit(1)), 2},
        {cond_not(cond_and(cond_not(cond_or(bit(0), bit(1))), bit(2))), 4},
    };
    for (const Case& c : cases) EXPECT_EQ(cond_depth(c.c), c.depth) << text_of(c.c);
}

TEST(Conditions, Bounds) {
    // Switching between and and or at every level stops the levels from merging, so each adds one
    // to the depth. Thirty levels have only 61 nodes, which leaves the depth limit of 30 as the
    // one being tested.
    auto alternating = [](int levels) {
        Cond c = bit(0);
        for (int i = 0; i < levels; ++i) c = i % 2 ? cond_or(std::move(c), bit(i + 1)) : cond_and(std::move(c), bit(i + 1));
        return c;
    };
    EXPECT_EQ(cond_depth(alternating(30)), 30u);
    EXPECT_TRUE(cond_fits(alternating(30)));
    EXPECT_FALSE(cond_fits(alternating(31)));
    // A run of n bits has n leaves and n - 1 operators, 2n - 1 nodes in all, at depth 1. So 512
    // bits give 1023 nodes and fit, while 513 give 1025 and do not.
    auto run = [](std::uint32_t bits) {
        Cond c = bit(0);
        for (std::uint32_t i = 1; i < bits; ++i) c = cond_and(bit(i), std::move(c));
        return c;
    };
    const Cond r512 = run(512);
    EXPECT_EQ(cond_size(r512), 1023u);
    EXPECT_EQ(cond_depth(r512), 1u);
    EXPECT_TRUE(cond_fits(r512));
    const Cond r513 = run(513);
    EXPECT_EQ(cond_size(r513), 1025u);
    EXPECT_FALSE(cond_fits(r513));
    // Exactly 1024 nodes: a run of 512 bits under one Not.
    const Cond n1024 = cond_not(run(512));
    EXPECT_EQ(cond_size(n1024), 1024u);
    EXPECT_TRUE(cond_fits(n1024));
    // A long right spine is measured, copied and dropped without deep recursion.
    Cond spine = bit(0);
    // The condition is moved into each new node, so the growing tree is handed on and not copied
    // 200000 times.
    for (std::uint32_t i = 1; i < 200000; ++i) spine = cond_or(bit(i), std::move(spine));
    EXPECT_EQ(cond_size(spine), 399999u);
    EXPECT_FALSE(cond_fits(spine));
}

// A run of one operator shares a single pair of brackets, whichever side the nesting is on. A not
// adds brackets of its own, which is why a negated group shows two pairs.
TEST(Conditions, Written) {
    EXPECT_EQ(text_of(cond_not(cond_and(bit(0), bit(1)))), "!((c[0] && c[1]))");
    EXPECT_EQ(text_of(cond_and(bit(0), cond_and(bit(1), bit(2)))), "(c[0] && c[1] && c[2])");
    EXPECT_EQ(text_of(cond_and(cond_and(bit(0), bit(1)), bit(2))), "(c[0] && c[1] && c[2])");
    EXPECT_EQ(text_of(cond_and(bit(0), cond_or(bit(1), bit(2)))), "(c[0] && (c[1] || c[2]))");
    EXPECT_EQ(text_of(Cond::constant(true)), "true");
}

TEST(ImportedQasm, TheExampleProgram) {
    ImportedProgram p;
    p.qubits = 2;
    p.bits = 2;
    p.statements.push_back(gate("h", {0}));
    p.statements.push_back(gate("cx", {0, 1}));
    p.statements.push_back(Statement{Statement::Measure{0, 0}});
    // The else body is left empty, and the writer then prints no else part.
    Statement::If branch{bit(0), {}, {}};
    branch.then_body.push_back(gate("x", {1}));
    p.statements.push_back(Statement{std::move(branch)});
    EXPECT_EQ(write_imported_qasm(p, ""),
              "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\n"
              "c[0] = measure q[0];\nif (c[0]) {\n  x q[1];\n}\n");
}

// Each header line becomes a comment. A carriage return is dropped, a blank line in the middle is
// kept, and a final line break does not start another comment. With no bits the bit declaration is
// left out, but the qubit one is written even for zero.
TEST(ImportedQasm, HeadersAndEmptyPrograms) {
    const ImportedProgram empty;
    const std::string fixed = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\n";
    EXPECT_EQ(fixed.size(), 38u);
    const std::pair<std::string_view, std::string> cases[] = {
        {"", fixed + "qubit[0] q;\n"},
        {"one\r\ntwo\r\n", "// one\n// two\n" + fixed + "qubit[0] q;\n"},
        {"one\n\nthree", "// one\n// \n// three\n" + fixed + "qubit[0] q;\n"},
        {"last\n", "// last\n" + fixed + "qubit[0] q;\n"},
    };
    for (const auto& [header, expected] : cases) EXPECT_EQ(write_imported_qasm(empty, header), expected) << header;
}

TEST(ImportedQasm, GatesModifiersAndNumbers) {
    std::string out;
    // Controls are written before the target, and their number appears in the modifier. The next
    // call shows that a single control is written as plain ctrl, and that a power of 1 adds
    // nothing.
    write_statements(out, {gate("x", {3}, {}, {0, 1, 2}, true, 2)}, 0);
    EXPECT_EQ(out, "ctrl(3) @ inv @ pow(2) @ x q[0], q[1], q[2], q[3];\n");
    // The writer appends, so the earlier text has to be cleared first.
    out.clear();
    write_statements(out, {gate("x", {1}, {}, {0}), gate("y", {0}, {}, {}, false, 1), gate("gphase", {}, {0.5})}, 0);
    EXPECT_EQ(out, "ctrl @ x q[0], q[1];\ny q[0];\ngphase(0.5);\n");
    // A whole number keeps .0, and negative zero keeps its sign. Small values change to exponent
    // form below 0.0001, which is itself still written in full.
    const std::pair<double, std::string_view> numbers[] = {
        {1e-4, "0.0001"}, {0.00009, "9e-5"},  {2.0, "2.0"},    {1.0, "1.0"},     {0.5, "0.5"},
        {-2.0, "-2.0"},   {0.0, "0.0"},       {-0.0, "-0.0"},  {0.00001, "1e-5"}, {0.000012, "1.2e-5"},
        {1.5e20, "1.5e20"}, {1e16, "1e16"},   {1.5707963267948966, "1.5707963267948966"},
    };
    for (const auto& [x, text] : numbers) EXPECT_EQ(imported_number_text(x), text) << x;
}

TEST(ImportedQasm, BranchesNestAndElse) {
    // The inner branch is filled before it is moved into the outer one, because it must not be
    // used afterwards.
    Statement::If inner{bit(1), {}, {}};
    inner.then_body.push_back(gate("z", {0}));
    Statement::If outer{bit(0), {}, {}};
    outer.then_body.push_back(Statement{std::move(inner)});
    outer.else_body.push_back(gate("x", {0}));
    std::string out;
    write_statements(out, {Statement{std::move(outer)}}, 0);
    EXPECT_EQ(out, "if (c[0]) {\n  if (c[1]) {\n    z q[0];\n  }\n} else {\n  x q[0];\n}\n");
}

TEST(GateStepsFromName, Table) {
    auto names = [](const std::vector<Statement>& s) {
        std::string out;
        write_statements(out, s, 0);
        return out;
    };
    EXPECT_EQ(names(gate_steps_from_name("cx", {}, {0, 1}, false)), "cx q[0], q[1];\n");
    EXPECT_EQ(names(gate_steps_from_name("p", {0.5}, {0}, false)), "p(0.5) q[0];\n");
    EXPECT_EQ(names(gate_steps_from_name("s", {}, {0}, true)), "inv @ s q[0];\n");
    // A z with controls is its own inverse, so the inverse flag leaves no trace in the output.
    EXPECT_EQ(names(gate_steps_from_name("ccz", {}, {0, 1, 2}, true)), "ctrl(2) @ z q[0], q[1], q[2];\n");
    EXPECT_EQ(names(gate_steps_from_name("rzz", {0.5}, {3, 4}, false)), "cx q[3], q[4];\nrz(0.5) q[4];\ncx q[3], q[4];\n");
    // Undoing the sequence means reversing it and negating the angle. It reads the same in both
    // directions, so only the sign of the rz changes.
    EXPECT_EQ(names(gate_steps_from_name("rzz", {0.5}, {3, 4}, true)), "cx q[3], q[4];\nrz(-0.5) q[4];\ncx q[3], q[4];\n");
    // Eleven is four basis-change gates before, the three-gate rzz core, and four after. The sdg
    // and h on each qubit turn Y into Z for the core, and the h and s undo that in reverse order.
    EXPECT_EQ(gate_steps_from_name("ryy", {0.5}, {0, 1}, false).size(), 11u);
    EXPECT_EQ(gate_steps_from_name("rxx", {0.5}, {0, 1}, false).size(), 7u);
    EXPECT_EQ(names(gate_steps_from_name("ryy", {0.5}, {0, 1}, false)),
              "sdg q[0];\nh q[0];\nsdg q[1];\nh q[1];\ncx q[0], q[1];\nrz(0.5) q[1];\ncx q[0], q[1];\nh q[0];\ns q[0];\n"
              "h q[1];\ns q[1];\n");
}

}  // namespace
}  // namespace vop::formats
