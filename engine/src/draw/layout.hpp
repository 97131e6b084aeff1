// The circuit layout: every drawn step of a program placed in columns of labelled cells, with
// the legend of the conditions under which steps run. The text drawing, the pictures, the
// descriptions and the drawing views all draw from it, so they all show one arrangement.
//
// Cells come in program order (the step list when the program has one, else its gates and then
// its final measurements). Each cell lands in the first column right of everything drawn
// earlier on any row of its span; a measurement or a conditioned cell also lands right of
// everything earlier that wrote or read one of its bits, so a condition is never drawn before
// the measurement it reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "qasm/elab/program.hpp"

namespace vop::draw {

// The text drawn on one row, "H", "●", "Rz(π/2)", "M0", "X?1".
struct CellMark {
    std::uint32_t qubit = 0;
    std::string text;

    friend bool operator==(const CellMark&, const CellMark&) = default;
};

// One drawn item: a gate (op is its index in the gate list), a measurement or a reset. A joined
// cell is linked by a vertical line from its lowest to its highest marked row.
struct LayoutCell {
    std::optional<std::uint64_t> op;
    std::vector<CellMark> cells;
    bool joined = false;

    friend bool operator==(const LayoutCell&, const LayoutCell&) = default;
};

struct CircuitLayout {
    std::vector<std::vector<LayoutCell>> columns;  // left to right, cells in program order
    std::vector<std::string> legend;               // line n is referred to as "?n"
};

// Pure function of the program.
CircuitLayout layout_columns(const qasm::Program& program);

// {"qubits", "columns", "legend"}: each cell {"cells": [[qubit, text], ...], "joined", "op"}.
nlohmann::ordered_json circuit_layout(const qasm::Program& program);

// The same JSON of a layout already made.
nlohmann::ordered_json circuit_layout_json(std::uint32_t qubits, const CircuitLayout& layout);

// The compact text of `circuit_layout_json`, written straight from the layout: the layout
// command's answer.
std::string circuit_layout_text(std::uint32_t qubits, const CircuitLayout& layout);

}  // namespace vop::draw
