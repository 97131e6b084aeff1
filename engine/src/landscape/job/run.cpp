/*
 * Carries a checked job through one member and builds its result document. run_on_member empties
 * the member's audit log, takes the path of the job's operation, then moves the records the runs
 * left in that log into the document. A replay expands the job's seeds, sends them in slices
 * through run_all_seeds and run_seed_batch, and condenses each seed's report into one line. A
 * failure at any of these steps ends the job, and a replay looks for cancellation between slices
 * and between lines.
 */
#include "landscape/job/run.hpp"

#include <algorithm>

#include "json/json_write.hpp"
#include "landscape/host/sample_run.hpp"
#include "landscape/host/settle_run.hpp"
#include "landscape/job/sweeps.hpp"
#include "landscape/member/listing.hpp"
#include "landscape/report/run_report.hpp"
#include "receipt/digest.hpp"
#include "receipt/receipt.hpp"

namespace vop::landscape {

using Json = nlohmann::ordered_json;

namespace run_detail {

const char* kernel_of(const RunMode& mode) {
    return std::holds_alternative<SettleMode>(mode) ? kSettleKernel : kSampleKernel;
}

std::string json_text_or_null(const Json& report, const char* name) {
    return report.contains(name) ? compact_json_text(report[name]) : std::string("null");
}

std::string text_or_nothing(const Json& value) { return value.is_string() ? value.get<std::string>() : std::string(); }

Result<Json> replay(MemberHandle& member, const LandscapeJob& job, const RunMode& mode) {
    const auto seeds = job_seeds(job);
    auto outcomes = run_all_seeds(job, mode, seeds, member);
    if (!outcomes) return fail(outcomes.error());
    std::string lines;
    for (std::size_t k = 0; k < seeds.size(); ++k) {
        if (stop_asked(job)) return fail(kLandscapeCancelled);
        const Json report = run_report(member, job, mode, seeds[k], (*outcomes)[k]);
        const std::string text = compact_json_text(report);
        // The hash covers the whole compact report, including fields the line does not print; only
        // its first 16 hex digits are kept.
        const std::string hash = hex_digest(blake3(text)).substr(0, 16);
        const std::string replay_digest = text_or_nothing(report.value("replay", Json()));
        // An absent energy or accumulates count prints as null, while a state, verdict or replay
        // digest that is not a string leaves its place empty between the spaces.
        lines += std::to_string(seeds[k]) + " " + hash + " " + text_or_nothing(report.value("state", Json())) + " " +
                 json_text_or_null(report, "energy") + " " + text_or_nothing(report.value("verdict", Json())) + " " +
                 (report.contains("work") ? json_text_or_null(report["work"], "accumulates") : std::string("null")) +
                 " " + replay_digest.substr(0, 16) + "\n";
    }
    Json document = document_head(member, kernel_entry_json(member, kernel_of(mode)));
    document["seeds"] = job.seeds;
    document["lines"] = lines;
    return document;
}

}  // namespace run_detail

std::vector<std::uint64_t> job_seeds(const LandscapeJob& job) {
    std::vector<std::uint64_t> seeds(job.seeds);
    for (std::uint32_t k = 0; k < job.seeds; ++k) seeds[k] = job.seed + k;
    return seeds;
}

std::uint64_t seed_batch_size(std::uint64_t cells, const RunMode& mode) {
    constexpr std::uint64_t limit = std::uint64_t{1} << 20;
    // Cells times restarts times seeds stays within 2^20 until the floor of one seed is reached.
    // With 1,000 cells the base is 1,048, and 10 restarts bring it to 104; with 100 cells the cap
    // of 4,096 applies first.
    const std::uint64_t base = cells >= limit + 1 ? 1 : std::min<std::uint64_t>(4096, limit / std::max<std::uint64_t>(cells, 1));
    std::uint64_t b = base;
    if (const auto* q = std::get_if<QuenchMode>(&mode)) b = base / std::max<std::uint64_t>(q->restarts, 1);
    if (const auto* s = std::get_if<SampleMode>(&mode)) b = base / std::max<std::uint64_t>(s->restarts, 1);
    // A batch of zero would keep the loop in run_all_seeds from advancing.
    return std::max<std::uint64_t>(b, 1);
}

Json document_head(MemberHandle& member, Json entry) {
    Json document = Json::object();
    document["protocol"] = "vop.rodavar.landscape/1";
    document["label"] = describe_capacity(member);
    document["member"] = std::move(entry);
    return document;
}

Result<std::vector<RunOutcome>> run_seed_batch(const LandscapeJob& job, const RunMode& mode,
                                               const std::vector<std::uint64_t>& seeds, MemberHandle& member) {
    if (seeds.empty()) return std::vector<RunOutcome>{};
    // A settle does not depend on the seed, so it runs once a batch with the first seed and its
    // outcome is copied for the others. The meter describes that single run and is dropped when
    // the outcome stands for several seeds.
    if (std::holds_alternative<SettleMode>(mode)) {
        auto outcome = run_settle_on_member(job, mode, seeds.front(), member);
        if (!outcome) return fail(outcome.error());
        RunOutcome one = std::move(outcome).value();
        if (seeds.size() >= 2) one.meter.reset();
        return std::vector<RunOutcome>(seeds.size(), one);
    }
    const auto schedule = temperature_schedule(mode);
    // Settle has returned above, so a mode that is not a quench must be a sample here; std::get
    // would throw on another.
    const std::uint32_t restarts =
        std::holds_alternative<QuenchMode>(mode) ? std::get<QuenchMode>(mode).restarts : std::get<SampleMode>(mode).restarts;
    return run_sample_on_member(job, schedule, restarts, seeds, member, seeds.size() == 1);
}

Result<std::vector<RunOutcome>> run_all_seeds(const LandscapeJob& job, const RunMode& mode,
                                              const std::vector<std::uint64_t>& seeds, MemberHandle& member) {
    const std::uint64_t batch = seed_batch_size(job.problem.variables, mode);
    std::vector<RunOutcome> outcomes;
    outcomes.reserve(seeds.size());
    for (std::size_t at = 0; at < seeds.size(); at += batch) {
        if (stop_asked(job)) return fail(kLandscapeCancelled);
        // The last slice may be short: 10,000 seeds at 4,096 a batch go as 4,096, 4,096 and 1,808.
        const std::vector<std::uint64_t> slice(seeds.begin() + static_cast<std::ptrdiff_t>(at),
                                               seeds.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(at + batch, seeds.size())));
        auto part = run_seed_batch(job, mode, slice, member);
        if (!part) return fail(part.error());
        for (auto& o : part.value()) outcomes.push_back(std::move(o));
    }
    return outcomes;
}

