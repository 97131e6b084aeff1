// Operands of QIR instructions read into what the reader keeps: constant qubit and result
// indices, values known on reading, booleans as conditions on measured results. Every refusal
// is positioned at the instruction's line.
#pragma once

#include "formats/qir/read/state.hpp"
#include "core/result.hpp"

namespace vop::formats::qir {

template <class T>
using Read = qasm::QasmResult<T>;

// "null" is 0; "inttoptr (i64 N to T)" is N; anything else none.
std::optional<std::uint64_t> constant_pointer(std::string_view text);
Read<std::uint32_t> qubit_operand(QirReaderState& reader, std::string_view text, std::uint32_t line);
Read<std::uint32_t> result_operand(QirReaderState& reader, std::string_view text, std::uint32_t line);

Read<QirValue> read_qir_value(std::string_view text, const ValueTable& values, std::uint32_t line);
struct BoolOperand {
    Cond cond;
    std::vector<ResultRead> reads;
};
Read<BoolOperand> bool_operand(std::string_view text, const ValueTable& values, std::uint32_t line);
Read<std::vector<QirValue>> argument_values(const std::vector<std::string_view>& texts, const ValueTable& values,
                                            std::uint32_t line);
// Q705 "`{what}` on a value not known on reading".
Diagnostic not_known(std::uint32_t line, std::string_view what);
// Q705 "a classical value computed from a measurement, used anywhere but a condition".
Diagnostic measured_value_elsewhere(std::uint32_t line);
// Sorted ascending, consecutive duplicates removed.
void dedup_reads(std::vector<ResultRead>& reads);

// Decimal text of a 128-bit integer; a decimal integer of 128 bits ("+" or "-" allowed), or none.
std::string int128_text(Int128 value);
std::optional<Int128> parse_int128(std::string_view text);

}  // namespace vop::formats::qir
