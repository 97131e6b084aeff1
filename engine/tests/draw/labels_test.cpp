/*
 * Pins the text that gate_cell puts on each operand of a gate and whether the cell counts as
 * joined. One table drives the single test: marks builds the expected list for a row, and the loop
 * compares it with the cell computed from that row's op. No program is parsed or laid out here, so
 * a failure points at the labels themselves.
 */
#include <gtest/gtest.h>

#include "draw/labels.hpp"

namespace {

using vop::draw::CellMark;
using vop::draw::gate_cell;
using vop::qasm::GateKind;
using vop::qasm::Op;

// The angles are doubles computed from this value, and the labels must still come out as π/2 or
// π/4 and not as decimals.
constexpr double labels_pi = 3.141592653589793;

// Keeps the order of the list, which matters because the vectors are compared element by element:
// Cx on {2, 0} must give qubit 2 first, then 0.
std::vector<CellMark> marks(std::initializer_list<std::pair<std::uint32_t, const char*>> list) {
    std::vector<CellMark> out;
    for (const auto& [q, t] : list) out.push_back(CellMark{q, t});
    return out;
}

TEST(GateCell, FollowsTheLabelTableForEveryKind) {
    struct Case {
        Op op;
        std::vector<CellMark> marks;
        // True in the rows with two or three qubits, false in those with one.
        bool joined;
    };
    // Shared by the rows whose one angle is π/2. The Rx row uses 0.1 instead, to show an angle
    // that stays a decimal.
    const std::vector<double> a{labels_pi / 2};
    const Case cases[] = {
        {{GateKind::Id, {0}, {}}, marks({{0, "I"}}), false},
        {{GateKind::X, {0}, {}}, marks({{0, "X"}}), false},
        {{GateKind::Y, {0}, {}}, marks({{0, "Y"}}), false},
        {{GateKind::Z, {0}, {}}, marks({{0, "Z"}}), false},
        {{GateKind::H, {0}, {}}, marks({{0, "H"}}), false},
        {{GateKind::S, {0}, {}}, marks({{0, "S"}}), false},
        {{GateKind::Sdg, {0}, {}}, marks({{0, "S†"}}), false},
        {{GateKind::T, {0}, {}}, marks({{0, "T"}}), false},
        {{GateKind::Tdg, {0}, {}}, marks({{0, "T†"}}), false},
        {{GateKind::Sx, {0}, {}}, marks({{0, "√X"}}), false},
        {{GateKind::Sxdg, {0}, {}}, marks({{0, "√X†"}}), false},
        {{GateKind::Rx, {0}, {0.1}}, marks({{0, "Rx(0.1)"}}), false},
        {{GateKind::Ry, {0}, a}, marks({{0, "Ry(π/2)"}}), false},
        {{GateKind::Rz, {0}, a}, marks({{0, "Rz(π/2)"}}), false},
        {{GateKind::P, {0}, a}, marks({{0, "P(π/2)"}}), false},
        {{GateKind::U, {3}, {labels_pi / 2, 0, labels_pi}}, marks({{3, "U(π/2,0,π)"}}), false},
        {{GateKind::Cx, {2, 0}, {}}, marks({{2, "●"}, {0, "⊕"}}), true},
        {{GateKind::Cy, {0, 1}, {}}, marks({{0, "●"}, {1, "Y"}}), true},
        {{GateKind::Cz, {0, 1}, {}}, marks({{0, "●"}, {1, "●"}}), true},
        {{GateKind::Ch, {0, 1}, {}}, marks({{0, "●"}, {1, "H"}}), true},
        {{GateKind::Cp, {0, 1}, a}, marks({{0, "●"}, {1, "P(π/2)"}}), true},
        {{GateKind::Crx, {0, 1}, a}, marks({{0, "●"}, {1, "Rx(π/2)"}}), true},
        {{GateKind::Cry, {0, 1}, a}, marks({{0, "●"}, {1, "Ry(π/2)"}}), true},
        {{GateKind::Crz, {0, 1}, a}, marks({{0, "●"}, {1, "Rz(π/2)"}}), true},
        {{GateKind::Cu, {0, 1}, {labels_pi, 0, labels_pi / 4, 1}}, marks({{0, "●"}, {1, "U(π,0,π/4,1)"}}), true},
        {{GateKind::Swap, {0, 1}, {}}, marks({{0, "×"}, {1, "×"}}), true},
        {{GateKind::Iswap, {0, 1}, {}}, marks({{0, "iSWAP"}, {1, "iSWAP"}}), true},
        {{GateKind::Rxx, {0, 1}, a}, marks({{0, "Rxx(π/2)"}, {1, "Rxx(π/2)"}}), true},
        {{GateKind::Ryy, {0, 1}, a}, marks({{0, "Ryy(π/2)"}, {1, "Ryy(π/2)"}}), true},
        {{GateKind::Rzz, {0, 1}, {labels_pi / 4}}, marks({{0, "Rzz(π/4)"}, {1, "Rzz(π/4)"}}), true},
        {{GateKind::Ccx, {0, 1, 2}, {}}, marks({{0, "●"}, {1, "●"}, {2, "⊕"}}), true},
        {{GateKind::Ccz, {0, 1, 2}, {}}, marks({{0, "●"}, {1, "●"}, {2, "●"}}), true},
        {{GateKind::Cswap, {0, 1, 2}, {}}, marks({{0, "●"}, {1, "×"}, {2, "×"}}), true},
    };
    // One row per kind: a row added or dropped must change this number as well.
    ASSERT_EQ(std::size(cases), 33u);
    for (const auto& c : cases) {
        const auto cell = gate_cell(c.op);
        // The kind's number names the failing row, since the loop goes on after a mismatch.
        EXPECT_EQ(cell.cells, c.marks) << static_cast<int>(c.op.kind);
        EXPECT_EQ(cell.joined, c.joined) << static_cast<int>(c.op.kind);
        // gate_cell gets an Op without its place in a program, so it has no index to give.
        EXPECT_FALSE(cell.op.has_value());
    }
}

}  // namespace
