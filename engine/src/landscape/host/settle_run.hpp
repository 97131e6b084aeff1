// One run of a job on a member: a deterministic settle checked against the rules of settling
// and, for a bit-exact settle kernel, audited against the reference; a sampling mode runs its
// one seed through the sampling host.
#pragma once

#include <cstdint>

#include "core/result.hpp"
#include "landscape/host/handle.hpp"
#include "landscape/job/record.hpp"
#include "landscape/program/run_mode.hpp"

namespace vop::landscape {

// The sweeps a settle audit may run for a problem of n cells and K entries.
std::uint64_t settle_audit_budget(std::uint64_t n, std::uint64_t entries);

Result<RunOutcome> run_settle_on_member(const LandscapeJob& job, const RunMode& mode, std::uint64_t seed,
                                        MemberHandle& handle);

}  // namespace vop::landscape
