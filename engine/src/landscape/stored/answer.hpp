// The answer checks of a stored landscape job, the last of its form check: a run's state,
// energy, seed, plan, hashes, joules and verdict; a replay's lines, one a seed; a sweep's or
// comparison's rows. Each failing check appends its one "rule N: ..." text.
#pragma once

#include <string>
#include <vector>

#include "landscape/stored/form.hpp"

namespace vop::landscape {

// `op` is the result's operation; `member` the result's "member" (null when absent) and
// `pairs` its kernel-parity pairs.
void landscape_answer_problems(const StoredJson& request, const StoredJson& result, const std::string& op,
                               const StoredJson& member, const std::vector<KernelParity>& pairs,
                               std::vector<std::string>& out);

// The request's first seed: its "seed" by seed form, 1 when it gives none; none when the
// seed has no form.
std::optional<std::uint64_t> request_first_seed(const StoredJson& request);
// The request's seed count: 20 when it gives none; none when its "seeds" is not 1 to 100,000.
std::optional<std::uint64_t> request_seed_count(const StoredJson& request);

}  // namespace vop::landscape