Result<Json> run_on_member(MemberHandle& member, const LandscapeJob& job) {
    // Records left by an earlier job on this member must not appear in this document.
    member.audit_log.borrow()->clear();
    Result<Json> document = fail("");
    if (job.operation == "sweep" || job.operation == "compare") {
        document = run_sweep_or_compare(member, job);
    } else {
        auto mode = job_run_mode(job.program, job.temperature);
        if (!mode) return fail(mode.error());
        if (job.operation == "run") {
            // This call takes the sampling modes too, so a single run needs no choice of host
            // here.
            auto outcome = run_settle_on_member(job, *mode, job.seed, member);
            if (!outcome) return fail(outcome.error());
            document = run_report(member, job, *mode, job.seed, *outcome);
        } else {
            document = run_detail::replay(member, job, *mode);
        }
    }
    if (!document) return document;
    std::vector<Json> log;
    {
        // The swap empties the member's log, and the block ends the borrow before the document is
        // built.
        auto cell = member.audit_log.borrow();
        log.swap(*cell);
    }
    // The audit field is left out when the runs recorded nothing, so a reader must not count on
    // finding it.
    if (!log.empty()) {
        Json checked = Json::array();
        for (auto& entry : log) checked.push_back(std::move(entry));
        document.value()["audit"] = Json{{"checked", std::move(checked)}};
    }
    return document;
}

}  // namespace vop::landscape
