// Sending a prepared job: a run that is not free goes only with the user's confirmation; the
// job's record is written to the ledger before anything is sent, then the provider's id, or
// the failure, is recorded in it.
#pragma once

#include <filesystem>
#include <optional>
#include <variant>

#include "jobs/prepare.hpp"

namespace vop::qpu {

struct Submitted {
    Json record;
};
// `sent`: whether the provider holds the job; unknown (empty) when the sending stopped midway.
struct Refused {
    std::string message;
    std::optional<bool> sent = false;
};
struct NeedsConfirmation {
    std::string message;
    Json dry_run;
};
using SubmitOutcome = std::variant<Submitted, Refused, NeedsConfirmation>;

// "pj-" and 16 hexadecimal digits from the clock, the process and a process-wide counter.
std::string new_job_handle();

// Milliseconds since 1970 by the system clock, 0 before it.
std::uint64_t clock_ms();

// Sets "state", "error" and "finished_ms" (in place when present). Writes nothing.
void finish_job_record(Json& record, const std::string& state, const std::string& error);

// The record as first written, in state "submitting".
Json new_job_record(const OpenedProvider& provider, const PreparedJob& job, const Json& request, bool confirm_cost,
                    const std::string& handle);

SubmitOutcome submit_to_provider(OpenedProvider& provider, const PreparedJob& job, const Json& request, bool confirm_cost,
                                 const std::filesystem::path& ledger);

}  // namespace vop::qpu
