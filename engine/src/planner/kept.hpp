// What a finished job kept of its contract, limit by limit (deadline, energy, cost), written
// into its planner document as "kept"; and the checks that a stored record and a stop at the
// energy ceiling agree with the contract and the result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "planner/contract.hpp"

namespace vop::planner {

using Json = nlohmann::ordered_json;

// The record for this contract and result; the elapsed time is the caller's, else the
// result's "elapsed_ms", else the earlier record's.
Json kept_record(const Contract& contract, const Json& result, std::optional<std::uint64_t> elapsed_ms);

// Sets result."planner"."kept"; nothing without a readable contract or a "planner" object.
void planner_kept_record(const Json& request, Json& result, bool elapsed_given, std::uint64_t elapsed_ms);

bool kept_record_holds(const Contract& contract, const Json& planner, const Json& result);
bool stopped_record_holds(bool sets_max_joules, double max_joules, const Json& result);

// Helpers of the checks above.
bool stopped_members_allowed(const Json& result);
bool kept_flag_matches(const Json* value, std::optional<bool> expected);
std::optional<std::string> charged_in_currency(const std::string* amount, const Json& charged, const std::string& currency);

}  // namespace vop::planner
