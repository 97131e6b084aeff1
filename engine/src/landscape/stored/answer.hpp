// The answer checks of a stored landscape job, the last of its form check: a run's state,
// energy, seed, plan, hashes, joules and verdict; a replay's lines, one a seed; a sweep's or
// comparison's rows. Each failing check appends its one "rule N: ..." text. A replay's lines
// can be recomputed as they are read, so that a sound document's lines are walked once.
#pragma once

#include <string>
#include <vector>

#include "landscape/problem.hpp"
#include "landscape/replay_digest.hpp"
#include "landscape/stored/form.hpp"

namespace vop::landscape {

// The recomputation of a replay's lines, filled while their form is checked: each line that
// holds its form has its energy taken again from the program and, under a plan, its digest.
// Its figures count only when the whole document holds its form.
struct ReplayLineRecompute {
    ReplayLineRecompute(const LandscapeProblem& problem, const ReplayHasher& hasher, const RunMode* plan)
        : problem(problem), hasher(hasher), plan(plan), plan_holds(plan != nullptr) {}
    const LandscapeProblem& problem;
    const ReplayHasher& hasher;
    const RunMode* plan;      // none when the program gives none
    bool readable = true;     // every line's energy reads as a 64-bit integer
    bool energy = true;       // every line's energy is its state's
    bool plan_holds;          // every line's digest is the one its seed, the plan and the line give
};

// `op` is the result's operation; `member` the result's "member" (null when absent) and
// `pairs` its kernel-parity pairs. `lines`, when given, recomputes a replay's lines in the
// same walk (only while no problem has been found).
void landscape_answer_problems(const StoredJson& request, const StoredJson& result, const std::string& op,
                               const StoredJson& member, const std::vector<KernelParity>& pairs,
                               std::vector<std::string>& out, ReplayLineRecompute* lines = nullptr);

// The request's first seed: its "seed" by seed form, 1 when it gives none; none when the
// seed has no form.
std::optional<std::uint64_t> request_first_seed(const StoredJson& request);
// The request's seed count: 20 when it gives none; none when its "seeds" is not 1 to 100,000.
std::optional<std::uint64_t> request_seed_count(const StoredJson& request);

}  // namespace vop::landscape
