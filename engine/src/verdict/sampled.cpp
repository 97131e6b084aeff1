/*
 * Decides a sampled intent by planning a fresh run, executing it and putting its counts through a
 * goodness-of-fit test. Two kinds of exit matter: a message ends the verdict when the intent's
 * outcomes, the run or the test itself fails, while a run that cannot be planned, needs too much
 * memory or lists its counts incompletely returns a record marked unchecked. The record is filled
 * as the steps go, so those early returns already carry what is known. After the test, the
 * rejection, the required strength and the test's note choose the outcome and its wording.
 */
#include "verdict/sampled.hpp"

#include <string>

#include "core/double_text.hpp"
#include "dispatch/dispatch.hpp"
#include "equiv/ladder/outcome.hpp"
#include "planner/planner.hpp"
#include "planner/target_routes.hpp"
#include "qasm/unroll/coded_message.hpp"
#include "registry/registry.hpp"
#include "verdict/fit.hpp"
#include "job/intent.hpp"
#include "job/intent_rerun.hpp"

namespace vop::verdict {

Result<Json> run_planned_request(const Json& request, const run::Plan& plan) {
    return registry::run_job_request(request, plan, nullptr, &planner::dispatch_roads());
}

Result<Json> check_sampled_intent(const Json& intent, const Json& base, std::uint32_t bit_count,
                                  std::uint64_t budget) {
    // Comes before any planning, so an intent whose outcomes do not suit the bit count costs no
    // run.
    if (auto outcomes = check_intent_outcomes({intent}, bit_count); !outcomes) return std::move(outcomes).take_error();
    // Only the string "proof" sets this; a missing key, another type or another word leaves a
    // passing test free to answer holds.
    const bool requires_proof = intent.contains("require") && intent["require"].is_string() &&
                                intent["require"].get<std::string>() == "proof";
    const std::string test = intent.value("test", std::string());
    const double alpha = intent.contains("alpha") && intent["alpha"].is_number() ? intent["alpha"].get<double>() : 0.0;
    const std::string qasm = base.is_object() && base.contains("qasm") && base["qasm"].is_string()
                                 ? base["qasm"].get<std::string>()
                                 : std::string();
    const Json rerun = rerun_request(intent, base, qasm);
    const std::uint64_t shots = rerun["shots"].is_number_unsigned() ? rerun["shots"].get<std::uint64_t>() : 0;
    // Read without the type test that shots gets, so rerun_request has to supply a numeric seed.
    const std::uint64_t seed = rerun["seed"].get<std::uint64_t>();

    Json record = Json::object();
    record["kind"] = "sampled";
    record["how"] = test;
    record["seed"] = seed;
    record["shots"] = shots;
    record["alpha"] = alpha;

    // Planned from the rerun request rather than the original one, so the method and memory
    // figures belong to the run that is sampled.
    auto plan = planner::plan_request(registry::builtin_registry(), rerun, budget);
    if (!plan) {
        mark_unchecked(record, "the run the test samples does not run in this job: " + plan.error());
        return record;
    }
    record["method"] = plan->method;
    // A plan that needs exactly the budget is still admitted.
    if (plan->memory_bytes > budget) {
        mark_unchecked(record, "the run the test samples needs about " + mebibytes_text(plan->memory_bytes) +
                                   ", more than this job was admitted with (" + mebibytes_text(budget) + ")");
        return record;
    }
    auto result = run_planned_request(rerun, *plan);
    if (!result) return result;
    // The run has already taken place here, but a shortened counts list would make the observed
    // frequencies wrong for the test.
    if (auto omitted = result->find("omitted_shots");
        omitted != result->end() && omitted->is_number_unsigned() && omitted->get<std::uint64_t>() > 0) {
        mark_unchecked(record, "the run has more distinct outcomes than its counts list, so the test cannot see them all");
        return record;
    }
    // A result without counts is passed on as null rather than indexed for a missing key.
    const CountsMap counts = read_counts(result->contains("counts") ? (*result)["counts"] : Json(nullptr));
    const ExpectedMap expected = read_distribution(intent["sampled"]);
    auto fit = goodness_of_fit(test, counts, expected, alpha);
    if (!fit) return fail(qasm::with_code("J020", fit.error()));

    const std::string samples = std::to_string(shots) + " samples (seed " + std::to_string(seed) + ", on " +
                                plan->method + ")";
    const bool rejected = fit->contains("rejected") && (*fit)["rejected"] == Json(true);
    const double p = fit->contains("p_value") && (*fit)["p_value"].is_number() ? (*fit)["p_value"].get<double>() : 0.0;
    const std::string note =
        fit->contains("note") && (*fit)["note"].is_string() ? (*fit)["note"].get<std::string>() : std::string();
    const bool impossible = fit->contains("impossible_outcomes") && (*fit)["impossible_outcomes"].is_number_integer() &&
                            (*fit)["impossible_outcomes"].get<std::int64_t>() > 0;
    const std::string alpha_text = double_plain_text(alpha);
    std::string outcome;
    std::string strength = "evidence";
    std::string why;
    // When impossible outcomes were seen, the note alone explains the rejection; the p < α wording
    // is kept for rejections without them.
    if (rejected && impossible) {
        outcome = "fails";
        why = samples + " are not consistent with the intent's distribution: " + note;
    } else if (rejected) {
        outcome = "fails";
        // Written with an exponent because a rejecting p can be tiny: 0.00002 would read as 0.0000
        // in the four decimals used for passing runs.
        why = samples + " are not consistent with the intent's distribution: p = " + double_exponent_text(p, 3) +
              " < α = " + alpha_text + "; " + note;
    } else if (requires_proof) {
        // Reached only when the test did not reject. A rejection still answers fails even when a
        // proof is required, because it is tested first.
        outcome = "unchecked";
        strength = "none";
        why = samples + " are consistent with the intent's distribution (p = " + equiv::fixed_text(p, 4) +
              " ≥ α = " + alpha_text + "), but a statistical test is evidence and the intent requires a proof";
    } else {
        outcome = "holds";
        why = samples + " are consistent with the intent's distribution: p = " + equiv::fixed_text(p, 4) + " ≥ α = " +
              alpha_text + ", by " + note;
    }
    record["outcome"] = outcome;
    record["strength"] = strength;
    record["why"] = std::move(why);
    // Moved out last; p, the note and the flags were copied from it above.
    record["fit"] = std::move(*fit);
    record["outcomes"] = counts.size();
    // Keeps the record small: 64 distinct outcomes are listed in full, while with 65 the counts
    // key is absent and only the number of outcomes remains.
    if (counts.size() <= 64) {
        Json shown = Json::object();
        for (const auto& [text, count] : counts) shown[text] = count;
        record["counts"] = std::move(shown);
    }
    // These are the intent's own name and note; the test's note is already part of why.
    for (const char* key : {"name", "note"}) {
        if (auto found = intent.find(key); found != intent.end()) record[key] = *found;
    }
    return record;
}

}  // namespace vop::verdict
