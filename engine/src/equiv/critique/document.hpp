// The critique document the page shows: the program's figures followed by its smells, or a
// short failure document when the text does not read; and the smells in the reduced form that
// verdicts and repairs carry.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "equiv/critique/smells.hpp"
#include "qasm/elab/context.hpp"

namespace vop::equiv {

// {"kind", "message", "lines", "ops", "qubits", "fixable"}; `unfixable` writes "fixable" false.
nlohmann::ordered_json smell_to_json(const Smell& smell, bool unfixable = false);

// The critique of a text read without inputs: figures then "smells", or {"ok": false, "error",
// "line"}.
nlohmann::ordered_json critique_text(std::string_view text);

// The same document for a text its caller has read already (without inputs, as critique_text
// reads it), so the program is not read twice.
nlohmann::ordered_json critique_of_read(std::string_view text, const qasm::Program& program);

// The `critique` command's document at the given inputs: without any it is critique_text; with
// some, every smell reads "fixable" false and "inputs" follows the smells.
nlohmann::ordered_json critique_with_inputs(std::string_view text, const qasm::ProgramInputs& inputs);

// The reduced smells of a text; empty when it does not read.
nlohmann::ordered_json write_smells(std::string_view text);

// The line a reader's message names ("line 7: ..." gives 7), or nothing.
std::optional<std::uint64_t> message_line(std::string_view message);

}  // namespace vop::equiv
