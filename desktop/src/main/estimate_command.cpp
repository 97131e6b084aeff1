/*
 * Parses a request before sealing its estimate, so a malformed one ends before the key is used;
 * verification passes its text straight to the engine.
 */
#include "main/estimate_command.hpp"

#include "estimate/command.hpp"
#include "estimate/verify.hpp"
#include "main/job_request.hpp"

namespace vop::desktop {

std::string estimate_work(std::string_view request, const UserKey& key) {
    auto read = parse_job_request(request);
    if (!read) return error_reply(read.error());
    auto answer = estimate::seal_estimate(*read, key.key());
    if (!answer) return error_reply(answer.error());
    return compact_json_text(*answer);
}

std::string estimate_verify_work(std::string_view body) {
    auto verdict = estimate::verify_estimate(body);
    if (!verdict) return error_reply(verdict.error());
    return compact_json_text(*verdict);
}

shell::CommandReply estimate_command(Caldra& caldra, const CallArgs& args) {
    const UserKey key = caldra.signing_key;
    // The flag is true even when the work failed: the failure travels inside the JSON text.
    return {true, estimate_work(args.text(1), key)};
}

shell::CommandReply estimate_verify_command(Caldra&, const CallArgs& args) {
    return {true, estimate_verify_work(args.text(0))};
}

}  // namespace vop::desktop
