// The pulse run: the refusals at its start, the propagation, and the readout: the captures
// read at their first sample (without back-action), their joint reading when they share one,
// the final populations, counts drawn from the chosen distribution, leakage into the third
// level, the stated bound, and the result document with its verdict.
#pragma once

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "catalog/run_method.hpp"

namespace vop::pulse {

using Json = nlohmann::ordered_json;

Result<Json> run_pulse(const Json& request, const run::Plan& plan);

}  // namespace vop::pulse
