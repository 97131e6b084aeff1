// The values of a program's integer inputs given as JSON: one object whose members are integers
// that fit 64 signed bits. A refusal reads "inputs: " and what the value is not.
#pragma once

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "qasm/elab/context.hpp"

namespace vop::qasm {

Result<ProgramInputs> program_inputs_of(const nlohmann::ordered_json& value);

}  // namespace vop::qasm
