// The desktop's commands over jobs on the user's own providers: pricing a job, running it (with
// the user's consent bound to the price that was shown), asking after or cancelling one, and
// listing the ledger. A finished job is sealed with the user's key; its shadow run goes to a
// worker child within the smaller of the recorded budget and this desktop's.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "jobs/seal.hpp"
#include "main/arguments.hpp"
#include "main/key.hpp"
#include "main/state.hpp"
#include "registry/open_provider.hpp"
#include "shell/command_handler.hpp"

namespace vop::desktop {

// The provider-list entry of that name, opened with the file store of credentials.
Result<qpu::OpenedProvider> open_named_provider(const std::string& name, const EnvLookup& env = process_environment());

// All of one command's provider requests share one deadline this long after the command
// began; when it passes the command answers with what was done by then.
inline constexpr std::chrono::seconds kProviderCommandTime{180};

// What a call needs besides its arguments.
struct ProviderCallContext {
    UserKey key;
    qpu::RunShadow shadow;
    std::chrono::milliseconds pause{2000};
    // All the watch after a submission may take; each of its requests waits no longer.
    std::chrono::milliseconds watch_budget{20000};
    // The command's one deadline for its provider requests, from when it began.
    std::chrono::milliseconds command_time{kProviderCommandTime};
    // Where a run's watch is on the board, so the page's `cancel` ends the watch at once and
    // the page's cancel of the job goes before any further status ask; none: not cancellable.
    std::shared_ptr<RunBoard> board;
};

std::string provider_estimate_work(const std::string& name, std::string_view request_text,
                                   std::chrono::milliseconds command_time = kProviderCommandTime);
std::string run_on_provider_work(const std::string& name, std::string_view request_text, bool confirm_cost,
                                 const ProviderCallContext& context);
std::string provider_job_work(const std::string& id, bool cancel, const ProviderCallContext& context);
std::string provider_jobs_answer();

// The shadow through a worker child of `exe`, within the smaller of the two budgets.
qpu::RunShadow worker_shadow(std::string exe, std::uint64_t desktop_bytes, UserKey key, std::shared_ptr<RunBoard> board);

shell::CommandReply provider_estimate_command(Caldra&, const CallArgs& args);
shell::CommandReply run_on_provider_command(Caldra& caldra, const CallArgs& args);
shell::CommandReply provider_job_command(Caldra& caldra, const CallArgs& args);
shell::CommandReply provider_jobs_command(Caldra&, const CallArgs&);

}  // namespace vop::desktop
