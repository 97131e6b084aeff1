// The OpenPulse reader's working state: the schedule under construction with its clocks, the
// calibration values and their names, the bit registers, the kept `defcal`s and the waveform
// keys. One read owns one state and drops it when it returns.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "pulse/reader/schedule.hpp"
#include "pulse/reader/statements.hpp"

namespace vop::pulse {

struct NamedValue {
    std::string name;
    CalValue value;
};

struct BitRegister {
    std::string name;
    std::uint64_t first = 0;
    std::uint64_t size = 1;
};

// A `defcal` parameter: a fixed number, or a name bound at each call.
struct CalParam {
    bool named = false;
    double fixed = 0;
    std::string name;
};

struct Calibration {
    std::string gate;
    std::vector<CalParam> params;
    std::vector<std::uint32_t> qubits;
    std::vector<CalStatement> body;
    std::vector<std::string> frames;
    // The frames' indices, found at a call once every name is declared: names are declared
    // once and never change, so later calls reuse them.
    mutable std::vector<std::size_t> frame_indices;
    mutable bool frames_found = false;
    // Set once every statement of the body is a settled play or phase change: a later call
    // repeats the body without its checks when the samples it plays on each frame (kept
    // here, by frame) fit before the schedule's end.
    mutable bool settled = false;
    mutable std::vector<std::pair<std::size_t, std::uint64_t>> settled_samples;
    // The gate's name_id in the schedule's calls, once it is called.
    mutable std::optional<std::uint32_t> call_name;
};

struct PulseReader : ScheduleClocks {
    std::vector<PulsePort> port_map;  // the job's pulse.ports
    std::vector<BitRegister> registers;
    std::vector<NamedValue> values;  // the `cal` blocks' declared values and the constants
    std::vector<Calibration> calibrations;
    std::unordered_map<std::string, std::size_t> waveform_keys;
    std::vector<bool> waveform_named;
    std::uint64_t total_samples = 0;
    // The gate calls and measurements not yet applied, counted once the program is parsed: the
    // first calibration applied sizes the instruction list for all of them at its own count.
    std::uint64_t calls_ahead = 0;
    bool reserved = false;
    // Kept between calls so that a call allocates nothing of its own for it: the key of the
    // waveform being made.
    std::string waveform_key;
    // and the qubits of the gate call being read.
    std::vector<std::uint32_t> call_qubits;

    // The job's memory budget while the program is read, and what the program's tokens and
    // statements and the kept calibration bodies hold; the schedule's own lists are counted as
    // they stand.
    std::uint64_t budget = UINT64_MAX;
    std::uint64_t kept_bytes = 0;

    // Appends a warning at the span.
    void push_warning(std::string_view code, const Span& span, std::string message);

    // What the read holds, with `transient` bytes more, against the budget: past it, the
    // refusal (J005) at the span, before more is read.
    QasmStatus count_held(std::uint64_t transient, const Span& span) const;
    void keep_held(std::uint64_t bytes) { kept_bytes += bytes; }
    void drop_held(std::uint64_t bytes) { kept_bytes -= std::min(bytes, kept_bytes); }
};

// The bytes a kept calibration statement's syntax tree takes per token of its text, at most
// about: counted high, so that a kept body stays within the budget it is counted against.
inline constexpr std::uint64_t kHeldPerToken = 96;

}  // namespace vop::pulse
