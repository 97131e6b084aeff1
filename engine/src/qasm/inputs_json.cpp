/*
 * Builds the input map member by member and stops at the first bad value, so a caller gets the
 * whole map or one error.
 */
#include "qasm/inputs_json.hpp"

#include <limits>

#include "json/json_text.hpp"

namespace vop::qasm {

Result<ProgramInputs> program_inputs_of(const nlohmann::ordered_json& value) {
    if (!value.is_object()) return fail("inputs: " + invalid_type_text(value, "a map"));
    ProgramInputs inputs;
    for (const auto& [name, v] : value.items()) {
        // Tested first because is_number_integer also accepts unsigned values: 9223372036854775808
        // would miss the range check and wrap negative.
        if (v.is_number_unsigned()) {
            if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return fail("inputs: " + invalid_value_text(v, "i64"));
            }
            inputs[name] = static_cast<std::int64_t>(v.get<std::uint64_t>());
        } else if (v.is_number_integer()) {
            inputs[name] = v.get<std::int64_t>();
        } else {
            return fail("inputs: " + invalid_type_text(v, "i64"));
        }
    }
    return inputs;
}

}  // namespace vop::qasm
