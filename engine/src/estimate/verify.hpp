// Checking a sealed estimate again, anywhere, with no key of one's own: the document's seal, the
// re-run of its request, every resource receipt against the document's key, its chain to the
// chosen estimate's receipt and a recomputation from the re-run's jobs, and the re-run's document
// against the given one once the sealing additions are taken out.
#pragma once

#include <string_view>

#include "estimate/run.hpp"

namespace vop::estimate {

// {"valid", "signed", "receipts", "reproduced", "rerun_error", "key", "signer", "estimates"}, or
// a message when the text is not JSON, not a job with a receipt, or not an estimate.
Result<Json> verify_estimate(std::string_view body);

}  // namespace vop::estimate
