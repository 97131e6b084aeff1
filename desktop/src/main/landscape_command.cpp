#include "main/landscape_command.hpp"

#include "landscape/host/handle.hpp"
#include "landscape/job/record.hpp"
#include "landscape/job/runner.hpp"
#include "landscape/stored/form.hpp"
#include "main/arguments.hpp"
#include "main/json_text.hpp"
#include "receipt/receipt.hpp"
#include "registry/stamp.hpp"

namespace vop::desktop {

namespace {

std::string joined_problems(const std::vector<std::string>& problems) {
    std::string text;
    for (const std::string& problem : problems) text += (text.empty() ? "" : "; ") + problem;
    return text;
}

}  // namespace

std::string landscape_work(const std::string& op, std::string_view request_text, const UserKey& key,
                           const std::function<bool()>& cancelled) {
    auto request = read_json_text(request_text);
    if (!request) return error_reply("the job is not JSON: " + request.error());
    if (op != "run" && op != "sweep" && op != "replay" && op != "compare")
        return error_reply(op + " is not an operation here: run, sweep, compare and replay are");
    // A number the receipt's canonical text cannot hold as given (a seed past 2^53 - 1) would
    // seal another request than the one that ran: refused before anything runs.
    if (auto numbers = check_receipt_numbers(*request); !numbers) return error_reply(numbers.error());
    // The runner ignores members its operation does not read, but `verify` judges every one: a
    // request whose sealed answer it would refuse is refused before it runs, in verify's words.
    // That is the last guard: the runner's own messages (a bad seed, no program) come first.
    const landscape::LandscapeRequestGuard verify_guard = [&request]() -> std::optional<std::string> {
        const auto refusals = landscape::landscape_request_refusals(*request);
        if (refusals.empty()) return std::nullopt;
        return "verify would refuse this job's sealed answer: " + joined_problems(refusals);
    };
    auto member = landscape::MemberHandle::cpu_reference();
    auto result = landscape::run_landscape_job(member, op, *request, cancelled, verify_guard);
    if (!result) return error_reply(landscape::program_error_text(result.error()));
    Json document = std::move(result).value();
    stamp_engine(document, "vop.rodavar.landscape/1");
    if (const auto problems = landscape::verify_landscape_result(*request, document); !problems.empty())
        return error_reply("internal: no receipt is given: this host's verifier would refuse it (" +
                           joined_problems(problems) + ")");
    document["receipt"] = sign_receipt(key.key(), *request, document);
    Json answer = Json::object();
    answer["request"] = std::move(request).value();
    answer["result"] = std::move(document);
    return compact_json_text(answer);
}

shell::CommandReply landscape_command(Caldra& caldra, const CallArgs& args) {
    // The body's own copy of the key, zeroed when this call ends.
    const UserKey key = caldra.signing_key;
    // On the run board, so that `cancel` stops it between seeds and points.
    const auto board = caldra.running;
    BoardEntry entry(*board);
    std::string answer = landscape_work(args.text(1), args.text(2), key, [&entry] { return entry.cancelled(); });
    if (entry.leave()) return {true, error_reply(landscape::kLandscapeCancelled)};
    return {true, std::move(answer)};
}

}  // namespace vop::desktop
