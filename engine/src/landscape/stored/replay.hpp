// The landscape record of `verify`: which operation and member answered, the parities the
// member claims, the problems found, and for a sound run or replay whether it recomputes
// here (energies from the program read again, the plan, each line's replay digest). The
// program is read and hashed once, whatever the number of lines.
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

}  // namespace vop::landscape
