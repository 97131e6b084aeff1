// Whether a job really ran a version of this history: its request's "history" names a version
// by digest, equals the attestation the history gives for it and the request's inputs, the
// job's "qasm" is that version's program with those inputs bound, and the history checks with
// every seal made by `signer` (the did:key of the user's own key: a history re-sealed by a
// stranger is not theirs, whoever sealed its first version).
// The answer is {"ok", "version", "problems"}; only a request that names no version fails.
#pragma once

#include <vector>

#include "core/result.hpp"
#include "versions/records.hpp"

namespace vop::versions {

Result<Json> check_job_history(const std::vector<Version>& history, const Json& job, const std::string& signer);

// Equal as JSON values, object members in any order, numbers only of the same kind.
bool same_json(const Json& a, const Json& b);

}  // namespace vop::versions
