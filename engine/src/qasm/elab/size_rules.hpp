// The reader's bounds on register sizes and type widths, with their refusals, in one place:
// the elaborator applies them to what it reads, and the unroller to the sizes it writes out,
// so that a program written out is refused exactly as its run would refuse it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vop::qasm {

inline constexpr std::uint32_t qasm_int_width_limit = 64;        // int, uint, angle (Q122)
inline constexpr std::uint32_t qasm_float_width_limit = 128;     // Q122, then 16, 32 or 64
inline constexpr std::uint32_t qasm_bit_width_limit = 1048576;   // Q122

// Q110: "{value} is not a register size or index".
std::string qasm_not_a_size_message(std::string_view value);
// Q111: "{total} qubits; this service reads programs of at most 65536".
std::string qasm_qubit_count_message(std::uint64_t total);
// Q122: "{type}[{width}]: the reader holds widths 1 to {maximum}".
std::string qasm_width_message(std::string_view type, std::string_view width, std::uint32_t maximum);
// Q122: a float width other than 16, 32 and 64.
std::string qasm_float_width_message(std::uint32_t width);

struct SizeRefusal {
    std::string_view code;
    std::string message;
};

// How the reader refuses `value` as the size written after `word`: `qubit` (and `qreg`'s
// register) a count of qubits, `bit` (and `creg`'s) a width, `int`, `uint`, `angle` and
// `float` a type width. Nothing when the reader takes it, or when `word` sizes nothing.
std::optional<SizeRefusal> qasm_size_refusal(std::string_view word, std::int64_t value);

}  // namespace vop::qasm
