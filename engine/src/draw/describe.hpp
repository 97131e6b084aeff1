// Plain-words descriptions: a program in single-line English, one opening sentence that counts
// qubits, bits, gates and drawn columns, then the circuit column by column as the drawing shows
// it, or step by step in running order when it measures in the middle. At most 400 columns or
// 1600 steps are told; the rest are counted in a closing sentence.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "draw/layout.hpp"
#include "qasm/elab/program.hpp"

namespace vop::draw {

std::string describe_program(const qasm::Program& program);

// " by π/2, 0.5" for angles; empty for none.
std::string angle_phrase(std::span<const double> angles);
// "qubit 3", "qubits 4 and 2", "qubits 4, 2, 7 and 1"; empty for none.
std::string qubit_phrase(std::span<const std::uint32_t> qubits);
// "controlled {name}{angles}, control qubit {a}, target qubit {b}".
std::string controlled_phrase(const std::string& name, std::span<const std::uint32_t> qubits,
                              std::span<const double> angles);
// The words for one gate: "Hadamard on qubit 0", "CNOT, control qubit 0, target qubit 1".
std::string describe_gate(qasm::GateKind kind, std::span<const std::uint32_t> qubits, std::span<const double> angles);

using PhraseSink = std::function<void(std::string)>;

// One phrase per gate step, measurement and reset in running order, each prefixed by its
// label ("if bit 0 = 1, X on qubit 0") when it has one.
void step_texts(const qasm::Program& program, std::span<const std::optional<std::string>> labels,
                const PhraseSink& sink);

// One phrase per cell of a layout column, each prefixed by the legend line its first mark's "?n"
// names.
void layout_item_texts(std::span<const LayoutCell> column, const qasm::Program& program,
                       std::span<const std::string> legend, const PhraseSink& sink);

// The description of a program from its layout, given as `circuit_layout` writes it (any shape,
// draw/layout_reading.hpp) or as made.
std::string describe_layout(const qasm::Program& program, const nlohmann::ordered_json& layout);
std::string describe_layout(const qasm::Program& program, const CircuitLayout& layout);

}  // namespace vop::draw
