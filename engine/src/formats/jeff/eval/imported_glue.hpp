// What the jeff reader uses of the imported program of the format plug-ins (conditions on
// measured bits, statements, their OpenQASM writer and the gate steps of a standard name),
// with the few makers and walks the reader adds: leaves, statements, bit renumbering and the
// count of qubit references a statement writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/imported.hpp"

namespace vop::jeff {

using formats::Cond;
using formats::cond_and;
using formats::cond_fits;
using formats::cond_not;
using formats::cond_or;
using formats::cond_size;
using formats::cond_xor;
using formats::gate_steps_from_name;
using formats::ImportedProgram;
using formats::Statement;
using formats::write_imported_qasm;

Cond cond_constant(bool value);
Cond cond_measured(std::uint32_t bit);
// The bit of a plain `Bit` leaf.
std::optional<std::uint32_t> cond_plain_bit(const Cond& cond);

Statement gate_statement(std::string_view name, std::vector<double> params, std::vector<std::uint32_t> controls,
                         std::vector<std::uint32_t> targets, std::uint32_t power, bool inverse);
Statement measure_statement(std::uint32_t qubit, std::uint32_t bit);
Statement reset_statement(std::uint32_t qubit);
Statement if_statement(Cond cond, std::vector<Statement> then_steps, std::vector<Statement> else_steps);

// The qubits a gate statement names (controls and targets), 1 for a measurement or reset.
std::uint64_t statement_qubit_references(const Statement& statement);

// Every bit b of the measurements and conditions becomes permutation[b].
void renumber_step_bits(std::vector<Statement>& steps, const std::vector<std::uint32_t>& permutation);
void renumber_cond_bits(Cond& cond, const std::vector<std::uint32_t>& permutation);

}  // namespace vop::jeff
