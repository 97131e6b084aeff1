// The values of a program's integer inputs, sent as JSON text: one object whose members are
// integers that fit 64 signed bits; a refusal reads "inputs: {the reader's description}".
#pragma once

#include <string_view>

#include "qasm/elab.hpp"
#include "core/result.hpp"

namespace vop::desktop {

// No text gives no inputs.
Result<qasm::ProgramInputs> read_inputs(const std::string* text);

}  // namespace vop::desktop
