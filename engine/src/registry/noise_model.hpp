// A job's noise model: the registry channels its "noise" object names, with their parameter
// values, every channel read and checked by the same rules from what it declares.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "registry/registry.hpp"
#include "core/result.hpp"

namespace vop::noise {

// One active channel of a job: its place in the registry's channel list and its values.
struct ChannelUse {
    std::uint64_t index = 0;
    std::vector<double> values;
};

struct NoiseModel {
    bool given = false;
    // The first parameter of each built-in channel when it is active, else 0.
    double depolarizing_1q = 0.0;
    double depolarizing_2q = 0.0;
    double amplitude_damping = 0.0;
    double dephasing = 0.0;
    double readout = 0.0;
    std::vector<ChannelUse> channels;  // every active channel, in registry order
};

// Reads the request's "noise" against the registry's channel list. Refusals end in " [J003]",
// those of a channel's own operators in " [J062]".
Result<NoiseModel> read_noise_model(const std::vector<registry::Component>& channels, const Json& request);

// A double in the exponent form with three decimals: 2.500e-3, 1.000e0.
std::string exponent_text3(double value);

}  // namespace vop::noise
