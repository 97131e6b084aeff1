#include "main/provider_job_commands.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "jobs/ledger.hpp"
#include "jobs/plan.hpp"
#include "jobs/status_reply.hpp"
#include "jobs/submit.hpp"
#include "main/job_request.hpp"
#include "main/json_text.hpp"
#include "main/run_in_worker.hpp"
#include "planner/provider_routes.hpp"
#include "receipt/digest.hpp"
#include "registry/config_files.hpp"
#include "registry/credentials.hpp"
#include "registry/provider_list.hpp"
#include "shell/child.hpp"
#include "transport/child_process.hpp"

namespace vop::desktop {

namespace {

// The cost line this desktop last showed for each provider and request text. A confirmation
// holds only for the price last shown, only if it was shown before the confirming call began,
// and only once: the submission it lets through uses the line up, so the next job asks again.
class ShownPrices {
public:
    // The moment a call begins, for `take`.
    std::uint64_t begin() {
        std::lock_guard lock(mutex_);
        return ++clock_;
    }
    void remember(const std::string& provider, std::string_view request, const std::string& line) {
        std::lock_guard lock(mutex_);
        lines_[key(provider, request)] = Shown{line, ++clock_};
    }
    // True, and the line forgotten, when `line` is the one last shown and was shown before
    // the call that began at `began`.
    bool take(const std::string& provider, std::string_view request, const std::string& line, std::uint64_t began) {
        std::lock_guard lock(mutex_);
        auto it = lines_.find(key(provider, request));
        if (it == lines_.end() || it->second.line != line || it->second.at > began) return false;
        lines_.erase(it);
        return true;
    }

private:
    struct Shown {
        std::string line;
        std::uint64_t at = 0;
    };
    static std::string key(const std::string& provider, std::string_view request) {
        return provider + '\n' + hex_digest(blake3(request));
    }
    std::mutex mutex_;
    std::uint64_t clock_ = 0;
    std::map<std::string, Shown> lines_;
};

ShownPrices& shown_prices() {
    static ShownPrices prices;
    return prices;
}

// One poll or cancellation at a time per job handle in this process.
std::shared_ptr<std::mutex> job_handle_lock(const std::string& handle) {
    static std::mutex guard;
    static std::map<std::string, std::shared_ptr<std::mutex>> locks;
    std::lock_guard lock(guard);
    auto& slot = locks[handle];
    if (!slot) slot = std::make_shared<std::mutex>();
    return slot;
}

std::string provider_text_of(const Json& record, const char* name) {
    auto it = record.find(name);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The steps an estimate and a run share: the request read, its contract checked, the device
// described and the job planned.
Result<qpu::PreparedJob> plan_named_job(qpu::OpenedProvider& provider, std::string_view request_text, Json& request) {
    auto parsed = parse_job_request(request_text);
    if (!parsed) return Error{parsed.error()};
    request = std::move(parsed).value();
    // The sealed result's check takes the provider from the request: it names the one it runs on.
    if (request.is_object() && !request.contains("provider")) request["provider"] = provider.name;
    if (auto contract = planner::check_provider_contract(request); !contract)
        return Error{qpu::redact_message(provider.secrets, contract.error())};
    auto member = qpu::describe_provider_member(*provider.client);
    if (!member) return Error{qpu::redact_failure(provider.secrets, member.error())};
    return qpu::plan_provider_job(provider, member.value(), request);
}

// Waits `pause`, or less once `stop` answers true: a cancel is seen within a short slice.
template <class Stop>
void pause_watch_unless(std::chrono::milliseconds pause, const Stop& stop) {
    const auto until = std::chrono::steady_clock::now() + pause;
    while (!stop()) {
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(20)));
    }
}

// Every later request of the provider keeps to the command's one deadline.
void hold_to_deadline(qpu::OpenedProvider& provider, std::chrono::steady_clock::time_point deadline) {
    provider.client->limit_requests(qpu::RequestLimits{std::nullopt, std::nullopt, deadline});
}

Json consent_document(const std::string& message, const Json& plan) {
    Json answer = Json::object();
    answer["error"] = message;
    answer["needs_confirmation"] = true;
    answer["plan"] = plan;
    return answer;
}

}  // namespace

