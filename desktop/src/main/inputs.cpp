/*
 * Absent text, a null pointer, gives empty inputs; present text, even blank, goes through the JSON
 * reader first.
 */
#include "main/inputs.hpp"

#include "main/json_text.hpp"
#include "qasm/inputs_json.hpp"

namespace vop::desktop {

Result<qasm::ProgramInputs> read_inputs(const std::string* text) {
    if (text == nullptr) return qasm::ProgramInputs{};
    auto value = read_json_text(*text);
    if (!value) return fail("inputs: " + value.error());
    return qasm::program_inputs_of(*value);
}

}  // namespace vop::desktop
