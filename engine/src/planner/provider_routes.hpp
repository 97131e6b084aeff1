// Providers under a contract: whether a job that names one may go to it at all, and the route
// record each provider offer becomes, its time and money statements bounded before the route
// test reads them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace vop::planner {

using Json = nlohmann::ordered_json;

// The planner's view of one provider, from its own description and estimate of the job.
struct ProviderOffer {
    std::optional<double> seconds;
    std::string name;
    std::string device;
    std::string provenance;
    std::vector<std::string> leaves_out;
    std::optional<std::string> failure;
    Json money;
    Json program;
    bool approximate = false;
};

// Nothing when the job names no provider or its contract allows one whose counts could be of
// the wanted class; else J070 (providers not allowed) or J071 (an accuracy class wanted).
Status check_provider_contract(const Json& request);

// {"route", "kind", "provider", "class", "host_dependent", "price"} and, without a failure,
// "device", "provenance" and "approximate" (when set) after them.
Json provider_route(const ProviderOffer& offer);

}  // namespace vop::planner
