// One step of a provider job: the provider asked once how the job stands and the ledger record
// brought up to date (the poll counted, a job past its contract's deadline cancelled, a failure
// or cancellation the provider reports recorded, a finished job's result fetched and sealed).
// Nothing happens to a job between two steps. Cancelling on the user's word is one call that
// asks the provider, then polls once so a job that ended meanwhile is recorded as it ended.
#pragma once

#include <filesystem>
#include <functional>

#include "jobs/ledger.hpp"
#include "lib/native_names.hpp"
#include "lib/provider_client.hpp"
#include "planner/provider_request.hpp"
#include "registry/open_provider.hpp"

namespace vop::qpu {

struct PollAnswer {
    enum class Progress : std::uint8_t { Done = 0, Submitted = 1, Other = 2 };
    Progress progress = Progress::Other;
    Json reply;
};

// What the sealing step is given of a finished job.
struct SealingInput {
    const Json* request = nullptr;
    const planner::ProviderRequest* checked = nullptr;
    Json sealing;
    std::string id;
    std::uint32_t polls = 0;
    const ProviderResult* result = nullptr;
    std::uint64_t elapsed_ms = 0;
    const NativeProgram* program = nullptr;
};
// The sealed document, or the sealing step's message; it holds the signing key itself.
using SealJob = std::function<Result<Json>(const SealingInput&)>;

// Once the provider has said a job is done, a result that fails to arrive this many polls in a
// row (a connection, an HTTP status, a provider's refusal) closes the job as failed; an answer
// that does not read closes it at the first.
inline constexpr std::uint64_t kMostResultFaults = 5;

PollAnswer record_poll_answer(const Json& record);

Result<std::optional<QubitNames>> read_qubit_names(const Json& record);
Json prepare_sealing_record(const Json& sealing, const NativeProgram& program);
void record_job_done(Json& record, Json sealed);
std::uint64_t job_elapsed_ms(const Json& record);

// The record changes in memory; it is written only when the step records a final state.
Result<PollAnswer> poll_provider_job(OpenedProvider& provider, Json& record, const SealJob& seal,
                                     const std::filesystem::path& ledger);
// The same, and a job still waiting is written back so its poll count is kept.
Result<PollAnswer> poll_and_record(OpenedProvider& provider, Json& record, const SealJob& seal,
                                   const std::filesystem::path& ledger);
Result<PollAnswer> cancel_provider_job(OpenedProvider& provider, Json& record, const SealJob& seal,
                                       const std::filesystem::path& ledger);

}  // namespace vop::qpu
