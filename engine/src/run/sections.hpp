// The sections of a job result that come from the program rather than the method: its declared
// outputs, a note that its timing was not applied, and its diagnostics.
#pragma once

#include <string_view>

#include "catalog/run_method.hpp"

namespace vop::run {

// Sets "outputs", "timing" and "diagnostics" on the result, each only when the program has
// something for it. Cannot fail.
void write_program_sections(const qasm::Program& program, std::string_view method, Json& result);

}  // namespace vop::run
