/*
 * Checks in which column each gate, measurement and reset lands, and how conditions are numbered
 * and worded in the legend. Most tests read a program, pass it to layout_columns and compare the
 * columns through shape, a short text form. A few build Program by hand to reach states without
 * the parser. The written JSON is checked separately, by holding the direct text writer against
 * the JSON value for the same layout.
 */
#include <gtest/gtest.h>

#include "draw/layout.hpp"
#include "draw_support.hpp"
#include "json/json_write.hpp"

namespace {

using vop::draw::circuit_layout;
using vop::compact_json_text;
using vop::draw::layout_columns;
using vop::qasm::GateKind;
using vop::qasm::Op;
using vop::qasm::Program;
using vop::qasm::Step;

// The layout command's text, checked against the JSON value it writes.
std::string layout_text(const std::string& qasm) {
    const auto program = draw_test::read(qasm);
    const auto text = vop::draw::circuit_layout_text(program.num_qubits, layout_columns(program));
    // The text writer and the JSON value are two routes to the same output, so each program passed
    // through here also checks that they agree.
    EXPECT_EQ(text, compact_json_text(circuit_layout(program)));
    return text;
}

// The marks of every column, "|" between columns and "," between cells.
std::string shape(const vop::draw::CircuitLayout& layout) {
    std::string out;
    for (std::size_t c = 0; c < layout.columns.size(); ++c) {
        if (c > 0) out += " | ";
        for (std::size_t i = 0; i < layout.columns[c].size(); ++i) {
            if (i > 0) out += ", ";
            for (const auto& m : layout.columns[c][i].cells) out += std::to_string(m.qubit) + ":" + m.text + " ";
            // Takes off the space after the last mark, so each cell must have at least one.
            out.pop_back();
        }
    }
    return out;
}

// Gates carry their index among the ops, while measurements have a null op. The two measurements
// touch different rows and so share the third column.
TEST(CircuitLayout, BellPairIsWrittenExactly) {
    EXPECT_EQ(layout_text(draw_test::bell),
              "{\"qubits\":2,\"columns\":[[{\"cells\":[[0,\"H\"]],\"joined\":false,\"op\":0}],[{\"cells\":[[0,\"●\"],[1,"
              "\"⊕\"]],\"joined\":true,\"op\":1}],[{\"cells\":[[0,\"M0\"]],\"joined\":false,\"op\":null},{\"cells\":[[1,"
              "\"M1\"]],\"joined\":false,\"op\":null}]],\"legend\":[]}");
}

TEST(CircuitLayout, TextAndValueAgree) {
    vop::draw::CircuitLayout layout;
    // The mark mixes a quote, a backslash, control characters and a multi-byte letter, since
    // escaping is where two writers would most easily differ.
    layout.columns = {{vop::draw::LayoutCell{std::nullopt, {{0, "a\"b\\c\n\t\x01π"}}, false}}};
    layout.legend = {"if bit 0 ≠ 1", "\r"};
    EXPECT_EQ(vop::draw::circuit_layout_text(1, layout), compact_json_text(vop::draw::circuit_layout_json(1, layout)));
    const std::string conditions =
        "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nc[0] = measure q[0];\nif (c[0]) { x q[0]; } else { cx q[0], q[1]; }\n"
        "reset q[1];\n";
    // The result is not needed: the comparison inside layout_text is the test.
    layout_text(conditions);
}

// Qubits without operations make no columns, so the count is the only thing that keeps the three
// idle wires.
TEST(CircuitLayout, EmptyProgramsKeepTheirQubitCount) {
    Program none;
    EXPECT_EQ(compact_json_text(circuit_layout(none)), "{\"qubits\":0,\"columns\":[],\"legend\":[]}");
    Program idle;
    idle.num_qubits = 3;
    EXPECT_EQ(compact_json_text(circuit_layout(idle)), "{\"qubits\":3,\"columns\":[],\"legend\":[]}");
}

TEST(CircuitLayout, PacksCellsRightOfEverythingOnTheirSpan) {
    Program p;
    p.num_qubits = 3;
    // The Cx covers rows 0 to 2, including row 1 which it does not act on. The X on qubit 1
    // therefore cannot slide back into column 0 or 1 and goes to column 2.
    p.ops = {Op{GateKind::H, {0}, {}}, Op{GateKind::Cx, {0, 2}, {}}, Op{GateKind::X, {1}, {}}};
    p.op_lines = {1, 2, 3};
    EXPECT_EQ(shape(layout_columns(p)), "0:H | 0:● 2:⊕ | 1:X");
    // Disjoint spans share a column, in program order even when a later cell is on a lower row.
    Program q;
    q.num_qubits = 3;
    q.ops = {Op{GateKind::X, {2}, {}}, Op{GateKind::H, {0}, {}}};
    q.op_lines = {1, 1};
    EXPECT_EQ(shape(layout_columns(q)), "2:X, 0:H");
}

TEST(CircuitLayout, ConditionsGetLegendLinesAndSuffixes) {
    struct Case {
        const char* body;
        const char* shape;
        std::vector<std::string> legend;
    };
    // Without a condition this gives M0 and M2 in column 0 and M5 in column 1, since M5 uses qubit
    // 1 again. Each case adds its cells to that start.
    const std::string head = "OPENQASM 3.0;\nqubit[2] q;\nbit[6] c;\nc[0] = measure q[0];\nc[2] = measure q[1];\n"
                             "c[5] = measure q[1];\n";
    const Case cases[] = {
        {"if (c[0]) x q[0];", "0:M0, 1:M2 | 1:M5, 0:X?1", {"if bit 0 = 1"}},
        {"if (c[0] == 1) { x q[0]; } else { z q[1]; }", "0:M0, 1:M2 | 1:M5, 0:X?1 | 1:Z?2",
         {"if bit 0 = 1", "else of ?1"}},
        {"if (c[0]) { }", "0:M0, 1:M2 | 1:M5", {"if bit 0 = 1"}},
        {"if (c[0]) { x q[0]; if (c[2]) z q[0]; }", "0:M0, 1:M2 | 1:M5, 0:X?1 | 0:Z?1",
         {"if bit 0 = 1", "if bit 2 = 1"}},
        // The compound conditions: one legend line for the whole condition.
        {"if (c[0] == 1 || c[2] == 1) x q[0];", "0:M0, 1:M2 | 1:M5, 0:X?1", {"if bit 0 = 1 or bit 2 = 1"}},
        {"if (c[0] == 1 && c[2] == 0) x q[0];", "0:M0, 1:M2 | 1:M5, 0:X?1", {"if bit 0 = 1 and bit 2 = 0"}},
        {"if (!(c[0] == 1 && c[2] == 1)) x q[0];", "0:M0, 1:M2 | 1:M5, 0:X?1", {"if bit 0 ≠ 1 or bit 2 ≠ 1"}},
        {"if ((c[0] == 1 || c[2] == 1) && c[5] == 1) x q[0];", "0:M0, 1:M2 | 1:M5 | 0:X?1",
         {"if (bit 0 = 1 or bit 2 = 1) and bit 5 = 1"}},
        {"if (c[0] == 1 && (c[2] == 1 || c[5] == 1)) x q[0]; else z q[0];", "0:M0, 1:M2 | 1:M5 | 0:X?1 | 0:Z?2",
         {"if bit 0 = 1 and (bit 2 = 1 or bit 5 = 1)", "else of ?1"}},
    };
    for (const auto& c : cases) {
        // The line break ends the program text; the body follows the shared head directly.
        const auto layout = layout_columns(draw_test::read(head + c.body + "\n"));
        EXPECT_EQ(shape(layout), c.shape) << c.body;
        EXPECT_EQ(layout.legend, c.legend) << c.body;
    }
}

// For three bits, c < 2 holds for 0 and 1 only, which is the same as bits 2 and 1 both being zero,
// so bit 0 drops out of the list.
TEST(CircuitLayout, RegisterComparisonsListBitsFromTheLast) {
    // A register read whole lists its bits from the highest.
    const auto layout = layout_columns(draw_test::read(
        "OPENQASM 3.0;\nqubit[3] q;\nbit[3] c;\nc = measure q;\nif (c != 3) x q[0];\nif (c < 2) x q[1];\n"));
    EXPECT_EQ(layout.legend, (std::vector<std::string>{"if bits (2 1 0) ≠ 3", "if bits (2 1) = 0"}));
}

TEST(CircuitLayout, SwitchCasesAndLoopPassesAreConditionsEach) {
    const auto cases = layout_columns(draw_test::read(
        "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nc = measure q;\nswitch (c) { case 1, 2 { x q[0]; } case 3 { z q[0]; } "
        "default { h q[1]; } }\n"));
    EXPECT_EQ(cases.legend, (std::vector<std::string>{"if bits (1 0) = 1 or bits (1 0) = 2", "else of ?1",
                                                      "if bits (1 0) = 3", "else of ?3"}));
    // Cells that read the same bits stand one after another, as the bits' counters say.
    EXPECT_EQ(shape(cases), "0:M0, 1:M1 | 0:X?1 | 0:Z?2 | 1:H?2");
    const auto loop = layout_columns(draw_test::read(
        "OPENQASM 3.0;\nqubit[1] q;\nbit[1] c;\nc[0] = measure q[0];\n@vop.max_iterations 2\nwhile (c[0] == 0) { h q[0]; "
        "c[0] = measure q[0]; }\n"));
    // The limit of 2 unrolls the loop into two passes, each with its own legend line. The second
    // pass is nested in the first, so its cells show ?1 as well.
    EXPECT_EQ(loop.legend, (std::vector<std::string>{"if bit 0 = 0", "if bit 0 = 0"}));
    EXPECT_EQ(shape(loop), "0:M0 | 0:H?1 | 0:M0?1 | 0:H?1 | 0:M0?1");
}

TEST(CircuitLayout, HandWrittenJumpsKeepTheirOwnTexts) {
    // Bits 2 then 5 compared for inequality with 3: the list goes from the last listed bit.
    Program p;
    p.num_qubits = 1;
    p.num_bits = 6;
    p.ops = {Op{GateKind::X, {0}, {}}};
    p.op_lines = {1};
    // The jump goes to step 2, just past the end of the list, and so skips the gate. The legend
    // states when the gate runs, not when the jump is taken.
    p.steps = std::vector<Step>{Step{Step::JumpIf{{2, 5}, 3, false, 2}}, Step{Step::Gate{0}}};
    const auto layout = layout_columns(p);
    EXPECT_EQ(layout.legend, (std::vector<std::string>{"if bits (5 2) ≠ 3"}));
    // No measurement writes bits 2 or 5 here, so nothing pushes the X out of the first column.
    EXPECT_EQ(shape(layout), "0:X?1");
}

TEST(CircuitLayout, ConditionedCellsStandAfterTheMeasurementTheyRead) {
    // q[2] is free from the start, but its x reads c[1], measured on q[1] in column 1.
    const auto layout = layout_columns(draw_test::read(
        "OPENQASM 3.0;\nqubit[3] q;\nbit[2] c;\nh q[1];\nc[1] = measure q[1];\nif (c[1]) x q[2];\n"
        "c[0] = measure q[0];\nc[0] = measure q[2];\n"));
    // M0 shares column 0 with the H because nothing holds it back, and is listed second as it
    // comes later in the program. The last measurement waits for the X on its own qubit, which
    // puts it in column 3.
    EXPECT_EQ(shape(layout), "1:H, 0:M0 | 1:M1 | 2:X?1 | 2:M0");
}

TEST(CircuitLayout, MeasurementsAndResetsInTheStepList) {
    const auto layout = layout_columns(draw_test::read(
        "OPENQASM 3.0;\nqubit[1] q;\nbit[1] c;\nh q[0];\nc[0] = measure q[0];\nreset q[0];\nh q[0];\n"));
    // A reset takes a column like a gate does, and all four cells are on one qubit, so none can
    // share.
    EXPECT_EQ(shape(layout), "0:H | 0:M0 | 0:|0⟩ | 0:H");
}

}  // namespace
