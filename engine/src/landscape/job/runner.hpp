// The engine's entry for one landscape job under "vop.rodavar.landscape/1": the request
// checked member by member, the program read, the runs resolved, work and memory held
// against the host's limits, the exhaustive references of small programs computed, and the
// job run on the member; after a demotion the job runs again on the CPU reference member.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "landscape/host/handle.hpp"
#include "landscape/program/model.hpp"

namespace vop::landscape {

// A caller's own last check of a request, asked once every check of the runner has passed and
// before any work starts: a message refuses the job with that text, nothing lets it run.
using LandscapeRequestGuard = std::function<std::optional<std::string>()>;

// `cancelled`, when given, is looked at between seeds, member calls and points; once it holds the
// job fails with "cancelled". `guard`, when given, is asked after the work and memory limits, so
// the runner's own messages come first.
ValueOr<nlohmann::ordered_json, ProgramError> run_landscape_job(MemberHandle& member, const std::string& op,
                                                               const nlohmann::ordered_json& request,
                                                               std::function<bool()> cancelled = {},
                                                               const LandscapeRequestGuard& guard = {});

// The examples document: the fourteen built-in programs with their titles.
nlohmann::ordered_json examples_document();

}  // namespace vop::landscape
