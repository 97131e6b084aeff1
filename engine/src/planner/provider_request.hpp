// Whether a job request can go to a quantum processor of the user's own before any provider is
// asked: counts for shots only, the device's own noise, no engine method or options, and a
// program that measures at the end with every angle a dyadic fraction of a turn.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/compact_circuit.hpp"
#include "core/result.hpp"
#include "qasm/elab/program.hpp"

namespace vop::planner {

using Json = nlohmann::ordered_json;

struct ProviderRequest {
    std::optional<std::uint64_t> seed;
    qasm::Program program;
    CompactCircuit dyadic;
    std::string provider;
    std::uint64_t shots = 1024;
};

// The checked request, or the first refusal (no code). A "provider" string in the request
// takes the place of `provider_name`.
Result<ProviderRequest> check_provider_request(const Json& request, const std::optional<std::string>& provider_name);

// The dyadic circuit's message as a provider job's refusal.
std::string dyadic_angle_refusal(const std::string& message);

}  // namespace vop::planner
