// The memory that checking a job's intents takes after its run, so a job is planned, and
// admitted, with room for its own verdict: the largest figure among its intents, any figure
// above the job's budget counting nothing.
#pragma once

#include <cstdint>

#include "registry/registry.hpp"
#include "catalog/run_method.hpp"

namespace vop::planner {

using Json = nlohmann::ordered_json;

// One intent's figure: a sampled intent's re-run as planned (0 when it cannot be), an exact
// distribution's state vector or density matrix, an equivalence check's two states.
std::uint64_t intent_memory(const registry::Registry& registry, const Json& intent, const Json& request, bool noisy,
                            std::uint32_t qubits, std::uint64_t job_bytes);

// 0 without an "intent" (or a null one); else the largest figure of its intents.
Result<std::uint64_t> intent_check_memory(const registry::Registry& registry, const Json& request, bool noisy,
                                          std::uint32_t qubits, std::uint64_t job_bytes);

}  // namespace vop::planner
