/*
 * Runs one seed of a job in any mode and answers with one outcome or a refusal. Quench and sample
 * modes go to run_sample_on_member as a single seed. A settle is declined if past capacity, run
 * from the all-zero state, checked for consistency and, for an audited kernel, compared with the
 * reference from the same start, over the whole run or only its first sweeps. A failed check or
 * audit demotes an audited kernel; without an audit, a failed check is only a refusal.
 */
#include "landscape/host/settle_run.hpp"

#include <algorithm>

#include "landscape/host/audit.hpp"
#include "landscape/host/capacity_check.hpp"
#include "landscape/host/chain_check.hpp"
#include "landscape/host/sample_run.hpp"

namespace vop::landscape {

namespace settle_run_detail {

// Nothing, or what is wrong with a settle answer of at most `budget` sweeps.
std::optional<std::string> check_settle_answer(const KernelAnswer& a, const LandscapeProblem& problem,
                                               std::uint32_t budget) {
    const std::uint64_t n = problem.variables;
    if (a.state.size() != n)
        return "the member returned " + std::to_string(a.state.size()) + " cells for " + std::to_string(n) +
               " variables";
    for (std::int8_t cell : a.state)
        if (cell < -1 || cell > 1) return std::string("the member returned a cell that is not −1, 0 or +1");
    if (a.sweeps < 1 || a.sweeps > budget)
        return "the member reported " + std::to_string(a.sweeps) + " sweeps, and a settle runs between 1 and " +
               std::to_string(budget);
    // For example, 5 sweeps over 40 entries must report 200 accumulates, and a settle draws
    // nothing.
    const std::uint64_t work = saturating_product(a.sweeps, problem.entries());
    if (a.accumulates != work || a.draws != 0)
        return "the member reported " + std::to_string(a.accumulates) + " accumulates and " + std::to_string(a.draws) +
               " draws, and " + std::to_string(a.sweeps) + " deterministic sweeps are " + std::to_string(work) +
               " and none";
    if (a.ending == 0) {
        if (!rests(problem, a.state)) return std::string("the member reported a fixed point that does not rest");
    } else if (a.ending == 1) {
        // One more sweep must change the state and a second must bring it back.
        bool cycle = a.sweeps >= 2;
        if (cycle) {
            const State once = settle_sweep(problem, a.state);
            cycle = once != a.state && settle_sweep(problem, once) == a.state;
        }
        if (!cycle) return std::string("the member reported a two-cycle that is not one");
    } else if (a.sweeps != budget) {
        // Any ending other than 0 or 1 is read as running out of sweeps, so the whole budget must
        // have been used.
        return "the member reported running out of sweeps after " + std::to_string(a.sweeps) + " of " +
               std::to_string(budget);
    }
    return std::nullopt;
}

}  // namespace settle_run_detail

// The most sweeps the reference runs at first, sharing 2^24 units among sweeps of n + entries
// each: 1000 cells and 7000 entries give 2097. It is at least 1, however large the problem.
std::uint64_t settle_audit_budget(std::uint64_t n, std::uint64_t entries) {
    constexpr std::uint64_t limit = std::uint64_t{1} << 24;
    const std::uint64_t w = n + entries;
    return w > limit ? 1 : limit / std::max<std::uint64_t>(w, 1);
}

Result<RunOutcome> run_settle_on_member(const LandscapeJob& job, const RunMode& mode, std::uint64_t seed,
                                        MemberHandle& handle) {
    if (!std::holds_alternative<SettleMode>(mode)) {
        const auto schedule = temperature_schedule(mode);
        const std::uint32_t restarts =
            std::holds_alternative<QuenchMode>(mode) ? std::get<QuenchMode>(mode).restarts : std::get<SampleMode>(mode).restarts;
        auto outcomes = run_sample_on_member(job, schedule, restarts, {seed}, handle, true);
        if (!outcomes) return fail(outcomes.error());
        // One seed went in, so the vector holds exactly one outcome.
        return std::move(outcomes->front());
    }
    const auto& problem = job.problem;
    const std::uint32_t budget = std::get<SettleMode>(mode).sweeps;
    const std::string key = handle.member->key();
    // Tested here because check_capacity below gets an empty schedule, whose 0 sweeps pass any
    // limit.
    if (handle.capacity.sweeps && *handle.capacity.sweeps < budget)
        return fail("The host declined this job for " + key + ": past its declared capacity: a settle of up to " +
                    std::to_string(budget) + " sweeps, and it holds " + std::to_string(*handle.capacity.sweeps) + ".");
    if (auto refused = check_capacity(handle.capacity, problem, {}))
        return fail("The host declined this job for " + key + ": " + *refused + ".");
    const State start(problem.variables, 0);
    auto answered = handle.member->settle(problem, start, budget);
    if (!answered) return fail(member_refusal(handle, answered.error()));
    const KernelAnswer& answer = answered.value();
    const bool audited = handle.audited(handle.settle_grade);
    if (auto wrong = settle_run_detail::check_settle_answer(answer, problem, budget)) {
        if (audited)
            return fail(demote_member(handle, kSettleKernel, "gave an answer the host's checks refuse (" + *wrong + ")"));
        return fail(member_refusal(handle, *wrong));
    }
    if (audited) {
        const std::uint64_t a_sweeps = std::min<std::uint64_t>(budget, settle_audit_budget(problem.variables, problem.entries()));
        KernelAnswer reference = settle_reference(problem, start, static_cast<std::uint32_t>(a_sweeps));
        std::string scope = "whole";
        bool partial = false;
        // A reference that ended within a_sweeps is already complete and is compared in full. If
        // it ran out first, the draw, made after the member has answered, has one chance in eight
        // of paying for a re-run over the full budget.
        if (a_sweeps < budget && reference.ending == 2) {
            if ((audit_draw(job, seed, AuditKind::settle) & 7) != 0) {
                scope = "its first " + std::to_string(a_sweeps) + " sweeps";
                partial = true;
            } else {
                reference = settle_reference(problem, start, budget);
                scope = "whole, drawn";
            }
        }
        nlohmann::ordered_json record = nlohmann::ordered_json::object();
        record["seed"] = std::to_string(seed);
        record["settle"] = scope;
        // Written before the verdict, so a failed comparison is logged too.
        append_audit(handle, std::move(record));
        // A partial reference was still unfinished after a_sweeps, so the answer must have run
        // longer: with 2097 reference sweeps, a reported 1500 fails and 2500 passes. Otherwise the
        // whole answer must equal the reference's.
        const bool agrees = partial ? answer.sweeps > a_sweeps : answer == reference;
        if (!agrees)
            return fail(demote_member(handle, kSettleKernel,
                                      "settled a workload of " + std::to_string(problem.variables) +
                                          " cells to another state than the reference's"));
    }
    RunOutcome outcome;
    outcome.state = answer.state;
    outcome.energy = problem.energy(answer.state);
    outcome.meter = handle.member->meter_reading();
    outcome.accumulates = answer.accumulates;
    outcome.draws = answer.draws;
    outcome.sweeps = answer.sweeps;
    outcome.ending = answer.ending;
    return outcome;
}

}  // namespace vop::landscape
