/*
 * Runs one error-correction call from request text to answer text. run_qec reads the request,
 * checks its numbers, picks the operation, then stamps and seals the result. A failure at any of
 * the steps up to the operation returns at once as an error answer, which carries no stamp or
 * receipt.
 */
#include "qec/command.hpp"

#include "json/json_write.hpp"

#include "registry/stamp.hpp"
#include "job/seal.hpp"
#include "json/json_text.hpp"
#include "qec/codes/named.hpp"
#include "qec/operations/decode.hpp"
#include "qec/operations/threshold.hpp"
#include "qec/search/certificate.hpp"

namespace vop::qec {

namespace {

std::string text_of(const Json& value) { return compact_json_text(value); }

std::string error_answer(const std::string& message) {
    Json answer = Json::object();
    answer["error"] = message;
    return text_of(answer);
}

}  // namespace

Result<Json> read_qec_request(std::string_view args) {
    auto value = read_json_text(args);
    if (!value) return fail("the job is not JSON: " + value.error());
    return std::move(*value);
}

std::string run_qec(const std::string& op, std::string_view args, const SigningKey& key, const RequestReader& read,
                    const QecBounds& bounds) {
    auto request = read(args);
    if (!request) return error_answer(request.error());
    // Comes before the choice of operation, so bad numbers are reported even when op is unknown.
    if (auto checked = check_receipt_numbers(*request); !checked) return error_answer(checked.error());
    // A placeholder: each branch below either replaces it or returns.
    Result<Json> result = fail("");
    if (op == "code") {
        result = describe_and_certify(*request);
    } else if (op == "decode") {
        result = decode_op(*request, bounds);
    } else if (op == "threshold") {
        result = threshold_study(*request, bounds);
    } else {
        return error_answer(qec_message("no error-correction call " + op + ": code, decode or threshold"));
    }
    if (!result) return error_answer(result.error());
    Json document = std::move(*result);
    // The stamp goes in before sealing so that the receipt covers it.
    stamp_engine(document, "vop.rodavar.qec/1");
    return text_of(sealed_answer(key, std::move(*request), std::move(document)));
}

}  // namespace vop::qec
