// The reader's bounds on register sizes and type widths.
#include "qasm/elab/size_rules.hpp"

#include "qasm/elab/context.hpp"
#include "qasm/elab/message.hpp"

namespace vop::qasm {

std::string qasm_not_a_size_message(std::string_view value) {
    return qasm_message({value, " is not a register size or index"});
}

std::string qasm_qubit_count_message(std::uint64_t total) {
    return qasm_message({std::to_string(total), " qubits; this service reads programs of at most ",
                         std::to_string(qasm_qubit_limit)});
}

std::string qasm_width_message(std::string_view type, std::string_view width, std::uint32_t maximum) {
    return qasm_message({type, "[", width, "]: the reader holds widths 1 to ", std::to_string(maximum)});
}

std::string qasm_float_width_message(std::uint32_t width) {
    return qasm_message({"float[", std::to_string(width), "]: the reader holds float[16], float[32] and float[64]"});
}

// The first test that fails picks the code and message. For `qubit`, -1 and 2^32 are Q110 and
// 70000 is Q111, while 0 passes; a type width must be at least 1.
std::optional<SizeRefusal> qasm_size_refusal(std::string_view word, std::int64_t value) {
    const std::string text = std::to_string(value);
    if (word == "qubit") {
        if (value < 0 || value > std::int64_t{0xffffffff}) return SizeRefusal{"Q110", qasm_not_a_size_message(text)};
        if (value > std::int64_t{qasm_qubit_limit})
            return SizeRefusal{"Q111", qasm_qubit_count_message(static_cast<std::uint64_t>(value))};
        return std::nullopt;
    }
    std::uint32_t maximum = 0;
    if (word == "bit") maximum = qasm_bit_width_limit;
    else if (word == "int" || word == "uint" || word == "angle") maximum = qasm_int_width_limit;
    else if (word == "float") maximum = qasm_float_width_limit;
    else return std::nullopt;
    // int[65] stops here, and so does float[200], with the message that names widths 1 to 128.
    if (value < 1 || value > std::int64_t{maximum}) return SizeRefusal{"Q122", qasm_width_message(word, text, maximum)};
    // float[80] is within the maximum but is refused here, as is float[128]. The value lies in 1
    // to 128 at this point, so the cast loses nothing.
    if (word == "float" && value != 16 && value != 32 && value != 64)
        return SizeRefusal{"Q122", qasm_float_width_message(static_cast<std::uint32_t>(value))};
    return std::nullopt;
}

}  // namespace vop::qasm
