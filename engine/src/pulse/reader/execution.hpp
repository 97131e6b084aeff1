// Calibration execution: calibration statements run into the schedule (a `cal` block where it
// stands, a `defcal` body at each call), and one gate call or measurement played through the
// `defcal` that calibrates it: found, its parameters bound, its frames aligned to the qubits'
// clocks, its body run, its capture bound to the measured bit and its `GateCall` recorded.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pulse/reader/values.hpp"

namespace vop::pulse {

enum class RunMode : std::uint8_t { CalBlock = 0, CalibrationBody = 1 };

QasmResult<std::optional<CalValue>> run_cal_statements(PulseReader& reader, const std::vector<CalStatement>& statements,
                                                       Bound& bound, RunMode mode,
                                                       const std::vector<std::size_t>& calibration_frames);

QasmStatus apply_calibration(PulseReader& reader, std::string_view gate, std::span<const std::uint32_t> qubits,
                             std::vector<double> values, std::optional<std::uint64_t> measured_bit,
                             const Span& span);

// The frame an expression names; `label` opens the refusal ("a play is on a frame, not a port").
QasmResult<std::size_t> eval_frame_argument(PulseReader& reader, const Expression& expression, const Bound& bound,
                                            std::string_view label);

// "$0", "$0, $1": the qubits as a calibration's list names them.
std::string qubit_names(std::span<const std::uint32_t> qubits);

}  // namespace vop::pulse
