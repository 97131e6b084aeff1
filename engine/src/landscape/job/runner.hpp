// The engine's entry for one landscape job under "vop.rodavar.landscape/1": the request
// checked member by member, the program read, the runs resolved, work and memory held
// against the host's limits, the exhaustive references of small programs computed, and the
// job run on the member; after a demotion the job runs again on the CPU reference member.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "landscape/host/handle.hpp"
#include "landscape/program/model.hpp"

namespace vop::landscape {

// `cancelled`, when given, is looked at between seeds, member calls and points; once it holds the
// job fails with "cancelled".
ValueOr<nlohmann::ordered_json, ProgramError> run_landscape_job(MemberHandle& member, const std::string& op,
                                                               const nlohmann::ordered_json& request,
                                                               std::function<bool()> cancelled = {});

// The examples document: the fourteen built-in programs with their titles.
nlohmann::ordered_json examples_document();

}  // namespace vop::landscape
