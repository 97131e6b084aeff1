// The history command's one entry point: ten operations selected by exact name, each reading
// its members in a fixed order (so a message names the first missing one) and answering one
// JSON value or one message. The history is read from the arguments, never kept; the key only
// seals new versions.
#pragma once

#include <string_view>

#include "core/result.hpp"
#include "receipt/receipt.hpp"
#include "versions/records.hpp"

namespace vop::versions {

Result<Json> run_history_op(std::string_view name, const Json& args, const SigningKey& key);

}  // namespace vop::versions
