// The catalogue of the circuit methods (what each declares in words), their descriptions for a
// memory budget, and the readers of a job request: observables, amplitude requests, the
// mitigation request and the whole-job check.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/run.hpp"

namespace vop::run {

// The catalogue entry {"accuracy", "circuits", "answers", "options"} of the circuit method of
// that exact name; an empty object for any other name.
Json method_catalog_entry(std::string_view name);

// The method's description for a memory budget: its name, catalogue texts and the largest
// problem it takes.
Json method_description(std::string_view name, std::uint64_t memory_budget);

}  // namespace vop::run
