/*
 * Hands the job runner two callbacks, one that tests a request's intents against a bit count and
 * one that judges a result.
 */
#include "verdict/job_services.hpp"

#include "catalog/catalog.hpp"
#include "job/intent.hpp"
#include "verdict/job_check.hpp"

namespace vop::verdict {

void install_job_services() {
    run::install_job_services([](run::JobServices& services) {
        services.check_intents = [](const Json& intent, std::uint32_t bits) -> Status {
            auto intents = read_intents(intent);
            if (!intents) return std::move(intents).take_error();
            return check_intent_outcomes(*intents, bits);
        };
        services.judge_result = [](const Json& request, const Json& result, std::uint64_t budget) -> Result<Json> {
            // Null is a success that carries no verdict, which keeps a job that asked for none
            // apart from a failed check.
            if (!wants_verdict(request)) return Json(nullptr);
            return check_intent_for(request, result, budget);
        };
    });
}

}  // namespace vop::verdict
