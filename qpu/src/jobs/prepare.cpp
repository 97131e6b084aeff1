/*
 * Preparation runs from a request to a PreparedJob through checks that cost nothing first, then
 * the provider's billing answer, then one of two compile roads, then qubit names and an estimate
 * for the circuit that road produced. The placement road wins when the description supports it;
 * otherwise a reason string is set and the compiler's own layout is used, and that reason is kept
 * in the placement record. The cost decision joins the estimate with the billing statement. Most
 * failures return at once, but a failed estimate or an unusable description only changes what the
 * job records.
 */
#include "jobs/prepare.hpp"

#include <algorithm>

#include "jobs/result.hpp"
#include "lib/redaction.hpp"
#include "targets/document.hpp"
#include "targets/import/import.hpp"
#include "targets/native/check.hpp"
#include "targets/native/compile.hpp"
#include "targets/placement.hpp"

namespace vop::qpu {

namespace {

// Prefix of every reason for leaving the placement road; the particular cause is appended to it
// and ends up in the placement record's "chosen".
const char* kOwnLayout = "the compiler's own layout, the fewest swaps: ";

// Words for a run that is not free. A sum of money in the estimate wins over the billing
// statement, for example "the provider estimates at least 0.30 USD, billed by the shot". Without
// one, the billing kind decides. Billing that says free still reads as unknown here, because
// decide_cost reaches this text with such billing only when the estimate failed or did not itself
// say free.
std::string cost_text(const KeptEstimate& kept, const Billing& billing) {
    if (const auto* e = std::get_if<ProviderEstimate>(&kept); e && !e->free && e->money) {
        std::string text = "the provider estimates ";
        if (e->at_least) text += "at least ";
        text += e->money->amount + " " + e->money->currency;
        if (e->unit) text += ", billed by the " + *e->unit;
        return text;
    }
    switch (billing.kind) {
        case Billing::Kind::Free: return "its cost is unknown";
        case Billing::Kind::Priced:
            return "the provider gives no estimate; it bills " + billing.price + " " + billing.currency + " a " + billing.unit;
        case Billing::Kind::NoPrice: return "its cost is unknown (the provider states that it sets no price)";
        case Billing::Kind::Note: return "its cost is unknown (" + billing.note + ")";
    }
    return "its cost is unknown";
}

}  // namespace

// For text that is already a message; redact_failure does the same for a provider error, which is
// first rendered with display().
std::string redact_message(std::span<const std::string> credentials, std::string message) {
    return redact_secrets(message, credentials);
}

std::string redact_failure(std::span<const std::string> credentials, const ProviderError& failure) {
    return redact_secrets(failure.display(), credentials);
}

// The checker is given the source circuit's operations and the device map as well as the compiled
// program, so a program that compiles but fails that comparison is returned as a compile error and
// never as a layout. The placement record made here holds only the reason.
ProviderOr<OwnLayout> compile_own_layout(const ProviderMember& member, const planner::ProviderRequest& request,
                                         const std::string& reason) {
    const auto& d = member.description;
    auto compiled = targets::compile_native(request.dyadic, d.basis, d.map);
    if (!compiled) return ProviderError::of_compile(compiled.error());
    if (auto checked = targets::check_native(*compiled, request.dyadic.ops, d.map); !checked)
        return ProviderError::of_compile(checked.error());
    OwnLayout out;
    out.compiled = std::move(compiled).value();
    out.placement = Json::object();
    out.placement["chosen"] = reason;
    return out;
}

// A run is free when the estimate says so, or when there is no estimate at all and the billing
// kind is Free. An estimate that failed is neither case: with free billing it still gives "not
// free: its cost is unknown", so confirmation is asked for when the price could not be read.
CostDecision decide_cost(const KeptEstimate& kept, const Billing& billing) {
    const auto* e = std::get_if<ProviderEstimate>(&kept);
    const bool free = (e && e->free) || (std::holds_alternative<std::monostate>(kept) && billing.kind == Billing::Kind::Free);
    CostDecision out;
    out.free = free;
    if (free) {
        out.cost_line = "free";
        out.confirm = "free: it runs without a confirmation";
    } else {
        out.cost_line = "not free: " + cost_text(kept, billing);
        out.confirm = out.cost_line +
                      "; it runs only when you confirm it (--yes on the command line, confirm_cost: true for an agent, the "
                      "dialog in the desktop app)";
    }
    return out;
}

// Each coupling is taken to stand in the adjacency lists of both its ends, hence the halving: 100
// places in a line have list lengths summing to 198, so 99 couplings and a product of 9,900. The
// place bound is tested first, so the product is formed only for devices of at most 8,192 places.
std::optional<std::string> device_past_compile_bounds(const DeviceDescription& device) {
    const std::uint64_t places = device.map.places();
    std::uint64_t couplings = 0;
    for (const auto& near : device.map.adjacency) couplings += near.size();
    couplings /= 2;
    if (places <= kMostCompiledPlaces && places * couplings <= kMostCompileSteps) return std::nullopt;
    return device.device + " has " + std::to_string(places) + " places and " + std::to_string(couplings) +
           " couplings: compiling for a device here keeps route tables of four bytes for every pair of its places and "
           "walks every coupling from every place, so it takes devices of at most " +
           std::to_string(kMostCompiledPlaces) + " places whose places times couplings stay within " +
           std::to_string(kMostCompileSteps) + "; choose a smaller device of the provider's";
}

// The order matters: the request, its provider name, its classical bits and the device's size are
// all settled before the client is called, and names and estimate are asked only once the compiled
// circuit exists, since both take it as their argument.
Result<PreparedJob> prepare_provider_job(OpenedProvider& provider, const ProviderMember& member, const Json& request) {
    const std::vector<std::string>& secrets = provider.secrets;
    auto checked = planner::check_provider_request(request, provider.name);
    if (!checked) return Error{redact_message(secrets, checked.error())};
    if (checked->provider != provider.name)
        return Error{"the job names the provider " + checked->provider + ", and this is " + provider.name};
    // A result this system cannot seal is refused before anything is asked of the provider.
    if (auto past = classical_bits_past_bound(checked->program)) return Error{*past};
    // Sized before anything that grows with the square of the device is built.
    if (auto too_large = device_past_compile_bounds(member.description)) return Error{redact_message(secrets, *too_large)};
    // Dereferenced without a test, so the provider must have been opened with a client.
    ProviderClient& client = *provider.client;

    auto described = client.billing();
    if (!described) return Error{redact_failure(secrets, described.error())};

    PreparedJob job;
    job.request = std::move(checked).value();
    job.member = member;
    // Two descriptions are in play from here: this one, from the billing answer, is read as a
    // target for placement, while the member's own supplies the basis and map that the compiled
    // program must satisfy.
    job.described = std::move(described).value();
    job.entry_record = provider.record;

    // The placement road, when the description reads as a target that states errors and speaks
    // the device's own gates; any other case compiles by the compiler's own layout and says why.
    std::optional<std::string> own_reason;
    // A description that does not read as a target is not fatal; it only sends the job down the
    // other road.
    auto target = targets::import_target(job.described.device, std::string_view("provider-describe"), std::nullopt);
    if (!target) {
        // The reader quotes the provider's own texts into its message.
        own_reason = std::string(kOwnLayout) + "the description does not read as a device target (" +
                     redact_message(secrets, target.error()) + ")";
    } else if (!targets::target_states_errors(*target)) {
        own_reason = std::string(kOwnLayout) + "the description states no errors";
    } else {
        // The placement is given each measured qubit once, in ascending order: measurements of
        // qubits 2, 0 and 2 become 0 and 2.
        std::vector<std::uint32_t> measured;
        for (const auto& m : job.request.program.measurements) measured.push_back(m.qubit);
        std::sort(measured.begin(), measured.end());
        measured.erase(std::unique(measured.begin(), measured.end()), measured.end());
        auto placed = targets::place_on_target(job.request.dyadic, measured, *target);
        if (!placed) {
            // Failing to find a placement is a reason to fall back, unlike a placement that fails
            // the check on the member's map below, which ends the preparation.
            own_reason = std::string(kOwnLayout) + placed.error();
        } else if (placed->gate_set.basis != member.description.basis) {
            own_reason = std::string(kOwnLayout) + "the description's gates are not the device's";
        } else {
            // Placed on the description's map; the member's own map must hold it too.
            if (auto ok = targets::check_native(placed->circuit, job.request.dyadic.ops, member.description.map); !ok)
                return Error{redact_failure(secrets, ProviderError::of_compile(ok.error()))};
            job.compiled = placed->circuit;
            job.placement = targets::write_placement(*placed);
            job.placement["target"] = targets::target_digest(*target);
            job.placement["target_is"] = "BLAKE3 of the description read as a device target (vop.rodavar.target/1), in its RFC 8785 text";
        }
    }
    // Set in every case where the placement road did not fill job.compiled and job.placement, so
    // exactly one road fills them.
    if (own_reason) {
        auto own = compile_own_layout(member, job.request, *own_reason);
        if (!own) return Error{redact_failure(secrets, own.error())};
        job.compiled = std::move(own->compiled);
        job.placement = std::move(own->placement);
    }

    // Asked for this compiled circuit, so it has to follow both roads.
    auto names = client.qubit_names(job.compiled);
    if (!names) return Error{redact_failure(secrets, names.error())};
    job.qubit_names = std::move(names).value();

    // Three outcomes are kept apart: a failure is stored as redacted text, an estimate is stored
    // as given, and no estimate leaves the variant at its empty state. decide_cost depends on that
    // difference, and none of them stops the job.
    auto estimate = client.estimate(job.compiled, job.request.shots);
    if (!estimate) job.estimate = EstimateFailure{redact_failure(secrets, estimate.error())};
    else if (estimate.value()) job.estimate = *estimate.value();

    const CostDecision cost = decide_cost(job.estimate, job.described.billing);
    job.cost_line = cost.cost_line;
    job.free = cost.free;

    // The placement is copied into the plan, not moved, because the job keeps its own for later
    // use.
    Json plan = Json::object();
    plan["method"] = "provider";
    plan["qubits"] = job.request.program.num_qubits;
    plan["shots"] = job.request.shots;
    plan["compile"] = compiled_program_record(job.compiled, job.qubit_names);
    plan["placement"] = job.placement;
    Json dry = Json::object();
    dry["dry_run"] = true;
    dry["provider"] = provider_record(provider.name, provider.kind, member, job.described);
    // Written as null when no calibration was stated, so the key is present in every dry run.
    dry["calibration"] = job.described.calibration ? Json(*job.described.calibration) : Json(nullptr);
    dry["billing"] = billing_record(job.described.billing, job.described.free_tier);
    dry["plan"] = std::move(plan);
    dry["estimate"] = read_provider_estimate(job.estimate);
    dry["free"] = job.free;
    dry["confirm"] = cost.confirm;
    // What the provider described (device, calibration, notes) is shown with its secrets out.
    redact_json_strings(dry, secrets);
    job.dry_run = std::move(dry);

    // Read from the client for the same compiled circuit and kept on the job; the dry run, already
    // finished, does not show it.
    job.execution = client.execution(job.compiled);
    job.can_cancel = client.can_cancel();
    return job;
}

}  // namespace vop::qpu
