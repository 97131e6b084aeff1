/*
 * Parses a request, compiles it, signs the result and answers with both, turning a failure to
 * parse or compile into an error object.
 */
#include "main/compile_command.hpp"

#include "job/seal.hpp"
#include "main/job_request.hpp"
#include "main/json_text.hpp"
#include "pipeline/request.hpp"
#include "receipt/receipt.hpp"

namespace vop::desktop {

std::string compile_work(std::string_view text, const UserKey& key) {
    auto request = parse_job_request(text);
    if (!request) return error_reply(request.error());
    auto result = compile_request(*request);
    if (!result) return error_reply(result.error());
    Json document = std::move(result).value();
    round_inexact_numbers(document);
    // Rounding comes first so the receipt covers the numbers as sent, and the receipt is computed
    // before it joins the document it signs.
    document["receipt"] = sign_receipt(key.key(), *request, document);
    Json answer = Json::object();
    answer["request"] = std::move(request).value();
    answer["result"] = std::move(document);
    return compact_json_text(answer);
}

shell::CommandReply compile_command(Caldra& caldra, const CallArgs& args) {
    const UserKey key = caldra.signing_key;
    return {true, compile_work(args.text(1), key)};
}

}  // namespace vop::desktop
