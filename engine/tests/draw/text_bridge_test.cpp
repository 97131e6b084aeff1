/*
 * Checks the helpers that tie the gates of a read program to places in its OpenQASM text. An index
 * built from the text and the line number of each operation go in; registers, byte ranges and
 * insertion points come out. Index, operations and lines must come from one and the same text,
 * since a gate number only means something against that reading. Ranges are half open, so the
 * tests cut the text with them and compare what is cut or what is left.
 */
#include <gtest/gtest.h>

#include "draw/text_bridge.hpp"
#include "draw_support.hpp"

namespace {

using vop::draw::find_new_gate;
using vop::draw::insert_position;
using vop::draw::locate_gate_call;
using vop::draw::qubit_ref;
using vop::draw::register_table;
using vop::draw::statement_range;
using vop::draw::text_change;
using vop::editor::editor_index;

TEST(RegisterTable, FlatQubitsCountThroughTheRegisters) {
    // Registers take flat numbers in order of declaration: a has 0 and 1, b has 2, c has 3 to 5, d
    // has 6 and e has 7, which makes 8. The written form matters for a single qubit: qubit[1] d is
    // named d[0], while qubit b and qreg e[1] are named without an index.
    const auto table = register_table(editor_index("OPENQASM 3.0;\nqubit[2] a; qubit b; qreg c[3]; qubit[1] d; qreg e[1];\n"));
    ASSERT_TRUE(table.ok()) << table.error();
    EXPECT_EQ(table->total, 8u);
    const char* const refs[] = {"a[0]", "a[1]", "b", "c[0]", "c[1]", "c[2]", "d[0]", "e"};
    for (std::uint32_t q = 0; q < 8; ++q) EXPECT_EQ(qubit_ref(table->registers, q), refs[q]);
}

TEST(RegisterTable, SizesArePlainNumbers) {
    const auto named = register_table(editor_index("OPENQASM 3.0;\nconst uint n = 3;\nqubit[n] q;\n"));
    ASSERT_FALSE(named.ok());
    EXPECT_EQ(named.error(), "the register q has the size n, not a number: change its gates in the text");
    // A sign or blanks inside the brackets still make a plain number, so both registers count 2
    // and the total is 4.
    const auto plus = register_table(editor_index("OPENQASM 3.0;\nqubit[+2] q;\nqubit[ 2 ] r;\n"));
    ASSERT_TRUE(plus.ok());
    EXPECT_EQ(plus->total, 4u);
    // Registers inside definitions do not count.
    const auto scoped = register_table(editor_index("OPENQASM 3.0;\nqubit[2] q;\ndef f(qubit x) { h x; }\n"));
    ASSERT_TRUE(scoped.ok());
    EXPECT_EQ(scoped->total, 2u);
}

TEST(LocateGateCall, FindsTheOneCallOfAGate) {
    const std::string text = "OPENQASM 3.0;\nqubit[3] q;\nh q;\nh q[0]; h q[1];\ncx q[0], q[1]; // bell\n";
    const auto program = draw_test::read(text);
    const auto index = editor_index(text);
    const auto broadcast = locate_gate_call(index, program.ops, program.op_lines, 1);
    ASSERT_FALSE(broadcast.ok());
    EXPECT_EQ(broadcast.error(),
              "h q1 comes from line 3, which makes 3 gates (a broadcast over a register, a gate the program defines, or "
              "a loop): change that line in the text");
    const auto two = locate_gate_call(index, program.ops, program.op_lines, 4);
    ASSERT_FALSE(two.ok());
    EXPECT_NE(two.error().find("which makes 2 gates"), std::string::npos);
    const auto past = locate_gate_call(index, program.ops, program.op_lines, 9);
    ASSERT_FALSE(past.ok());
    EXPECT_EQ(past.error(), "the program has 6 gates; there is no gate 9");
    const auto cx = locate_gate_call(index, program.ops, program.op_lines, 5);
    ASSERT_TRUE(cx.ok()) << cx.error();
    // The range takes in the semicolon but stops before the comment, and each operand has its own
    // range with its brackets.
    EXPECT_EQ(text.substr(cx->start, cx->end - cx->start), "cx q[0], q[1];");
    ASSERT_EQ(cx->operands.size(), 2u);
    EXPECT_EQ(text.substr(cx->operands[1].start, cx->operands[1].end - cx->operands[1].start), "q[1]");
}

TEST(LocateGateCall, CallsInsideDefinitionsAreNotCandidates) {
    const std::string text = "OPENQASM 3.0;\nqubit[1] q;\ngate g a { x a; } g q[0];\n";
    const auto program = draw_test::read(text);
    const auto call = locate_gate_call(editor_index(text), program.ops, program.op_lines, 0);
    ASSERT_TRUE(call.ok()) << call.error();
    EXPECT_EQ(text.substr(call->start, call->end - call->start), "g q[0];");
}

TEST(StatementRange, WholeLinesOrTheStatementAndItsBlanks) {
    struct Case {
        std::string text;
        std::string statement;
        // What remains of the text once the range is cut out.
        std::string left;
    };
    const Case cases[] = {
        {"a;\n  h q[0];\nb;\n", "h q[0];", "a;\nb;\n"},
        {"a;\nh q[0];   // note\nb;\n", "h q[0];", "a;\n// note\nb;\n"},
        {"a;\nh q[0];\r\nb;\n", "h q[0];", "a;\nb;\n"},
        {"a;\nh q[0];", "h q[0];", "a;\n"},
        // Over two lines: both go, or the statement alone when something follows it.
        {"a;\ncx q[0],\n  q[1];\nb;\n", "cx q[0],\n  q[1];", "a;\nb;\n"},
        {"a;\ncx q[0],\n  q[1]; h q[0];\n", "cx q[0],\n  q[1];", "a;\nh q[0];\n"},
    };
    for (const auto& c : cases) {
        const auto index = editor_index(c.text);
        const auto at = c.text.find(c.statement);
        // Cutting the range must leave neither an empty line nor stray indentation. With a note
        // behind the statement, only the statement and the three blanks after it go, and the line
        // stays.
        const auto [s, e] = statement_range(index, at, at + c.statement.size());
        EXPECT_EQ(c.text.substr(0, s) + c.text.substr(e), c.left) << c.text;
    }
}

TEST(InsertPosition, AfterTheLastGateLine) {
    const std::string text = "OPENQASM 3.0;\nqubit[2] q;\n  h q[0];\n  x q[1];\nbit b;\n";
    const auto program = draw_test::read(text);
    const auto index = editor_index(text);
    const auto end = insert_position(index, program.op_lines, std::nullopt, std::nullopt);
    // With no gate to go before or after, the place is the start of the line below the last gate,
    // and the indent is copied from that gate's line.
    EXPECT_EQ(end.offset, text.find("bit b;"));
    EXPECT_EQ(end.indent, "  ");
    const auto before = insert_position(index, program.op_lines, 1, std::nullopt);
    EXPECT_EQ(before.offset, text.find("  x q[1];"));
    const std::string tail = "OPENQASM 3.0;\nqubit[1] q;\nh q[0];";
    const auto last = insert_position(editor_index(tail), draw_test::read(tail).op_lines, std::nullopt, 0);
    // No line follows the gate here, so the place is the end of the text.
    EXPECT_EQ(last.offset, tail.size());
}

TEST(FindNewGate, OnlyOccurrencesThatStartACall) {
    // The searched words stand three times: in a comment, inside sx q[0]; and as a call of their
    // own. Only the last counts, and since sx is gate 0 the answer is 1.
    const std::string text = "OPENQASM 3.0;\nqubit[1] q;\n// x q[0];\nsx q[0];\nx q[0];\n";
    const auto program = draw_test::read(text);
    EXPECT_EQ(find_new_gate(editor_index(text), program.op_lines, "x q[0];"), std::optional<std::uint64_t>(1));
    EXPECT_EQ(find_new_gate(editor_index(text), program.op_lines, "y q[0];"), std::nullopt);
}

TEST(TextChange, PrefixFirstOnCharacterBoundaries) {
    struct Case {
        std::string old_text, new_text;
        // Byte offsets into the old text; the insert replaces what lies between them.
        std::uint64_t from, to;
        std::string insert;
        // The same two places counted in UTF-16 units: π is 2 bytes but 1 unit, the emoji 4 bytes
        // but 2 units.
        std::uint64_t from16, to16;
    };
    // The common prefix is taken first, so aa to aaa is an insert at 2, not at 0. é and è share
    // their first byte, yet the range must cover the whole character, 0 to 2.
    const Case cases[] = {
        {"ab", "ab", 2, 2, "", 2, 2},
        {"aXb", "aYYb", 1, 2, "YY", 1, 2},
        {"aa", "aaa", 2, 2, "a", 2, 2},
        {"π = 1;x", "π = 1;yx", 7, 7, "y", 6, 6},
        {"é", "è", 0, 2, "è", 0, 1},
        {"😀a", "😀b", 4, 5, "b", 2, 3},
    };
    for (const auto& c : cases) {
        const auto change = text_change(c.old_text, c.new_text);
        EXPECT_EQ(change.from, c.from) << c.old_text;
        EXPECT_EQ(change.to, c.to) << c.old_text;
        EXPECT_EQ(change.insert, c.insert) << c.old_text;
        EXPECT_EQ(change.from_utf16, c.from16) << c.old_text;
        EXPECT_EQ(change.to_utf16, c.to16) << c.old_text;
    }
}

}  // namespace
