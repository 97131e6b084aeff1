/*
 * Builds the layout cell of a single gate: gate_cell formats the angles once, then a switch on the
 * kind decides which marks go on which rows. Singly controlled kinds go through controlled_cell,
 * kinds without a case of their own through one_qubit_cell, and the rest list their marks
 * directly. No state is kept between calls, and the gate index of the cell is left for the caller
 * to fill in.
 */
#include "draw/labels.hpp"

#include "draw/angle_text.hpp"

namespace vop::draw {

namespace {

using qasm::GateKind;

const char* const control = "●";
const char* const target_x = "⊕";
const char* const swap_side = "×";

// Two angles give "a,b" and an empty list gives "". The bare comma is what latex.cpp later widens
// into a thin space.
std::string angle_list(const qasm::Op& op) {
    std::string text;
    for (std::size_t i = 0; i < op.params.size(); ++i) {
        if (i > 0) text += ',';
        text += angle_text(op.params[i]);
    }
    return text;
}

// Takes the marks over in the order given, which need not be row order; readers of a joined cell
// have to look for its lowest and highest row themselves.
LayoutCell joined_cell(std::vector<CellMark> marks) {
    LayoutCell cell;
    cell.cells = std::move(marks);
    cell.joined = true;
    return cell;
}

// The label of a one-qubit kind, or of the target side of a controlled kind.
std::string single_label(GateKind kind, const std::string& angles) {
    switch (kind) {
        case GateKind::Id: return "I";
        case GateKind::X: case GateKind::Cx: return "X";
        case GateKind::Y: case GateKind::Cy: return "Y";
        case GateKind::Z: case GateKind::Cz: return "Z";
        case GateKind::H: case GateKind::Ch: return "H";
        case GateKind::S: return "S";
        case GateKind::Sdg: return "S†";
        case GateKind::T: return "T";
        case GateKind::Tdg: return "T†";
        case GateKind::Sx: return "√X";
        case GateKind::Sxdg: return "√X†";
        case GateKind::Rx: case GateKind::Crx: return "Rx(" + angles + ")";
        case GateKind::Ry: case GateKind::Cry: return "Ry(" + angles + ")";
        case GateKind::Rz: case GateKind::Crz: return "Rz(" + angles + ")";
        case GateKind::P: case GateKind::Cp: return "P(" + angles + ")";
        case GateKind::U: case GateKind::Cu: return "U(" + angles + ")";
        default: return "";
    }
}

}  // namespace

// Reads qubits[0] unchecked, so the span must hold at least one qubit.
LayoutCell one_qubit_cell(std::span<const std::uint32_t> qubits, std::string label) {
    LayoutCell cell;
    cell.cells.push_back(CellMark{qubits[0], std::move(label)});
    return cell;
}

// The control is qubits[0] and nothing else of the span is read; target marks carry their own
// rows, so there may be several.
LayoutCell controlled_cell(std::span<const std::uint32_t> qubits, std::vector<CellMark> target_side) {
    std::vector<CellMark> marks;
    marks.reserve(target_side.size() + 1);
    marks.push_back(CellMark{qubits[0], control});
    for (auto& mark : target_side) marks.push_back(std::move(mark));
    return joined_cell(std::move(marks));
}

LayoutCell gate_cell(const qasm::Op& op) {
    const std::string angles = angle_list(op);
    const auto& q = op.qubits;
    // For kinds that show the same text on both qubits: Rzz with angle π/2 puts "Rzz(π/2)" on q[0]
    // and on q[1].
    const auto both = [&](const std::string& text) {
        return joined_cell({CellMark{q[0], text}, CellMark{q[1], text}});
    };
    switch (op.kind) {
        case GateKind::Cx:
            return controlled_cell(q, {CellMark{q[1], target_x}});
        case GateKind::Cz:
            // Controlled Z acts alike on both qubits, so both rows get a dot.
            return controlled_cell(q, {CellMark{q[1], control}});
        case GateKind::Cy: case GateKind::Ch: case GateKind::Cp: case GateKind::Crx:
        case GateKind::Cry: case GateKind::Crz: case GateKind::Cu:
            return controlled_cell(q, {CellMark{q[1], single_label(op.kind, angles)}});
        case GateKind::Swap: return both(swap_side);
        case GateKind::Iswap: return both("iSWAP");
        case GateKind::Rxx: return both("Rxx(" + angles + ")");
        case GateKind::Ryy: return both("Ryy(" + angles + ")");
        case GateKind::Rzz: return both("Rzz(" + angles + ")");
        case GateKind::Ccx:
            // The first two qubits are the controls and the third is the target.
            return joined_cell({CellMark{q[0], control}, CellMark{q[1], control}, CellMark{q[2], target_x}});
        case GateKind::Ccz:
            return joined_cell({CellMark{q[0], control}, CellMark{q[1], control}, CellMark{q[2], control}});
        case GateKind::Cswap:
            return joined_cell({CellMark{q[0], control}, CellMark{q[1], swap_side}, CellMark{q[2], swap_side}});
        default:
            return one_qubit_cell(q, single_label(op.kind, angles));
    }
}

}  // namespace vop::draw
