// The body of the `qec` command: the operation's request read from its JSON text, its numbers
// checked before anything else, the operation ("code", "decode" or "threshold") run, and its
// result stamped "vop.rodavar.qec/1", its inexact numbers rounded and sealed with the user's
// receipt over request and result. The answer is compact JSON text: {"request", "result"}, or
// {"error": message}. Nothing is kept between calls.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "qec/operations/bounds.hpp"
#include "receipt/receipt.hpp"

namespace vop::qec {

using Json = nlohmann::ordered_json;
using RequestReader = std::function<Result<Json>(std::string_view)>;

// The request as JSON, or "the job is not JSON: " and the reader's fault.
Result<Json> read_qec_request(std::string_view args);

// `read` turns the text into the request (the desktop's also resolves a named target). Decodes
// and threshold studies keep to `bounds`: its job bytes, and its stop, which makes the call
// answer {"error": "cancelled"}.
std::string run_qec(const std::string& op, std::string_view args, const SigningKey& key,
                    const RequestReader& read = read_qec_request, const QecBounds& bounds = {});

}  // namespace vop::qec
