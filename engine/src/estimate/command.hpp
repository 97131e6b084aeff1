// The estimate command's work once the request is read: the request's numbers checked so the
// receipt can bind them, the estimate run, a resource receipt for the chosen estimate and for
// every other frontier entry (chained to the chosen one's), the engine stamp, inexact numbers
// rounded, and the document sealed with the user's key.
#pragma once

#include "estimate/run.hpp"
#include "receipt/receipt.hpp"

namespace vop::estimate {

// {"request": the request, "result": the sealed estimate document}, or the first message.
Result<Json> seal_estimate(const Json& request, const SigningKey& key);

}  // namespace vop::estimate
