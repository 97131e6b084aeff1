// The TikZ picture of a program, for documents that load the TikZ package alone: the same
// layout as the SVG picture in centimetres, gates as math-mode nodes with one shared style,
// conditions as dashed outlines and superscripts, at most 400 columns. The text is ASCII
// whenever the layout's labels are the engine's own.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "draw/layout.hpp"
#include "qasm/elab/program.hpp"

namespace vop::draw {

std::string latex_picture(const qasm::Program& program);

// The picture of a layout on `qubits` rows, given as `circuit_layout` writes it or as made.
std::string latex_layout_picture(std::uint32_t qubits, const nlohmann::ordered_json& layout);
std::string latex_layout_picture(std::uint32_t qubits, const CircuitLayout& layout);

}  // namespace vop::draw
