// The written forms of a schedule: its JSON object, the physical qubits its instructions touch,
// and the three digests that name a pulse program, its calibration texts and its schedule.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "pulse/reader/schedule.hpp"

namespace vop::pulse {

using Json = nlohmann::ordered_json;

Json schedule_json(const PulseSchedule& schedule);
// The same with every waveform thinned for showing: each keeps every k-th sample, k = ceil(n /
// 1024) (at least 1), and says k in "samples_every" after its "samples".
Json schedule_json(const PulseSchedule& schedule, bool thinned);

// The compact JSON text of `schedule_json`, byte for byte, written straight from the schedule.
std::string schedule_text(const PulseSchedule& schedule);

// The qubits of the ports of every instruction's frame, ascending, each once.
std::vector<std::uint32_t> schedule_qubits(const PulseSchedule& schedule);

// {"program", "calibrations", "schedule"}: plain BLAKE3 of the program text, of the
// calibration texts joined by line feeds, and of the compact text of `schedule_json`.
Json calibration_digests(std::string_view program, const PulseSchedule& schedule);

// A double as JSON; null when it is not finite.
Json finite_or_null(double value);

// The plain BLAKE3 digest of a text as 64 hex digits.
std::string blake3_hex(std::string_view text);

}  // namespace vop::pulse
