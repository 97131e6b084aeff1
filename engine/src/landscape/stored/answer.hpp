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
#include "landscape/truth.hpp"

namespace vop::landscape {

// The recomputation of a replay's lines, filled while their form is checked: each line that
// holds its form has its energy taken again from the program, its verdict weighed against the
// program's lowest energy and, under a plan, its digest. A line's report hash and accumulates
// need the member's run itself, so they are not recomputed. Its figures count only when the
// whole document holds its form.
struct ReplayLineRecompute {
    ReplayLineRecompute(const LandscapeProblem& problem, const ReplayHasher& hasher, const RunMode* plan,
                        const ExhaustiveTruth* truth)
        : problem(problem), hasher(hasher), plan(plan), truth(truth), plan_holds(plan != nullptr) {}
    const LandscapeProblem& problem;
    const ReplayHasher& hasher;
    const RunMode* plan;          // none when the program gives none
    const ExhaustiveTruth* truth; // none when the program has too many arrangements to count
    bool readable = true;         // every line's energy reads as a 64-bit integer
    bool energy = true;           // every line's energy is its state's
    bool plan_holds;              // every line's digest is the one its seed, the plan and the line give
    bool verdict = true;          // every line's verdict is one its energy and the truth allow
};

// One line's state, energy, verdict and digest recomputed: an energy that does not read as 64
// bits leaves nothing recomputed (`readable` false); a seed that does not read leaves the plan
// as it is.
void recompute_replay_line(ReplayLineRecompute& r, Blake3& scratch, std::optional<std::uint64_t> seed, const State& cells,
                           std::string_view energy_text, std::string_view verdict_text, std::string_view digest_text);

// Whether a run that ended at `energy` may have the verdict: with the truth, "solved" or
// "failed" at the lowest energy, "missed" or "failed" above it; without it, anything but "missed".
bool verdict_allowed(std::string_view verdict, const ExhaustiveTruth* truth, std::int64_t energy);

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
