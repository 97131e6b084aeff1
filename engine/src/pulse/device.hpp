// Qubit parameters from a device target: every schedule qubit's frequency, Rabi frequency,
// anharmonicity, T1 and T2 settled from the job's options, then the named target, then the
// defaults, in model units, with a description of which value each took and where from, and
// the named target's report. Options for qubits or couplings the schedule does not act on,
// and schedule qubits the target lacks, are refused (J040).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "pulse/options.hpp"

namespace vop::pulse {

struct SettledDevice {
    PulseDevice device;
    Json description;            // DeviceDescription
    std::optional<Json> target;  // TargetReport
};

Result<SettledDevice> pulse_qubits_from_target(const PulseSchedule& schedule, const PulseOptions& options,
                                               const Json& request);

// "no qubit", else "$0, $2".
std::string format_qubit_list(const std::vector<std::uint32_t>& qubits);

}  // namespace vop::pulse
