// A job planned on a provider the user named: prepared, and under a contract held against the
// local methods by the planner; when the provider is the choice, the planner's reasoning is
// checked as a verifier would check it before anything leaves this computer.
#pragma once

#include "jobs/prepare.hpp"

namespace vop::qpu {

Result<PreparedJob> plan_provider_job(OpenedProvider& provider, const ProviderMember& member, const Json& request);

// The document the job's result will resemble, built only to check the planner's record.
Json provider_job_preview(const PreparedJob& job, const std::string& provider, const Json& planner_record);

}  // namespace vop::qpu
