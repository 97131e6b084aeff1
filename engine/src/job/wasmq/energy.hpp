// Rule 36 on one energy record of a version-2 WebAssembly result: either exactly
// {"unmetered": reason}, or a reading of whole microjoules (at least 1) with its instrument's
// kind and a declared uncertainty no finer than rounding to whole microjoules allows.
#pragma once

#include "job/wasmq/texts.hpp"

namespace vop::wasmq {

// The least ppm × microjoules a reading may declare: rounding to whole microjoules alone gives
// a relative standard uncertainty of 1/sqrt(12) of one microjoule.
inline constexpr std::uint64_t kRoundingFloorPpm = 288676;

// `subject` names the record in every text ("the run's energy", "callout rz's energy").
void check_energy_figures(const Json& record, std::string_view subject, Problems& problems);

}  // namespace vop::wasmq
