// The front end in check mode, and one diagnostic written as JSON: what the program check, the
// verdicts and the job request check share.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "qasm/elab.hpp"

namespace vop::qasm {

// Lexes, parses and elaborates with gates kept whole under their controls, so that a program
// too large to lower (Q208, Q210) still reads; the Program with its warnings, or the first
// diagnostic of any stage.
QasmResult<Program> qasm_read_with_diagnostics(std::string_view text, const ProgramInputs& inputs);

// {"code", "outcome", "message", and "line", "column", "length" with a position}; the outcome
// is the catalogue row's word, "refused" for a code no row holds.
nlohmann::ordered_json write_diagnostics(const Diagnostic& diagnostic);

}  // namespace vop::qasm
