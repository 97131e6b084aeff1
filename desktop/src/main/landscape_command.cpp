#include "main/landscape_command.hpp"

#include "landscape/host/handle.hpp"
#include "landscape/job/runner.hpp"
#include "main/arguments.hpp"
#include "main/json_text.hpp"
#include "receipt/receipt.hpp"
#include "registry/stamp.hpp"

namespace vop::desktop {

std::string landscape_work(const std::string& op, std::string_view request_text, const UserKey& key) {
    auto request = read_json_text(request_text);
    if (!request) return error_reply("the job is not JSON: " + request.error());
    if (op != "run" && op != "sweep" && op != "replay" && op != "compare")
        return error_reply(op + " is not an operation here: run, sweep, compare and replay are");
    // A number the receipt's canonical text cannot hold as given (a seed past 2^53 - 1) would
    // seal another request than the one that ran: refused before anything runs.
    if (auto numbers = check_receipt_numbers(*request); !numbers) return error_reply(numbers.error());
    auto member = landscape::MemberHandle::cpu_reference();
    auto result = landscape::run_landscape_job(member, op, *request);
    if (!result) return error_reply(landscape::program_error_text(result.error()));
    Json document = std::move(result).value();
    stamp_engine(document, "vop.rodavar.landscape/1");
    document["receipt"] = sign_receipt(key.key(), *request, document);
    Json answer = Json::object();
    answer["request"] = std::move(request).value();
    answer["result"] = std::move(document);
    return compact_json_text(answer);
}

shell::CommandReply landscape_command(Caldra& caldra, const CallArgs& args) {
    // The body's own copy of the key, zeroed when this call ends.
    const UserKey key = caldra.signing_key;
    return {true, landscape_work(args.text(1), args.text(2), key)};
}

}  // namespace vop::desktop
