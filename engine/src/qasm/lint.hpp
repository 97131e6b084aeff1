// The program check behind the editor's `lint` command: the first error with its place, or the
// program's sizes and warnings.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "qasm/elab.hpp"

namespace vop::qasm {

// {"ok": false, "error", "line", "code", "column", "length"} on the first error (no column or
// length without a position); else {"ok": true, "qubits", "gates", "bits", "measured",
// "dynamic_steps", "operations" when some gate carries controls, "diagnostics" when there are
// warnings}. Never fails.
nlohmann::ordered_json lint_program(std::string_view text, const ProgramInputs& inputs);

}  // namespace vop::qasm
