#include <gtest/gtest.h>

#include "draw/text_drawing.hpp"
#include "draw_support.hpp"

namespace {

using vop::draw::draw_text;
using vop::qasm::GateKind;
using vop::qasm::Op;
using vop::qasm::Program;

constexpr double text_drawing_pi = 3.141592653589793;

using draw_test::gates;

TEST(DrawText, BellPairAtWidth80) {
    EXPECT_EQ(draw_text(draw_test::read(draw_test::bell), 80),
              "q0: ──H──●──M0──\n         │\nq1: ─────⊕──M1──\n");
}

TEST(DrawText, NoQubitsAndNoGates) {
    EXPECT_EQ(draw_text(Program{}, 80), "(no qubits)\n");
    EXPECT_EQ(draw_text(gates(2, {}), 80), "q0: ──\n\nq1: ──\n");
}

TEST(DrawText, LinksCrossIdleRows) {
    EXPECT_EQ(draw_text(gates(3, {Op{GateKind::Cx, {0, 2}, {}}}), 80),
              "q0: ──●──\n      │\nq1: ──┼──\n      │\nq2: ──⊕──\n");
}

TEST(DrawText, CentresLabelsInTheWidestColumn) {
    // w = 9 ("Rz(7π/16)"): a one-character label has four "─" on each side inside the field's
    // outer "─"; a two-character label three on the left and four on the right.
    const auto text = draw_text(
        gates(3, {Op{GateKind::Rz, {0}, {7 * text_drawing_pi / 16}}, Op{GateKind::H, {1}, {}}, Op{GateKind::Sdg, {2}, {}}}), 80);
    EXPECT_EQ(text, "q0: ──Rz(7π/16)──\n\nq1: ──────H──────\n\nq2: ─────S†──────\n");
}

TEST(DrawText, SmallWidthsCountAsTwenty) {
    std::vector<Op> ops;
    for (int i = 0; i < 6; ++i) ops.push_back(Op{GateKind::H, {0}, {}});
    const auto at20 = draw_text(gates(1, ops), 20);
    EXPECT_EQ(draw_text(gates(1, ops), 0), at20);
    EXPECT_EQ(draw_text(gates(1, ops), 5), at20);
    // o = 2, so 14 characters of fields: three columns of 3 (9), a fourth would make 12, a fifth 15.
    EXPECT_EQ(at20, "q0: ──H──H──H──H──\n\nq0: ──H──H──\n");
}

TEST(DrawText, WideBlocksRepeatRowLabelsAndLabelsAlignRight) {
    std::vector<Op> ops;
    for (std::uint32_t q = 0; q < 12; ++q) ops.push_back(Op{GateKind::X, {q}, {}});
    const auto text = draw_text(gates(12, ops), 80);
    EXPECT_EQ(text.find(" q0: ──X──\n"), 0u);
    EXPECT_NE(text.find("\nq11: ──X──\n"), std::string::npos);
    // One column wider than the available width still makes a block of its own.
    const auto wide = draw_text(gates(1, {Op{GateKind::U, {0}, {0.12345, 0.5, 0.25}}, Op{GateKind::X, {0}, {}}}), 20);
    EXPECT_EQ(wide, "q0: ──U(0.1235,0.5,0.25)──\n\nq0: ──X──\n");
}

TEST(DrawText, ConditionsShowTheirSuffixAndLegend) {
    const auto text = draw_text(
        draw_test::read("OPENQASM 3.0;\nqubit[1] q;\nbit[1] c;\nc[0] = measure q[0];\nif (c[0]) x q[0];\n"), 80);
    EXPECT_EQ(text, "q0: ──M0──X?1──\n?1  if bit 0 = 1\n");
}

}  // namespace
