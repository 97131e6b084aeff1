// Sampling chains on a member: every chain's seed and start drawn on the host, chains handed
// over in calls of bounded size, every answer checked, each seed's best state kept, meter
// readings merged per seed, and, for a bit-exact sample kernel, chains re-run against the
// reference on audit threads.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/result.hpp"
#include "landscape/host/handle.hpp"
#include "landscape/job/record.hpp"

namespace vop::landscape {

// Chains one call holds for n variables, within a declared chains-per-call limit.
std::uint64_t chains_per_call(std::uint64_t n, const std::optional<std::uint64_t>& declared);
// Chain k (0-based restart) of a seed: its own seed and its start state.
ChainStart chain_start(std::uint64_t seed, std::uint64_t restart, std::uint64_t n);

// How two readings of one seed combine; none stays none.
std::optional<MeterReading> merge_readings(const std::optional<MeterReading>& earlier,
                                           const std::optional<MeterReading>& later);

// One outcome per seed, in seed order, or a refusal.
Result<std::vector<RunOutcome>> run_sample_on_member(const LandscapeJob& job, const std::vector<double>& schedule,
                                                     std::uint32_t restarts, const std::vector<std::uint64_t>& seeds,
                                                     MemberHandle& handle, bool single_seed);

// The audit threads the whole process may use: min(processors / 4, 4).
unsigned audit_thread_budget();

}  // namespace vop::landscape
