// The OpenPulse program reader: an OpenQASM 3 program on physical qubits whose gates are
// OpenPulse calibrations, read into a `PulseSchedule`. The whole text goes through the
// ordinary front end; the reader then walks the top-level statements in order: `cal` blocks
// run where they stand, `defcal`s are kept and play at every call, bits, constants, gate
// calls, measurements, barriers and delays on physical qubits are taken, everything else is
// refused. The first failure is the one diagnostic returned, never a partial schedule;
// warnings travel in the schedule.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "pulse/reader/state.hpp"

namespace vop::pulse {

// What a read is given of the job's pulse options.
struct PulseReaderContext {
    std::vector<PulsePort> ports;
    double dt_ns = 0.5;
    // The job's memory budget: what the read holds is counted against it as it goes, and the
    // read refused (J005) once past it.
    std::uint64_t memory_budget = UINT64_MAX;
};

QasmResult<PulseSchedule> read_pulse_program(std::string_view text, const PulseReaderContext& context);

// A measurement: the calibration of `measure` on the operand's qubit, its capture bound to the
// target bit when there is one.
QasmStatus pulse_measure(PulseReader& reader, const Expression& operand, const Expression* target, const Span& span);

}  // namespace vop::pulse
