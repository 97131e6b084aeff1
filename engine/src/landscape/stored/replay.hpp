// The landscape record of `verify`: which operation and member answered, the parities the
// member claims, the problems found, and for a sound run or replay whether it recomputes
// here (energies from the program read again, the plan with the member's kernel, each line's
// replay digest, and each line's verdict against the program's lowest energy where it can be
// counted), a replay naming what it does not recompute ("not_recomputed": each line's report
// hash and accumulates). The program is read and hashed once, whatever the number of lines.
#pragma once

#include <string>
#include <vector>

#include "landscape/program/run_mode.hpp"
#include "landscape/stored/form.hpp"

namespace vop::landscape {

// The result states the plan's mode, temperature, restarts and sweeps (numbers as doubles).
bool answer_matches_plan(const StoredJson& result, const RunMode& plan);

// {"op", "member", "parities", "problems", "recomputed"}.
StoredJson replay_landscape_job(const StoredJson& request, const StoredJson& result,
                                const std::vector<std::string>& problems);

// The form check and the replay record in one: the problems are `leading` (the receipt's own)
// then the form check's, and a replay's lines are recomputed in the walk that checks their form.
// The same problems and record as `verify_landscape_result` then `replay_landscape_job`.
struct LandscapeJobCheck {
    std::vector<std::string> problems;
    StoredJson record;
};
LandscapeJobCheck check_landscape_job(const StoredJson& request, const StoredJson& result,
                                      std::vector<std::string> leading);

}  // namespace vop::landscape
