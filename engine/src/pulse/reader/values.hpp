// Calibration expressions and values: one parsed expression evaluated into a `CalValue`
// (numbers, complex amplitudes, durations in samples, booleans and references to the
// schedule's waveforms, frames, ports and captured bits), with the checks the reader applies to
// values: a declaration's type, a name's declaration, physical-qubit operands and durations in
// whole samples. Arithmetic is plain IEEE double precision in the order written.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pulse/reader/state.hpp"

namespace vop::pulse {

using Bound = std::vector<NamedValue>;

QasmResult<CalValue> eval_cal_expr(PulseReader& reader, const Expression& expression, const Bound& bound);

QasmResult<CalValue> apply_cal_binary(PulseReader& reader, std::string_view op, const CalValue& left,
                                      const CalValue& right, const Span& span);

// A Duration as whole samples; `label` opens every message ("the delay", "a waveform's length").
QasmResult<std::uint64_t> duration_to_samples(PulseReader& reader, const CalValue& value, std::string_view label,
                                              const Span& span);

// The value a typed declaration keeps.
QasmResult<CalValue> check_declared_value(PulseReader& reader, std::string_view type_word, const CalValue& value,
                                          const Span& span);

// Appends a declared value; Q101 for a name taken, Q106 for a built-in name.
QasmStatus declare_cal_value(PulseReader& reader, const std::string& name, const CalValue& value, const Span& span);

// Whether a bit register or a declared value has the name.
bool name_taken(const PulseReader& reader, std::string_view name);

// Gate-call and measurement operands: every one `$n`, none twice.
QasmResult<std::vector<std::uint32_t>> read_physical_qubits(std::string_view text,
                                                           std::span<const Expression> operands);
// The same into `out` (emptied first), whose room a caller keeps from one call to the next.
QasmStatus read_physical_qubits_into(std::string_view text, std::span<const Expression> operands,
                                     std::vector<std::uint32_t>& out);

// The latest declared value of the name, or null.
const CalValue* declared_value(const PulseReader& reader, std::string_view name);

}  // namespace vop::pulse
