#include "main/inputs.hpp"

#include <limits>

#include "main/json_text.hpp"

namespace vop::desktop {

Result<qasm::ProgramInputs> read_inputs(const std::string* text) {
    qasm::ProgramInputs inputs;
    if (text == nullptr) return inputs;
    auto value = read_json_text(*text);
    if (!value) return fail("inputs: " + value.error());
    if (!value->is_object()) return fail("inputs: " + invalid_type_text(*value, "a map"));
    for (const auto& [name, v] : value->items()) {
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

}  // namespace vop::desktop
