/*
 * Runs a number of chains for each seed on a member and reduces them to one outcome per seed.
 * Chains are numbered in one line, chain j being restart j % r of seed j / r, and cut into calls
 * regardless of seed borders. For each call the host draws the starts, takes the answers and the
 * meter reading, re-runs some chains if the kernel is audited, checks every answer, and folds
 * energies, work counts and readings into the seeds' tallies. The first failure ends the whole run
 * with a refusal and no outcomes.
 */
#include "landscape/host/sample_run.hpp"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>

#include "landscape/host/audit.hpp"
#include "landscape/host/capacity_check.hpp"
#include "landscape/host/chain_check.hpp"
#include "landscape/texts.hpp"

namespace vop::landscape {

namespace sample_run_detail {

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;

// Every step can be undone on 64 bits, so different inputs never give the same output.
std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint64_t add_saturating(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::uint64_t whole_or_zero(const nlohmann::ordered_json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    if (v.is_number_integer()) return v.get<std::int64_t>() < 0 ? 0 : v.get<std::uint64_t>();
    // The range is tested before the cast, which is undefined for a double outside uint64; NaN
    // fails the first comparison. So 3.0 gives 3, while 2.5 and -1.0 give 0.
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (d >= 0 && d < 18446744073709551616.0 && d == static_cast<double>(static_cast<std::uint64_t>(d)))
            return static_cast<std::uint64_t>(d);
    }
    return 0;
}

std::atomic<unsigned> audit_threads_in_use{0};

// Takes as many threads as the process budget still allows, perhaps none; the caller must give
// back exactly the number returned. A failed exchange reloads in_use, so each retry works from the
// current count.
unsigned reserve_audit_threads(unsigned wanted) {
    const unsigned budget = audit_thread_budget();
    unsigned in_use = audit_threads_in_use.load();
    for (;;) {
        const unsigned free = in_use >= budget ? 0 : budget - in_use;
        const unsigned take = std::min(free, wanted);
        if (take == 0) return 0;
        if (audit_threads_in_use.compare_exchange_weak(in_use, in_use + take)) return take;
    }
}

// What one seed has gathered over the calls so far; best_energy means nothing until best is set.
struct SeedTally {
    std::optional<State> best;
    std::int64_t best_energy = 0;
    std::uint64_t accumulates = 0;
    std::uint64_t draws = 0;
    // Tells a seed that no call has reached from one whose merged reading is none, which must stay
    // none.
    bool meter_read = false;
    std::optional<MeterReading> meter;
    std::vector<std::uint64_t> audited;
};

// The lowest differing pick among the picks, re-run over audit threads.
std::optional<std::size_t> rerun_picks(const LandscapeProblem& problem, const std::vector<ChainStart>& chains,
                                       const std::vector<double>& schedule, const std::vector<KernelAnswer>& answers,
                                       const std::vector<std::size_t>& picks) {
    // One thread fewer than there are picks is enough, as the calling thread works through a chunk
    // itself.
    const unsigned wanted = picks.empty() ? 0 : static_cast<unsigned>(std::min<std::size_t>(picks.size() - 1, 64));
    const unsigned threads = reserve_audit_threads(wanted);
    // Rounded up, so there are at most threads + 1 chunks: 10 picks on 3 threads give chunks of 3,
    // 3, 3 and 1.
    const std::size_t chunk = std::max<std::size_t>(1, (picks.size() + threads) / (threads + 1));
    std::vector<std::vector<std::size_t>> chunks;
    for (std::size_t at = 0; at < picks.size(); at += chunk)
        chunks.emplace_back(picks.begin() + static_cast<std::ptrdiff_t>(at),
                            picks.begin() + static_cast<std::ptrdiff_t>(std::min(at + chunk, picks.size())));
    std::vector<std::optional<std::size_t>> found(chunks.size());
    std::vector<std::thread> workers;
    std::vector<bool> started(chunks.size(), false);
    for (std::size_t c = 1; c < chunks.size(); ++c) {
        try {
            // Each worker writes only its own element of found, and neither chunks nor found
            // changes size while workers run, so no lock is needed.
            workers.emplace_back([&, c] {
                pthread_setname_np(pthread_self(), "vop-audit");
                found[c] = first_differing_chain(problem, chains, schedule, answers, chunks[c]);
            });
            started[c] = true;
        } catch (const std::system_error&) {
            // An empty thread keeps workers[c - 1] paired with chunk c; the calling thread runs
            // that chunk itself below.
            workers.emplace_back();
        }
    }
    if (!chunks.empty()) found[0] = first_differing_chain(problem, chains, schedule, answers, chunks[0]);
    for (std::size_t c = 1; c < chunks.size(); ++c) {
        if (started[c]) workers[c - 1].join();
        else found[c] = first_differing_chain(problem, chains, schedule, answers, chunks[c]);
    }
    audit_threads_in_use.fetch_sub(threads);
    std::optional<std::size_t> lowest;
    for (const auto& f : found)
        if (f && (!lowest || *f < *lowest)) lowest = f;
    return lowest;
}

}  // namespace sample_run_detail

unsigned audit_thread_budget() {
    // With fewer than 4 processors, or the 0 that stands for an unknown count, the budget is 0 and
    // audits run on the calling thread alone.
    const unsigned processors = std::thread::hardware_concurrency();
    return std::min(processors / 4, 4u);
}

std::uint64_t chains_per_call(std::uint64_t n, const std::optional<std::uint64_t>& declared) {
    // A call is bounded by 2^20 cells and 4096 chains: 1000 variables give 1048 chains, 100 give
    // 4096. More than 2^20 variables still get one chain.
    constexpr std::uint64_t cells = std::uint64_t{1} << 20;
    std::uint64_t l = n > cells ? 1 : std::min<std::uint64_t>(4096, cells / std::max<std::uint64_t>(n, 1));
    // A declared limit can only lower the number, and never below 1, so the loop over calls always
    // advances.
    if (declared) l = std::max<std::uint64_t>(1, std::min(l, *declared));
    return l;
}

ChainStart chain_start(std::uint64_t seed, std::uint64_t restart, std::uint64_t n) {
    using namespace sample_run_detail;
    ChainStart start;
    // Depends on the seed and restart alone, so a chain starts the same however the calls are cut.
    // The multiplier is odd, so restarts of one seed get different chain seeds.
    start.seed = mix(seed + kGolden * (restart + 1));
    const std::uint64_t complement = ~start.seed;
    start.state.resize(n);
    // The remainder 0, 1 or 2 becomes -1, 0 or +1; it is made an int first, since 0 - 1 would wrap
    // in unsigned arithmetic.
    for (std::uint64_t i = 0; i < n; ++i)
        start.state[i] = static_cast<std::int8_t>(static_cast<int>(mix(complement + kGolden * (i + 1)) % 3) - 1);
    return start;
}

std::optional<MeterReading> merge_readings(const std::optional<MeterReading>& earlier,
                                           const std::optional<MeterReading>& later) {
    using namespace sample_run_detail;
    // A missing reading makes the sum unknown, not smaller, so the result is none; readings of
    // different scope or class cannot be added either.
    if (!earlier || !later) return std::nullopt;
    if (earlier->scope != later->scope) return std::nullopt;
    if (without_energy_uncertainty(earlier->reading_class) != without_energy_uncertainty(later->reading_class))
        return std::nullopt;
    MeterReading merged = *earlier;
    merged.joules_micro = add_saturating(earlier->joules_micro, later->joules_micro);
    merged.window_us = add_saturating(earlier->window_us, later->window_us);
    const auto& a = earlier->reading_class;
    const auto& b = later->reading_class;
    const bool a_has = a.is_object() && a.contains("energy_uncertainty");
    const bool b_has = b.is_object() && b.contains("energy_uncertainty");
    if (a_has && b_has) {
        const auto& ua = a["energy_uncertainty"];
        const auto& ub = b["energy_uncertainty"];
        const auto field = [](const nlohmann::ordered_json& u, const char* name) {
            return u.is_object() && u.contains(name) ? whole_or_zero(u[name]) : 0;
        };
        nlohmann::ordered_json u = nlohmann::ordered_json::object();
        // The larger relative figure is kept while the windows add up: 100 ppm over 5 µs and 300
        // ppm over 7 µs give 300 ppm over 12 µs.
        u["relative_ppm"] = std::max(field(ua, "relative_ppm"), field(ub, "relative_ppm"));
        u["window_us"] = add_saturating(field(ua, "window_us"), field(ub, "window_us"));
        merged.reading_class["energy_uncertainty"] = u;
    }
    return merged;
}

Result<std::vector<RunOutcome>> run_sample_on_member(const LandscapeJob& job, const std::vector<double>& schedule,
                                                     std::uint32_t restarts, const std::vector<std::uint64_t>& seeds,
                                                     MemberHandle& handle, bool single_seed) {
    using namespace sample_run_detail;
    const auto& problem = job.problem;
    const std::uint64_t n = problem.variables;
    const std::string key = handle.member->key();
    if (auto refused = check_capacity(handle.capacity, problem, schedule))
        return fail("The host declined this job for " + key + ": " + *refused + ".");
    const bool audited = handle.audited(handle.sample_grade);
    const std::uint64_t per_call = chains_per_call(n, handle.capacity.chains_per_call);
    const std::uint64_t r = restarts;
    std::vector<SeedTally> tallies(seeds.size());
    const std::uint64_t total = seeds.size() * r;

    for (std::uint64_t a = 0; a < total; a += per_call) {
        if (stop_asked(job)) return fail(kLandscapeCancelled);
        // With r = 3, two seeds and 4 chains per call, the calls are [0, 4) and [4, 6); the first
        // holds all of seed 0 and one chain of seed 1.
        const std::uint64_t b = std::min(a + per_call, total);
        std::vector<ChainStart> chains;
        chains.reserve(b - a);
        for (std::uint64_t j = a; j < b; ++j) chains.push_back(chain_start(seeds[j / r], j % r, n));
        auto answered = handle.member->sample(problem, chains, schedule);
        if (!answered) return fail(member_refusal(handle, answered.error()));
        const auto& answers = answered.value();
        if (answers.size() != chains.size())
            return fail(member_refusal(handle, "it returned " + std::to_string(answers.size()) + " chains for " +
                                                   std::to_string(chains.size())));
        const auto reading = handle.member->meter_reading();

        if (audited) {
            std::vector<std::size_t> picks;
            // Once the answers are in, draws one chain from each seed's share [lo, hi) of the
            // call, and adds the call's last chain. The two may coincide, hence the removal of
            // duplicates.
            for (std::uint64_t s = a / r; s <= (b - 1) / r; ++s) {
                const std::uint64_t lo = std::max(s * r, a);
                const std::uint64_t hi = std::min((s + 1) * r, b);
                const std::uint64_t d = audit_draw(job, seeds[s], AuditKind::sample);
                picks.push_back(static_cast<std::size_t>(lo + d % (hi - lo) - a));
            }
            picks.push_back(static_cast<std::size_t>(b - 1 - a));
            std::sort(picks.begin(), picks.end());
            picks.erase(std::unique(picks.begin(), picks.end()), picks.end());
            for (std::size_t pick : picks) {
                const std::uint64_t j = a + pick;
                tallies[j / r].audited.push_back(j % r);
                if (auto wrong = check_chain_answer(answers[pick], problem, schedule))
                    return fail(demote_member(handle, kSampleKernel, "gave a chain the host's checks refuse (" + *wrong + ")"));
            }
            if (auto differs = rerun_picks(problem, chains, schedule, answers, picks))
                return fail(demote_member(handle, kSampleKernel,
                                          "gave chain " + std::to_string(*differs + 1) + " of a call of " +
                                              std::to_string(chains.size()) + " other bits than the reference's"));
        }

        for (std::size_t c = 0; c < answers.size(); ++c) {
            const auto& answer = answers[c];
            if (auto wrong = check_chain_answer(answer, problem, schedule)) {
                if (audited)
                    return fail(demote_member(handle, kSampleKernel, "gave a chain the host's checks refuse (" + *wrong + ")"));
                return fail(member_refusal(handle, *wrong));
            }
            SeedTally& tally = tallies[(a + c) / r];
            tally.accumulates = add_saturating(tally.accumulates, answer.accumulates);
            tally.draws = add_saturating(tally.draws, answer.draws);
            // The host works out the energy itself, and the strict comparison keeps the earliest
            // chain on a tie.
            const std::int64_t energy = problem.energy(answer.state);
            if (!tally.best || energy < tally.best_energy) {
                tally.best = answer.state;
                tally.best_energy = energy;
            }
        }

        for (std::uint64_t s = a / r; s <= (b - 1) / r; ++s) {
            // A reading covers a whole call, so it counts for a seed only if the call held exactly
            // that seed's chains, or if the run has a single seed. With r = 3 and a call [0, 4),
            // neither seed owns it, and the none then sticks through later merges.
            const bool owns = single_seed || (a == s * r && b == (s + 1) * r);
            const std::optional<MeterReading> given = owns ? reading : std::nullopt;
            SeedTally& tally = tallies[s];
            if (!tally.meter_read) {
                tally.meter = given;
                tally.meter_read = true;
            } else {
                tally.meter = merge_readings(tally.meter, given);
            }
        }
    }

    // Reached only when every call has passed, as a failed audit returns earlier.
    if (audited) {
        for (std::size_t s = 0; s < seeds.size(); ++s) {
            auto chains = tallies[s].audited;
            std::sort(chains.begin(), chains.end());
            nlohmann::ordered_json record = nlohmann::ordered_json::object();
            record["seed"] = std::to_string(seeds[s]);
            record["chains"] = chains;
            append_audit(handle, std::move(record));
        }
    }
    std::vector<RunOutcome> outcomes;
    outcomes.reserve(seeds.size());
    for (auto& tally : tallies) {
        RunOutcome outcome;
        // With 0 restarts no call is made, and the all-zero state is the outcome.
        outcome.state = tally.best.value_or(State(n, 0));
        outcome.energy = problem.energy(outcome.state);
        outcome.meter = tally.meter;
        outcome.accumulates = tally.accumulates;
        outcome.draws = tally.draws;
        outcome.sweeps = r * schedule.size();
        outcome.ending = kNoEnding;
        outcomes.push_back(std::move(outcome));
    }
    return outcomes;
}

}  // namespace vop::landscape
