// The estimate's clock: on the step clock (the default) a Toffoli costs three logical steps;
// on the reaction-limited clock each Toffoli takes one tick of the machine's reaction time, the
// time from a measurement to the decision that depends on it. Read from a request's `clock`.
#pragma once

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace vop::estimate {

struct EstimateClock {
    bool reaction_limited = false;
    double reaction_ns = 0;  // reaction-limited only
    double reaction_us = 0;  // the request's value, as written
};

// The clock of a request: absent, null or "steps" give the step clock, {"reaction_us": t} with
// 0 < t < 1e9 the reaction-limited one; anything else the one QE08 message. A request that is no
// object has the step clock.
Result<EstimateClock> read_clock(const nlohmann::ordered_json& request);

}  // namespace vop::estimate
