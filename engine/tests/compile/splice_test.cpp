/*
 * Pins how a replacement table rewrites a gate list and how gates move onto a smaller register. A
 * table entry is keyed by the position where its new gates go and lists the positions it drops;
 * relabelling turns each qubit into its index in the register.
 */
#include <gtest/gtest.h>

#include <vector>

#include "compile/splice.hpp"

namespace {

using vop::qasm::GateKind;
using vop::qasm::Op;

const std::vector<Op> kFour = {
    Op{GateKind::H, {0}, {}},
    Op{GateKind::Cx, {1, 2}, {}},
    Op{GateKind::T, {0}, {}},
    Op{GateKind::X, {1}, {}},
};

TEST(SpliceReplacements, Table) {
    struct Case {
        const char* name;
        vop::ReplacementTable table;
        std::vector<Op> expected;
    };
    const Op rz{GateKind::Rz, {0}, {0.5}};
    // The second row drops gates 0 and 2 and writes rz where gate 2 stood, between gates 1 and 3.
    // With key 9 the drop of gate 0 still happens, though its replacement has no place to go.
    const Case cases[] = {
        {"empty table copies", {}, kFour},
        {"written at its key", {{2, {{0, 2}, {rz}}}}, {kFour[1], rz, kFour[3]}},
        {"empty replacement removes", {{1, {{1, 3}, {}}}}, {kFour[0], kFour[2]}},
        {"key before the positions", {{0, {{0, 2}, {rz}}}}, {rz, kFour[1], kFour[3]}},
        {"key past the end is never written", {{9, {{0}, {rz}}}}, {kFour[1], kFour[2], kFour[3]}},
        {"two entries", {{0, {{0}, {rz, rz}}}, {3, {{3}, {kFour[0]}}}}, {rz, rz, kFour[1], kFour[2], kFour[0]}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vop::splice_replacements(kFour, c.table), c.expected) << c.name;
    }
    EXPECT_TRUE(vop::splice_replacements({}, {{0, {{0}, {rz}}}}).empty());
}

TEST(Relabel, MovesGatesOntoTheLocalRegister) {
    const std::vector<std::uint32_t> reg = {3, 7};
    const auto moved = vop::relabel_ops(reg, std::vector<Op>{Op{GateKind::Cx, {7, 3}, {}}, Op{GateKind::Rz, {7}, {0.25}}});
    EXPECT_EQ(moved, (std::vector<Op>{Op{GateKind::Cx, {1, 0}, {}}, Op{GateKind::Rz, {1}, {0.25}}}));
    // A qubit outside the register is not refused: 4 is absent from {2, 5} and becomes 0, the
    // label 2 would get.
    EXPECT_EQ(vop::relabel_op(std::vector<std::uint32_t>{2, 5}, Op{GateKind::H, {4}, {}}), (Op{GateKind::H, {0}, {}}));
    EXPECT_EQ(vop::relabel_op(std::vector<std::uint32_t>{9}, Op{GateKind::H, {9}, {}}), (Op{GateKind::H, {0}, {}}));
    EXPECT_EQ(vop::relabel_op(std::vector<std::uint32_t>{2, 5, 8}, Op{GateKind::Ccx, {8, 2, 5}, {}}),
              (Op{GateKind::Ccx, {2, 0, 1}, {}}));
}

}  // namespace
