// The request's "pulse" options: sample period, levels, tolerance, substeps, the program's
// ports, the qubits' parameters as written and the static couplings, each checked with its
// bounds and its coded message (J040).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "pulse/model.hpp"
#include "pulse/reader/schedule.hpp"

namespace vop::pulse {

using Json = nlohmann::ordered_json;

struct PulseOptions {
    std::vector<PulsePort> ports;
    std::vector<QubitCoupling> couplings;
    std::optional<std::uint32_t> substeps;
    double dt_ns = 0.5;
    std::uint64_t levels = 2;
    double tolerance = 1e-6;
    std::map<std::uint32_t, Json> qubits;  // the parameter objects as the request wrote them
};

Result<PulseOptions> read_pulse_options(const Json& request);

// A JSON number written as an integer without sign, fraction or exponent.
std::optional<std::uint64_t> whole_json_number(const Json& value);
// Any JSON number whose value is finite, as a double.
std::optional<double> finite_json_number(const Json& value);

}  // namespace vop::pulse
