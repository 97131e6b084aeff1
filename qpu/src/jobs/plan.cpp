/*
 * Prepares a job for a named provider and, when the request carries a contract, lets the planner
 * decide whether that provider is the route to use. A choice of another route ends in an error.
 * Otherwise a preview of the result document is built around the planner's record and put through
 * the planner's own document check. The job is returned with the record attached when that check
 * leaves no problem standing.
 */
#include "jobs/plan.hpp"

#include "jobs/route.hpp"
#include "planner/choice.hpp"
#include "planner/kept.hpp"
#include "planner/reasoning.hpp"
#include "registry/registry.hpp"

namespace vop::qpu {

namespace {

// A "contract" that is null counts as none, and so does a request that is not an object.
bool has_contract(const Json& request) {
    if (!request.is_object()) return false;
    auto it = request.find("contract");
    return it != request.end() && !it->is_null();
}

}  // namespace

Json provider_job_preview(const PreparedJob& job, const std::string& provider, const Json& record) {
    Json preview = Json::object();
    preview["method"] = "provider";
    preview["provider"] = Json{{"name", provider}};
    preview["shots"] = job.request.shots;
    preview["counts_source"] = "shots";
    preview["execution"] = Json::object();
    preview["planner"] = record;
    preview["shadow"] = Json{{"ran", false}, {"code", "failed"}, {"why", "not yet run"}};
    // The planner's record names its routes this way; the first entry with this name supplies
    // device, provenance and price.
    const std::string route_name = "provider:" + provider;
    const Json* route = nullptr;
    if (record.is_object() && record.contains("routes") && record["routes"].is_array())
        for (const auto& r : record["routes"])
            if (r.is_object() && r.value("route", std::string()) == route_name) {
                // Points into `record`, which outlives its use here.
                route = &r;
                break;
            }
    if (route) {
        for (const char* name : {"device", "provenance"})
            if (route->contains(name)) preview["provider"][name] = (*route)[name];
        Json money = nullptr;
        if (auto price = route->find("price"); price != route->end() && price->is_object())
            if (auto m = price->find("money"); m != price->end()) money = *m;
        // Stays null when the price names no money. Money of {"free": false, "amount": 3} gives a
        // cost with free false and an estimate holding both fields.
        Json free = money.is_object() && money.contains("free") ? money["free"] : Json(nullptr);
        Json estimate = Json{{"free", free}};
        if (money.is_object())
            for (const char* name : {"amount", "currency", "unit", "at_least"})
                if (money.contains(name)) estimate[name] = money[name];
        preview["cost"] = Json{{"free", free}, {"estimate", std::move(estimate)}};
    }
    if (record.is_object()) {
        auto shadow = record.find("shadow");
        const bool planned_shadow = shadow != record.end() && shadow->is_object() && shadow->contains("route") &&
                                    !(*shadow)["route"].is_null();
        // With a shadow route planned, the "failed" / "not yet run" placeholder stands; without
        // one, its code becomes the planner's own code, or null.
        if (!planned_shadow) {
            Json code = shadow != record.end() && shadow->is_object() && shadow->contains("code") ? (*shadow)["code"] : Json(nullptr);
            preview["shadow"]["code"] = std::move(code);
        }
    }
    return preview;
}

Result<PreparedJob> plan_provider_job(OpenedProvider& provider, const ProviderMember& member, const Json& request) {
    auto prepared = prepare_provider_job(provider, member, request);
    // A failed preparation and a job without a contract both leave here, so the planner is not
    // consulted for either.
    if (!prepared || !has_contract(request)) return prepared;
    PreparedJob job = std::move(prepared).value();

    planner::PlannerHost host;
    host.providers.push_back(provider_route_record(job, provider.name));
    host.job_bytes = provider.job_bytes;
    auto choice = planner::planner_choice(registry::builtin_registry(), request, host);
    if (!choice) return Error{redact_message(provider.secrets, choice.error())};
    const Json& record = choice->document;
    if (!std::holds_alternative<planner::ProviderChoice>(choice->route)) {
        std::string chosen;
        if (record.is_object() && record.contains("choice") && record["choice"].is_string()) chosen = record["choice"];
        return Error{"this job's contract is met here by " + chosen + ", not by " + provider.name +
                     ": the planner chose the cheaper route, and nothing was sent"};
    }

    Json preview = provider_job_preview(job, provider.name, record);
    // `preview` holds its own copy of the record, so what is kept here does not reach the `record`
    // stored in the job below.
    preview["planner"]["kept"] = Json::object();
    planner::planner_kept_record(request, preview, false, 0);
    std::string words;
    for (const auto& word : planner::planner_document_problems(request, preview)) {
        // These two words do not stop the job; any others are joined, as in "a, b", and refuse it.
        if (word == "planner_kept" || word == "contract_class") continue;
        words += (words.empty() ? "" : ", ") + word;
    }
    if (!words.empty()) return Error{"internal: nothing was sent: this host's verifier would refuse its reasoning (" + words + ")"};

    job.dry_run["planner"] = record;
    job.planner_record = record;
    return job;
}

}  // namespace vop::qpu
