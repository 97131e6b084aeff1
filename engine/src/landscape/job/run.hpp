// One landscape job on one member, to its result document: "run" reports the first seed,
// "replay" writes one transcript line per seed; seeds go to the member in bounded batches,
// and the member's audit records close every document.
#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "landscape/host/handle.hpp"
#include "landscape/job/record.hpp"
#include "landscape/program/run_mode.hpp"

namespace vop::landscape {

Result<nlohmann::ordered_json> run_on_member(MemberHandle& member, const LandscapeJob& job);

// The seeds one member call takes for a run mode on n cells.
std::uint64_t seed_batch_size(std::uint64_t cells, const RunMode& mode);
// The job's seeds: the first seed plus 0, 1, ..., modulo 2^64.
std::vector<std::uint64_t> job_seeds(const LandscapeJob& job);

Result<std::vector<RunOutcome>> run_seed_batch(const LandscapeJob& job, const RunMode& mode,
                                               const std::vector<std::uint64_t>& seeds, MemberHandle& member);
// Every seed in batches, outcomes joined in seed order.
Result<std::vector<RunOutcome>> run_all_seeds(const LandscapeJob& job, const RunMode& mode,
                                              const std::vector<std::uint64_t>& seeds, MemberHandle& member);

// The document's head: protocol, label and member entry.
nlohmann::ordered_json document_head(MemberHandle& member, nlohmann::ordered_json entry);

}  // namespace vop::landscape
