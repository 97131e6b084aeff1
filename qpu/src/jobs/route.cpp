/*
 * Turns a prepared provider job into the offer record the planner weighs. The job's kept estimate
 * and billing terms first become one cost object, and the offer is then filled from the job's
 * description, estimate, execution, dry run and placement. The list of what the offer leaves out
 * is worked out partly by reading that cost object back, so its member names and the offer code
 * must change together.
 */
#include "jobs/route.hpp"

namespace vop::qpu {

namespace {

// "free" is false and there is no "amount", which is what makes provider_route_record list both
// "amount" and "charged" as left out.
Json unknown_cost(std::string why) { return Json{{"free", false}, {"unknown", std::move(why)}}; }

// A value that is not an object gives null instead of throwing, so a null `compile` can be read
// below and yields null members.
Json copied_or_null(const Json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(name);
    return it == object.end() ? Json(nullptr) : *it;
}

}  // namespace

Json route_cost(const KeptEstimate& kept, const Billing& billing) {
    if (const auto* failed = std::get_if<EstimateFailure>(&kept)) return unknown_cost("the provider's estimate failed: " + failed->text);
    if (std::holds_alternative<std::monostate>(kept)) {
        // Each case returns. A new Kind needs its own, because falling out of the switch reaches
        // the std::get below while the variant holds monostate, and that throws.
        switch (billing.kind) {
            case Billing::Kind::Free: return Json{{"free", true}};
            case Billing::Kind::Priced:
                return unknown_cost("the provider gives no estimate; it bills " + billing.price + " " + billing.currency + " a " +
                                    billing.unit);
            case Billing::Kind::NoPrice: return unknown_cost("the provider states that it sets no price, and gives no estimate");
            case Billing::Kind::Note: return unknown_cost(billing.note);
        }
    }
    const auto& e = std::get<ProviderEstimate>(kept);
    // Only a free estimate may go on without money; one that is neither free nor priced becomes an
    // unknown cost.
    if (!e.free && !e.money) return unknown_cost("the provider's estimate states no amount");
    // A free estimate keeps the amount and unit it states, as the result's cost estimate does.
    Json cost = {{"free", e.free}};
    if (e.money) {
        cost["amount"] = e.money->amount;
        cost["currency"] = e.money->currency;
    }
    if (e.unit) cost["unit"] = *e.unit;
    if (e.at_least) cost["at_least"] = true;
    return cost;
}

planner::ProviderOffer provider_route_record(const PreparedJob& job, const std::string& provider) {
    planner::ProviderOffer offer;
    offer.name = provider;
    offer.device = job.member.description.device;
    offer.provenance = job.member.description.provenance.text();
    const Json& doc = job.described.device;
    // Only the JSON boolean true counts, not 1 or "true", and a device whose provenance reads
    // "silicon" is not marked approximate.
    offer.approximate = doc.is_object() && doc.contains("approximate") && doc["approximate"] == Json(true) &&
                        offer.provenance != "silicon";
    offer.money = route_cost(job.estimate, job.described.billing);
    // An estimate that failed makes no priced route: the planner gives it class "unknown" and no
    // price, and its route test rejects it with this sentence.
    if (const auto* failed = std::get_if<EstimateFailure>(&job.estimate))
        offer.failure = "the provider's estimate failed: " + failed->text;
    if (const auto* e = std::get_if<ProviderEstimate>(&job.estimate)) offer.seconds = e->seconds;

    const bool free = offer.money.value("free", false);
    std::string mitigation;
    if (job.execution && job.execution->is_object()) {
        auto m = job.execution->find("mitigation");
        if (m != job.execution->end() && m->is_string()) mitigation = m->get<std::string>();
    }
    // A free job with a time estimate, mitigation "off" and a working cancel leaves out just
    // "energy" and "decoder". Mitigation that is not stated stays an empty string and so is
    // listed.
    if (!offer.seconds) offer.leaves_out.push_back("time");
    if (!free && !offer.money.contains("amount")) offer.leaves_out.push_back("amount");
    offer.leaves_out.push_back("energy");
    if (mitigation != "off" && mitigation != "none") offer.leaves_out.push_back("mitigation");
    offer.leaves_out.push_back("decoder");
    if (!job.can_cancel) offer.leaves_out.push_back("cancel");
    if (!free) offer.leaves_out.push_back("charged");

    const Json compile = job.dry_run.is_object() && job.dry_run.contains("plan") ? copied_or_null(job.dry_run["plan"], "compile")
                                                                                  : Json(nullptr);
    Json program = Json::object();
    program["shots"] = job.request.shots;
    for (const char* name : {"native_gates", "two_qubit_gates", "swaps"}) program[name] = copied_or_null(compile, name);
    // Unlike the gate counts, which are null when missing, this member is absent unless the
    // placement holds a number.
    if (job.placement.is_object()) {
        auto expected = job.placement.find("expected_success");
        if (expected != job.placement.end() && expected->is_number()) program["expected_success"] = *expected;
    }
    offer.program = std::move(program);
    return offer;
}

}  // namespace vop::qpu
