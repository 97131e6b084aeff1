/*
 * Turns a finished provider job into a signed answer. The counts are moved onto the program's
 * classical bits, cost, energy and execution records are built around them, and the result
 * document is written, cleared of secrets, joined to the planner's record and a local shadow run
 * when there is one, rounded, and only then signed. The finished answer must pass this host's own
 * classification before it is returned. Errors leave through a wrapper that redacts them too. The
 * sealer handed to callers keeps its own copy of the signing key and wipes it at the end.
 */
#include "jobs/seal.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include <sodium.h>

#include "job/documents.hpp"
#include "job/seal.hpp"
#include "jobs/prepare.hpp"
#include "jobs/result.hpp"
#include "lib/redaction.hpp"
#include "planner/class_check.hpp"
#include "planner/distance.hpp"
#include "planner/kept.hpp"
#include "planner/planner.hpp"

namespace vop::qpu {

namespace {

// The pointer refers into `object`, so it lasts only as long as that object is alive and
// unchanged. Null means the member is missing or `object` is no object; a member that holds JSON
// null still gives a pointer.
const Json* member_of(const Json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

Json copy_or_null(const Json& object, const char* name) {
    const Json* v = member_of(object, name);
    return v ? *v : Json(nullptr);
}

// A missing member is not zero: shadow_distance relies on this to refuse a list that does not say
// how many shots it omits.
bool zero_number(const Json* v) { return v && v->is_number() && v->get<double>() == 0.0; }

// Unsigned values are read as they are, so the full 64-bit range survives; signed ones must not be
// negative. 5 gives 5, while -1, 5.0 and "5" give none.
std::optional<std::uint64_t> whole_count_of(const Json* v) {
    if (!v || !v->is_number_integer()) return std::nullopt;
    if (v->is_number_unsigned()) return v->get<std::uint64_t>();
    const auto i = v->get<std::int64_t>();
    return i < 0 ? std::nullopt : std::optional<std::uint64_t>(static_cast<std::uint64_t>(i));
}

// Compares the provider's counts with the shadow run's. Both lists must state zero omitted shots,
// as a shortened list would give a distance for only part of the outcomes. When no distance can be
// had, the record says why instead of failing the seal.
Json shadow_distance(const Json& document, const Json& shadow_result, std::uint64_t shots) {
    if (!zero_number(member_of(document, "omitted_shots")) || !zero_number(member_of(shadow_result, "omitted_shots")))
        return Json{{"computed", false}, {"why", "a list of counts leaves out shots, so the distance is not known from them"}};
    const Json* ours = member_of(document, "counts");
    const Json* theirs = member_of(shadow_result, "counts");
    auto record = planner::compare_counts(ours ? *ours : Json(nullptr), theirs ? *theirs : Json(nullptr), shots);
    if (!record)
        return Json{{"computed", false}, {"why", "the counts give no distance: no shots, or a list that is not of its form"}};
    return *record;
}

}  // namespace

// Reads the planned shadow route and request from the planner's record, runs the request and sets
// its counts beside the provider's. `document` must already hold "counts", "shots" and
// "omitted_shots". With no route, the planner's own code and reason are carried over.
Json provider_shadow_record(const Json& planner_doc, const Json& document, const RunShadow& run) {
    const Json shadow = copy_or_null(planner_doc, "shadow");
    const Json* route = member_of(shadow, "route");
    if (!route || route->is_null())
        return Json{{"ran", false}, {"code", copy_or_null(shadow, "code")}, {"why", copy_or_null(shadow, "why")}};
    std::optional<std::uint64_t> budget;
    // Without a readable "job_bytes" the budget stays empty, which run_shadow_here takes as no
    // limit.
    if (const Json* host = member_of(planner_doc, "host")) budget = whole_count_of(member_of(*host, "job_bytes"));
    const Json request = copy_or_null(shadow, "request");
    // An empty `run` takes the same path as a run that failed: the record says "ran": false, and
    // sealing goes on.
    auto ran = run ? run(request, budget) : Result<Json>(Error{"no shadow run is possible here"});
    if (!ran) return Json{{"ran", false}, {"code", "failed"}, {"why", ran.error()}};
    const Json& result = ran.value();
    const std::uint64_t shots = whole_count_of(member_of(document, "shots")).value_or(0);
    Json record = Json::object();
    record["ran"] = true;
    record["route"] = *route;
    record["accuracy"] = copy_or_null(result, "accuracy");
    record["request"] = request;
    record["shots"] = shots;
    for (const char* name : {"counts", "distinct_outcomes", "omitted_shots"}) record[name] = copy_or_null(result, name);
    record["distance"] = shadow_distance(document, result, shots);
    if (const Json* elapsed = member_of(result, "elapsed_ms")) record["elapsed_ms"] = *elapsed;
    return record;
}

namespace {

// Looks at characters, not at a parsed value: "0.00" and "-0" are zero, "0.01" is not. The caller
// has already had read_money accept the amount.
bool zero_amount(const std::string& amount) {
    return amount.find_first_not_of("0.+-") == std::string::npos;
}

// A charge that was read as amount and currency wins over one kept as written; with neither,
// "charged" is null.
Json cost_record(const Json& sealing, const ProviderResult& result, const std::vector<std::string>& secrets) {
    Json cost = Json::object();
    cost["free"] = copy_or_null(sealing, "free");
    cost["estimate"] = copy_or_null(sealing, "estimate");
    if (result.charge) {
        cost["charged"] = Json{{"amount", result.charge->amount}, {"currency", result.charge->currency}};
    } else if (result.charge_as_written) {
        // Carried as written, its secrets out before the sentence quotes it.
        Json written = *result.charge_as_written;
        redact_json_strings(written, secrets);
        cost["charged"] = std::move(written);
    } else {
        cost["charged"] = nullptr;
    }
    cost["confirmed"] = copy_or_null(sealing, "confirmed");
    // Must come after the members above are set, since the text is worked out from "charged",
    // "confirmed" and "estimate" in this same object.
    if (auto text = unconfirmed_charge_text(cost)) cost["unconfirmed_charge"] = *text;
    return cost;
}

Json energy_record(const ProviderResult& result) {
    Json energy = Json::object();
    energy["unmetered"] = "the work ran at the provider; this host's meter would read only the wait";
    if (result.energy_kwh) {
        // JSON has no NaN or infinity, so a figure that is not finite is recorded as null.
        energy["service_kwh"] = std::isfinite(*result.energy_kwh) ? Json(*result.energy_kwh) : Json(nullptr);
        energy["service_kwh_is"] = "the provider's own figure, not a measurement here";
    }
    return energy;
}

// Does the whole sealing in an order that matters: redact the inputs, build and write the
// document, redact its members, attach the planner's record, round, sign, check. Despite its name,
// the answer it returns has been through redaction; it is the error texts that may still quote the
// provider, and seal_provider_result clears those.
Result<Json> seal_unredacted(const SealingInput& input, const std::vector<std::string>& secrets, const SigningKey& key,
                             const RunShadow& run_shadow) {
    if (!input.checked || !input.result) return Error{"internal: the job to seal was not given"};
    // A record written before its texts were redacted is redacted here.
    Json sealing = input.sealing;
    redact_json_strings(sealing, secrets);
    const ProviderResult& result = *input.result;

    ProviderOutcome outcome;
    // The program sent measures every qubit into its own bit: its counts are over qubits.
    auto by_bits = counts_over_program_bits(result.counts, input.checked->program);
    // Fails when the provider's list is not 2^n long, so no document is written from counts of the
    // wrong size.
    if (!by_bits) return Error{by_bits.error()};
    outcome.counts = std::move(by_bits).value();
    outcome.provider = copy_or_null(sealing, "provider");
    // What the result itself states goes before what was recorded in `sealing`; the execution
    // statement below follows the same order, ending in the default.
    if (result.calibration)
        outcome.calibration = result.calibration;
    else if (const Json* c = member_of(sealing, "calibration"); c && c->is_string())
        outcome.calibration = c->get<std::string>();
    outcome.compiled = copy_or_null(sealing, "compiled");
    outcome.job = Json{{"id", redact_secrets(input.id, secrets)}, {"polls", input.polls}};
    outcome.cost = cost_record(sealing, result, secrets);
    // Copied because `outcome` is moved into write_job_result, while the note added to "why"
    // further down still needs the cost.
    const Json outcome_cost = outcome.cost;
    outcome.energy = energy_record(result);

    ProviderStatements statements;
    if (result.execution)
        statements.execution = *result.execution;
    else if (const Json* e = member_of(sealing, "execution"); e && e->is_object())
        statements.execution = *e;
    else
        statements.execution = default_execution_statement();
    // Whichever source the statement came from, it must be readable here before it goes into the
    // document.
    if (auto read = read_execution(statements.execution); !read)
        return Error{"the job's execution is not of its form: " + read.error()};
    // Anything but the JSON boolean true leaves the result marked as not approximate.
    if (const Json* a = member_of(sealing, "approximate")) statements.approximate = a->is_boolean() && a->get<bool>();
    // When the provider names no source, the default in ProviderStatements stands: vendor counts.
    if (result.counts_source) {
        auto source = parse_counts_source(*result.counts_source);
        if (!source)
            return Error{"the provider's counts source " + *result.counts_source +
                         " is not shots, vendor_counts or probabilities"};
        statements.counts_source = *source;
    }

    auto written = write_job_result(*input.checked, std::move(outcome), statements);
    if (!written) return Error{written.error()};
    Json document = std::move(written).value();
    // The provider's texts in the document (its calibration, its statement of what was set,
    // what it charged) with its secrets out; the counts are bit strings and are left alone.
    for (auto& [name, member] : document.get_ref<Json::object_t&>())
        if (name != "counts") redact_json_strings(member, secrets);

    const Json request = input.request ? *input.request : Json(nullptr);
    // The shadow record reads the counts and shots out of `document`, so this block can run only
    // once the document is written. A job without a planner record gets no "shadow" member at all.
    if (const Json* planner_doc = member_of(sealing, "planner")) {
        if (auto attached = planner::attach_planner_record(document, *planner_doc); !attached) return Error{attached.error()};
        document["shadow"] = provider_shadow_record(*planner_doc, document, run_shadow);
        planner::planner_kept_record(request, document, true, input.elapsed_ms);
    }

    std::string why;
    if (const Json* w = member_of(sealing, "why"); w && w->is_string()) why = w->get<std::string>();
    // The note is parted from an existing reason by one space; with no reason, "why" begins at
    // "Note:".
    if (auto charge = unconfirmed_charge_text(outcome_cost)) why += (why.empty() ? "" : " ") + ("Note: " + *charge + ".");

    // Rounding comes before signing so that the receipt covers the numbers as they stand in the
    // answer. A change to `document` after the next line would not be covered by its signature.
    round_inexact_numbers(document);
    // The right side of an assignment is evaluated first, so the document being signed has no
    // "receipt" member yet.
    document["receipt"] = sign_receipt(key, request, document);

    Json answer = Json::object();
    answer["status"] = "done";
    answer["method"] = "provider";
    answer["why"] = redact_secrets(why, secrets);
    answer["request"] = request;
    answer["result"] = std::move(document);

    // The answer goes through the classification with its receipt in place, and a single problem
    // turns it into an error that lists them all.
    const JobReport report = classify_job_document(answer);
    if (!report.problems.empty()) {
        std::string words;
        for (const auto& w : report.problems) words += (words.empty() ? "" : ", ") + w;
        return Error{"no receipt is given: this host's verifier would refuse it (" + words + ")"};
    }
    return answer;
}

}  // namespace

namespace {

// A plain decimal amount ("3.20", "10") as its whole digits and its fraction, zeros trimmed so
// two amounts compare as texts; none for anything else.
std::optional<std::pair<std::string, std::string>> seal_decimal_parts(const std::string& text) {
    // "3.20" gives ("3", "2") and "10" gives ("10", ""). A sign, an exponent, a missing whole part
    // or a dot with nothing after it gives none.
    const auto dot = text.find('.');
    std::string whole = text.substr(0, dot), fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    if (whole.empty() || whole.find_first_not_of("0123456789") != std::string::npos ||
        fraction.find_first_not_of("0123456789") != std::string::npos || (dot != std::string::npos && fraction.empty()))
        return std::nullopt;
    // For an all-zero whole part the search returns npos; the min cuts that to the length, so "0"
    // and "000" both become empty and compare equal.
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    return std::make_pair(whole, fraction);
}

// True when `a` is a larger amount than `b`; none when either is not a plain decimal.
std::optional<bool> seal_amount_above(const std::string& a, const std::string& b) {
    auto x = seal_decimal_parts(a), y = seal_decimal_parts(b);
    if (!x || !y) return std::nullopt;
    // With leading zeros gone, the longer whole part is the larger number: "10" is above "9",
    // though as text it sorts below.
    if (x->first.size() != y->first.size()) return x->first.size() > y->first.size();
    if (x->first != y->first) return x->first > y->first;
    // Fractions compare correctly as text because their digits line up from the dot: for 3.5 and
    // 3.25, "5" sorts above "25". Equal amounts give false.
    return x->second > y->second;
}

}  // namespace

// Returns a sentence when the provider charged something nobody agreed to, or when that cannot be
// ruled out, and none otherwise. With a confirmed estimate of 3.20 EUR, a charge of 3.2 EUR gives
// none and 3.50 EUR gives the last sentence. cost_record stores the text and seal_unredacted adds
// it to "why".
std::optional<std::string> unconfirmed_charge_text(const Json& cost) {
    const Json* charged = member_of(cost, "charged");
    const Json* confirmed = member_of(cost, "confirmed");
    if (!charged || charged->is_null()) return std::nullopt;
    const Json* amount = member_of(*charged, "amount");
    const Json* currency = member_of(*charged, "currency");
    // This test has to come before `amount` and `currency` are dereferenced below, as either may
    // be null until it passes.
    if (!read_money(*charged)) {
        // The replace handler keeps dump from throwing on bytes that are not valid UTF-8, and the
        // quote is cut to 200 characters.
        std::string written = first_characters(charged->dump(-1, ' ', false, Json::error_handler_t::replace), 200);
        return "the provider's result says it charged " + written +
               " for this job, which could not be read as a decimal amount and a currency" +
               (!confirmed || *confirmed != Json(true) ? "; nobody confirmed a cost: it was sent as free"
                                                       : "; what it charged may be above what was agreed");
    }
    // A zero charge needs no agreement, so it is passed over even when nobody confirmed a cost.
    if (zero_amount(amount->get<std::string>())) return std::nullopt;
    const std::string charge = amount->get<std::string>() + " " + currency->get<std::string>();
    if (!confirmed || *confirmed != Json(true))
        return "the provider charged " + charge + " for this job, whose cost nobody confirmed: it was sent as free";
    // Confirmed at an estimate that is not a lower bound: what it charged past it nobody agreed to.
    const Json* estimate = member_of(cost, "estimate");
    const Json* at_least = estimate ? member_of(*estimate, "at_least") : nullptr;
    if (!estimate || (at_least && *at_least == Json(true))) return std::nullopt;
    const Json* priced = member_of(*estimate, "amount");
    const Json* priced_in = member_of(*estimate, "currency");
    if (!priced || !priced->is_string() || !priced_in || !priced_in->is_string()) return std::nullopt;
    const std::string confirmed_price = priced->get<std::string>() + " " + priced_in->get<std::string>();
    // Amounts are compared only within one currency; any difference in the currency text is
    // reported without looking at the numbers.
    if (priced_in->get<std::string>() != currency->get<std::string>())
        return "the provider charged " + charge + " for this job, and the estimate confirmed was " + confirmed_price +
               ": the charge is in another currency than was agreed";
    const auto above = seal_amount_above(amount->get<std::string>(), priced->get<std::string>());
    // The comparison has three outcomes: not above ends here in silence, unknown is reported as
    // not comparable, and above falls through to the last sentence.
    if (above == std::optional<bool>(false)) return std::nullopt;
    if (!above)
        return "the provider charged " + charge + " for this job, and the estimate confirmed was " + confirmed_price +
               ": the two do not compare, so the charge may be above what was agreed";
    return "the provider charged " + charge + " for this job, above the estimate of " + confirmed_price +
           " that was confirmed: the difference nobody agreed to";
}

// Used when neither the result nor the sealing record states an execution. It goes through
// read_execution like any other statement, so its members must keep to the form read there.
Json default_execution_statement() {
    Json e = Json::object();
    e["stated_by"] = "nobody";
    e["verbatim"] = nullptr;
    e["note"] = "neither the client nor the provider states what was set at the provider";
    for (const char* name : kExecutionSwitches) e[name] = "unknown";
    return e;
}

// Runs the request through this host's planner and keeps only its result; no budget becomes the
// largest 64-bit value.
Result<Json> run_shadow_here(const Json& request, std::optional<std::uint64_t> job_bytes) {
    auto ran = planner::run_planned_job(request, job_bytes.value_or(std::numeric_limits<std::uint64_t>::max()));
    if (!ran) return Error{ran.error()};
    return std::move(ran->result);
}

// Error texts can quote what the provider wrote, such as its counts source, so each failure is
// redacted here before it leaves.
Result<Json> seal_provider_result(const SealingInput& input, const std::vector<std::string>& secrets,
                                  const SigningKey& key, const RunShadow& shadow) {
    auto sealed = seal_unredacted(input, secrets, key, shadow);
    if (!sealed) return Error{redact_message(secrets, sealed.error())};
    return sealed;
}

namespace {

// The sealer's copy of the key, wiped when the last copy of the sealer goes.
struct HeldSigningKey {
    SigningKey key;
    // Wipes sizeof key bytes, which covers only what SigningKey holds inside itself, not memory it
    // might point to.
    ~HeldSigningKey() { sodium_memzero(&key, sizeof key); }
};

}  // namespace

SealJob provider_sealer(std::vector<std::string> secrets, SigningKey key, RunShadow shadow) {
    // Copies of the returned sealer share this one holder, so copying the sealer makes no further
    // copy of the key.
    auto held = std::make_shared<HeldSigningKey>();
    held->key = key;
    // Clears this function's by-value parameter once the holder has the key; the caller's own copy
    // remains the caller's to wipe.
    sodium_memzero(&key, sizeof key);
    return [secrets = std::move(secrets), held = std::move(held), shadow = std::move(shadow)](const SealingInput& input) {
        return seal_provider_result(input, secrets, held->key, shadow);
    };
}

}  // namespace vop::qpu