Result<qpu::OpenedProvider> open_named_provider(const std::string& name, const EnvLookup& env) {
    auto list = qpu::read_provider_list();
    if (!list) return Error{list.error()};
    auto config = qpu::config_dir();
    if (!config) return Error{"no configuration directory for credential files: set XDG_CONFIG_HOME or HOME"};
    const std::filesystem::path credentials = *config / "vop" / "rodavar-provider-credentials";
    const std::optional<std::string> mode = env("VOP_RODAVAR_CREDENTIALS");
    if (mode && !mode->empty() && *mode != "file" && *mode != "auto") {
        if (*mode == "keychain") return Error{"VOP_RODAVAR_CREDENTIALS=keychain, and this system has no keychain this build reaches"};
        return Error{"VOP_RODAVAR_CREDENTIALS=" + *mode + ": it is file, keychain or auto"};
    }
    auto entry = std::find_if(list->entries.begin(), list->entries.end(), [&](const auto& e) { return e.name == name; });
    if (entry == list->entries.end()) return Error{"no provider " + name + "; `vop-quantum providers list` lists yours"};
    qpu::FileCredentialStore files(credentials);
    auto opened = qpu::open_provider_client(*entry, files, nullptr);
    // A sixteenth of this desktop's memory budget is the largest answer it reads: reading takes
    // up to five times that, sealing what was read the rest.
    const std::size_t answer_bytes = qpu::answer_bytes_within(read_memory_budget(env));
    if (opened) opened->client->limit_requests(qpu::RequestLimits{std::nullopt, answer_bytes});
    // And no more than that for all the answers this desktop reads at once.
    qpu::set_answers_read_at_once(answer_bytes);
    return opened;
}

std::string provider_estimate_work(const std::string& name, std::string_view request_text,
                                   std::chrono::milliseconds command_time) {
    const auto deadline = std::chrono::steady_clock::now() + command_time;
    auto provider = open_named_provider(name);
    if (!provider) return error_reply(provider.error());
    hold_to_deadline(*provider, deadline);
    Json request;
    auto job = plan_named_job(*provider, request_text, request);
    if (!job) return error_reply(job.error());
    shown_prices().remember(name, request_text, job->cost_line);
    return compact_json_text(job->dry_run);
}

