// The commands of the intents and verdicts: `verdict`, the verdict of a stored or failed job
// (the one its result holds, or one made now against the page's intent), and `locks`, the
// edit-lock operations. Each answers compact JSON text, failures as the error object.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vop::desktop {

// The blocking body of `verdict`: a verdict document with "sealed", or the error object. A
// stored verdict is "sealed" only when the job's receipt verifies; when it does not, the
// member "sealed_why" says why. A verdict made now (no stored one, or an intent given) is never
// sealed, and "sealed_why" says it is made now.
std::string verify_sealed_job(std::string_view job_text, std::string_view intent_text, std::uint64_t budget);

}  // namespace vop::desktop
