// Waveform templates and calibration functions: every call inside a calibration expression.
// `sin`, `cos`, `exp`, `sqrt` compute numbers; `constant`, `gaussian`, `sech`,
// `gaussian_square`, `drag` and `sine` sample a waveform (kept once per key, so equal
// waveforms share one entry); the captures append a capture instruction on an acquisition frame.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pulse/reader/values.hpp"

namespace vop::pulse {

QasmResult<CalValue> call_cal_function(PulseReader& reader, std::string_view name,
                                       std::span<const Expression> arguments, const Bound& bound, const Span& span);

// The waveform of that key when one exists (the new samples dropped), else a new one.
QasmResult<CalValue> intern_waveform(PulseReader& reader, std::string key, std::string label,
                                     std::vector<Sample> samples, const Span& span);

// For every sample, 16 hex digits of re's bits then 16 of im's.
std::string samples_key_text(std::span<const Sample> samples);
// The same text appended to `out`.
void append_samples_key(std::string& out, std::span<const Sample> samples);

// Nothing for a non-call or a call the reader samples; else the Q456 refusal.
QasmStatus is_waveform_template(const PulseReader& reader, const Expression& expression);

}  // namespace vop::pulse