std::string run_on_provider_work(const std::string& name, std::string_view request_text, bool confirm_cost,
                                 const ProviderCallContext& context) {
    const std::uint64_t began = shown_prices().begin();
    const auto deadline = std::chrono::steady_clock::now() + context.command_time;
    // On the board from the start, so a cancel asked while the job is being sent still ends the watch.
    std::optional<BoardEntry> on_board;
    if (context.board) on_board.emplace(*context.board);
    const auto cancel_asked = [&] { return on_board && on_board->cancelled(); };
    auto provider = open_named_provider(name);
    auto ledger = qpu::ledger_dir();
    if (!provider) return error_reply(provider.error());
    if (!ledger) return error_reply(ledger.error());
    hold_to_deadline(*provider, deadline);
    Json request;
    auto job = plan_named_job(*provider, request_text, request);
    if (!job) return error_reply(job.error());
    // A confirmation stands for the price it was given at, for one job: a new price or a
    // second job asks again.
    const bool confirmed = confirm_cost && (job->free || shown_prices().take(name, request_text, job->cost_line, began));
    auto outcome = qpu::submit_to_provider(*provider, *job, request, confirmed, *ledger);
    if (auto* refused = std::get_if<qpu::Refused>(&outcome)) {
        // Whether the provider holds the job, for the page to say it as it was: null when not known.
        Json answer = Json::object();
        answer["error"] = refused->message;
        answer["sent"] = refused->sent ? Json(*refused->sent) : Json(nullptr);
        return compact_json_text(answer);
    }
    if (auto* consent = std::get_if<qpu::NeedsConfirmation>(&outcome)) {
        shown_prices().remember(name, request_text, job->cost_line);
        return compact_json_text(consent_document(consent->message, consent->dry_run));
    }
    Json record = std::get<qpu::Submitted>(outcome).record;
    const auto lock = job_handle_lock(provider_text_of(record, "handle"));
    const qpu::SealJob seal = qpu::provider_sealer(provider->secrets, context.key.key(), context.shadow);
    Json status = qpu::job_record_status(record);
    std::optional<std::string> last_failure;
    // The watch has a budget of its own: no request waits past it, and when it runs out the
    // pending status answers and the page goes on following the job.
    const auto watch_ends = std::min(std::chrono::steady_clock::now() + context.watch_budget, deadline);
    auto seconds_left = [&] {
        const auto left = std::chrono::duration_cast<std::chrono::seconds>(watch_ends - std::chrono::steady_clock::now());
        return left.count() > 0 ? static_cast<std::uint32_t>(left.count()) : 0u;
    };
    for (int poll = 0; poll < 6; ++poll) {
        if (poll > 0) {
            if (std::chrono::steady_clock::now() + context.pause >= watch_ends) break;
            pause_watch_unless(context.pause, cancel_asked);
        }
        // Cancelled: the job's status as it stands, and the page asks the provider to cancel it.
        if (cancel_asked() || seconds_left() == 0) break;
        provider->client->limit_requests(qpu::RequestLimits{seconds_left(), std::nullopt});
        std::lock_guard one_at_a_time(*lock);
        auto step = qpu::poll_provider_job(*provider, record, seal, *ledger);
        if (!step) {
            status = qpu::job_record_status(record);
            last_failure = step.error();
            continue;
        }
        if (step->progress == qpu::PollAnswer::Progress::Done) return compact_json_text(step->reply);
        status = step->reply;
        last_failure.reset();
        // Cancelled at the deadline or failed at the provider: final, and already recorded.
        if (step->progress == qpu::PollAnswer::Progress::Other) return compact_json_text(status);
    }
    {
        std::lock_guard one_at_a_time(*lock);
        (void)qpu::save_job_record(*ledger, record);
    }
    // Another desktop may have finished the job meanwhile: what stands in the ledger answers.
    if (qpu::is_final_job_state(provider_text_of(record, "state"))) return compact_json_text(qpu::job_record_status(record));
    if (last_failure) {
        std::string why = provider_text_of(status, "why");
        status["why"] = why + " The last check failed: " + *last_failure;
    }
    return compact_json_text(status);
}

std::string provider_job_work(const std::string& id, bool cancel, const ProviderCallContext& context) {
    const auto deadline = std::chrono::steady_clock::now() + context.command_time;
    auto ledger = qpu::ledger_dir();
    if (!ledger) return error_reply(ledger.error());
    auto record = qpu::read_job_record(*ledger, id);
    if (!record) return error_reply(record.error());
    if (!record->contains("state") || (*record)["state"] != "submitted") return compact_json_text(qpu::job_record_status(*record));
    auto provider = open_named_provider(provider_text_of(*record, "provider"));
    if (!provider) return error_reply(provider.error());
    hold_to_deadline(*provider, deadline);
    const auto lock = job_handle_lock(id);
    std::lock_guard one_at_a_time(*lock);
    // Another call may have moved the job on while this one waited.
    record = qpu::read_job_record(*ledger, id);
    if (!record) return error_reply(record.error());
    if ((*record)["state"] != "submitted") return compact_json_text(qpu::job_record_status(*record));
    // Without the provider's id no request can reach the job, now or later: said plainly, with
    // no promise that asking again helps.
    if (auto at = record->find("id"); at == record->end() || !at->is_string())
        return error_reply(std::string(cancel ? "cannot cancel " : "cannot ask after ") + id + ": the record of " + id +
                           " has no provider's id, so " + provider->name +
                           " cannot be asked about it; look for the job in the provider's own list");
    const qpu::SealJob seal = qpu::provider_sealer(provider->secrets, context.key.key(), context.shadow);
    auto step = cancel ? qpu::cancel_provider_job(*provider, *record, seal, *ledger)
                       : qpu::poll_and_record(*provider, *record, seal, *ledger);
    if (!step)
        return error_reply("could not ask after " + id + ", and nothing about the job has changed; asking again is safe: " +
                           step.error());
    return compact_json_text(step->reply);
}

