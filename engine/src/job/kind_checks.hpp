// The checks of stored jobs that belong to the subsystems that write such jobs: the planner's
// record of a contract, provider job results, WebAssembly jobs, landscape jobs and job sets.
// The judgement of stored documents (engine/job_documents.hpp) calls them here; each owning
// subsystem fills in its function in job_kind_checks.cpp. Until it does, a document of that
// kind is judged by its receipt and numbers alone: the function reports no problem of its own
// and gives no record, and the comment at its body names what is missing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "receipt/receipt.hpp"

namespace vop {

// ---- job planner ----

// The job planner's two checks, which live above this folder: filled at start-up by the
// planner (planner::install_planner_hooks); until then the functions below do nothing of them.
struct PlannerHooks {
    std::function<void(const Json& request, Json& result, bool planner_only)> kept_record;
    std::function<std::vector<std::string>(const Json& request, const Json& result)> check_record;
};
void install_planner_hooks(PlannerHooks hooks);

// When the request carries a contract and the result has a "planner" member, sets
// result.planner.kept to the record of each bound the contract sets. `planner_only`: read the
// elapsed time only from "/planner/kept/deadline/elapsed_ms", never from "elapsed_ms".
void planner_kept_record(const Json& request, Json& result, bool planner_only);

// The problem words about the request's contract and the result's planner record (the result
// without its receipt); empty when all holds.
std::vector<std::string> check_planner_record(const Json& request, const Json& result);

// The planner summary that the `verify` answer shows as "planner", or nothing when the result
// has no "planner" member.
std::optional<Json> planner_summary(const Json& result);

// ---- provider jobs ----

struct ProviderCheck {
    std::vector<std::string> problems;
    std::optional<Json> record;  // shown as "provider"; only for a provider job result
};

// A result whose "method" is "provider" is checked as a provider job result; any other gets no
// record, and the word "provider_class" when its accuracy class claims a device.
ProviderCheck verify_provider_result(const Json& request, const Json& result);

// ---- WebAssembly jobs, landscape jobs and job sets ----

// The messages of the WebAssembly job's numbered rules that are broken; empty when it holds.
std::vector<std::string> verify_wasmq_job(const Json& request, const Json& result);
// The landscape engine sits above this folder; it fills this at start-up.
struct LandscapeCheck {
    std::vector<std::string> problems;
    Json record;
};
struct LandscapeCheckHooks {
    // The problems (`leading`, then the form check's) and the record `verify` shows as
    // "landscape", a replay's lines recomputed as their form is read.
    std::function<LandscapeCheck(const Json& request, const Json& result, std::vector<std::string> leading)> check;
};
void install_landscape_check_hooks(LandscapeCheckHooks hooks);

// Checks a landscape job's form and replays it. Without the landscape engine the problems are
// `leading` and the record says that nothing was replayed.
LandscapeCheck check_landscape_job(const Json& request, const Json& result, std::vector<std::string> leading);
// The set answer of a job set document: "valid", "signed", "derived", "items",
// "items_sealed", "root", "key".
Json verify_set(const Json& document);

// At most 64 messages, each cut to 256 bytes at a character boundary with an ellipsis, then
// "and N more" when some were left out.
std::vector<std::string> cap_problem_list(const std::vector<std::string>& messages);

}  // namespace vop