std::string provider_jobs_answer() {
    auto ledger = qpu::ledger_dir();
    if (!ledger) return error_reply(ledger.error());
    const auto listing = qpu::list_job_records(*ledger);
    Json jobs = Json::array();
    for (const auto& record : listing.records) {
        const Json status = qpu::job_record_status(record);
        Json entry = Json::object();
        entry["id"] = provider_text_of(record, "handle");
        entry["provider"] = provider_text_of(record, "provider");
        entry["status"] = status.contains("status") ? status["status"] : Json(nullptr);
        entry["shots"] = record.contains("shots") ? record["shots"] : Json(nullptr);
        entry["submitted_ms"] = record.contains("submitted_ms") ? record["submitted_ms"] : Json(nullptr);
        for (const char* name : {"finished_ms", "error"})
            if (status.contains(name) && !status[name].is_null()) entry[name] = status[name];
        jobs.push_back(std::move(entry));
    }
    Json answer = Json::object();
    answer["ledger"] = ledger->string();
    answer["jobs"] = std::move(jobs);
    answer["unread"] = listing.problems;
    return compact_json_text(answer);
}

qpu::RunShadow worker_shadow(std::string exe, std::uint64_t desktop_bytes, UserKey key, std::shared_ptr<RunBoard> board) {
    return [exe = std::move(exe), desktop_bytes, key = std::move(key), board = std::move(board)](
               const Json& request, std::optional<std::uint64_t> recorded) -> Result<Json> {
        const std::uint64_t budget = recorded ? std::min(*recorded, desktop_bytes) : desktop_bytes;
        auto sealed = run_in_worker(exe, request, budget, key, *board);
        if (!sealed) return Error{sealed.error()};
        if (!sealed->is_object() || !sealed->contains("result")) return Error{"the shadow's worker answered no result"};
        return (*sealed)["result"];
    };
}

namespace {

ProviderCallContext call_context(Caldra& caldra) {
    ProviderCallContext context;
    context.key = caldra.signing_key;
    std::string exe = caldra.worker_exe;
    if (exe.empty())
        if (auto own = shell::own_executable()) exe = std::move(*own);
    context.shadow = worker_shadow(exe, caldra.job_bytes, context.key, caldra.running);
    context.board = caldra.running;
    return context;
}

}  // namespace

shell::CommandReply provider_estimate_command(Caldra&, const CallArgs& args) {
    return {true, provider_estimate_work(std::string(args.text(0)), args.text(1))};
}

shell::CommandReply run_on_provider_command(Caldra& caldra, const CallArgs& args) {
    return {true, run_on_provider_work(std::string(args.text(1)), args.text(2), args.flag(3), call_context(caldra))};
}

shell::CommandReply provider_job_command(Caldra& caldra, const CallArgs& args) {
    return {true, provider_job_work(std::string(args.text(1)), args.flag(2), call_context(caldra))};
}

shell::CommandReply provider_jobs_command(Caldra&, const CallArgs&) { return {true, provider_jobs_answer()}; }

}  // namespace vop::desktop
