/*
 * Carries a prepared job to its provider while the ledger keeps pace with it. One record object
 * lives through the whole submission: it is built as "submitting" and written, then changed after
 * the send to "submitted", "failed" or "unknown" and written again, so the later write carries
 * everything the first did. The outcome given back agrees with that state: the message for a job
 * of open fate is taken from job_record_status, which reads the same record.
 */
#include "jobs/submit.hpp"

#include <atomic>
#include <chrono>
#include <unistd.h>

#include "jobs/ledger.hpp"
#include "jobs/status_reply.hpp"
#include "lib/redaction.hpp"
#include "open_provider/native_program.hpp"
#include "receipt/digest.hpp"
#include "targets/native_basis.hpp"

namespace vop::qpu {

namespace {

// Digits come off the low end and go in at the front: 120 gives "0", then "20", then "120". Zero
// has its own return because the loop would leave the text empty.
std::string u128_text(unsigned __int128 v) {
    if (v == 0) return "0";
    std::string s;
    while (v > 0) {
        s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    }
    return s;
}

// Adds the layout, swaps and residual to the document that write_native_program gives. Each angle
// stays as its two stored members, not as a computed fraction that could round.
Json native_program_record(const NativeProgram& program) {
    Json doc = write_native_program(program);
    doc["layout"] = program.layout;
    doc["swaps"] = program.swaps;
    Json residual = Json::array();
    for (const auto& r : program.residual)
        residual.push_back(Json{{"qubit", r.place}, {"turns", Json::array({r.angle.m, r.angle.k})}});
    doc["residual"] = std::move(residual);
    return doc;
}

// A submission that failed in transport may have reached the provider; one it answered with
// something that does not read, or with a gateway's or server's status, reached it and was not
// plainly refused. In each the provider may hold the job.
bool provider_may_hold_job(const ProviderError& e) {
    using K = ProviderError::Kind;
    // The status is looked at only for an Http error: 503 counts as possibly held, 422 does not.
    // The caller records "unknown" for the first and "failed" for the second.
    return e.kind == K::Transport || e.kind == K::Answer || (e.kind == K::Http && e.status >= 500);
}

}  // namespace

std::string new_job_handle() {
    static std::atomic<std::uint64_t> counter{0};
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    // A clock before 1970 counts as 0; the handle then rests on the process and the counter alone.
    const unsigned __int128 stamp = ns > 0 ? static_cast<unsigned __int128>(ns) : 0;
    // The counter sets apart two handles made in one clock tick, and the colons keep the fields
    // from running together, as 1 and 23 would with 12 and 3.
    const std::string text = u128_text(stamp) + ":" + std::to_string(static_cast<std::uint32_t>(::getpid())) + ":" +
                             std::to_string(counter.fetch_add(1));
    const Digest32 d = blake3(text);
    static const char* hex = "0123456789abcdef";
    std::string handle = "pj-";
    // Eight digest bytes, the high half of each first: 0xa7 adds "a" and then "7".
    for (int i = 0; i < 8; ++i) {
        handle += hex[d[i] >> 4];
        handle += hex[d[i] & 15];
    }
    return handle;
}

std::uint64_t clock_ms() {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

void finish_job_record(Json& record, const std::string& state, const std::string& error) {
    record["state"] = state;
    record["error"] = error;
    record["finished_ms"] = clock_ms();
}

Json new_job_record(const OpenedProvider& provider, const PreparedJob& job, const Json& request, bool confirm_cost,
                    const std::string& handle) {
    // Stands when the dry run names no protocol as text; it ends up in the "why" sentence below.
    std::string protocol = "vop.rodavar.provider/1";
    if (auto p = job.dry_run.find("provider"); p != job.dry_run.end() && p->is_object())
        if (auto name = p->find("protocol"); name != p->end() && name->is_string()) protocol = name->get<std::string>();
    Json compiled = compiled_program_record(job.compiled, job.qubit_names);
    compiled["placement"] = job.placement;
    const std::string provenance = job.member.description.provenance.text();
    const Json& doc = job.described.device;
    // Only a literal true counts, not 1 or "true", and a device whose provenance is silicon is not
    // marked approximate.
    const bool approximate =
        doc.is_object() && doc.contains("approximate") && doc["approximate"] == Json(true) && provenance != "silicon";

    Json sealing = Json::object();
    sealing["provider"] = provider_record(provider.name, provider.kind, job.member, job.described);
    sealing["calibration"] = job.described.calibration ? Json(*job.described.calibration) : Json(nullptr);
    sealing["compiled"] = std::move(compiled);
    sealing["execution"] = job.execution ? *job.execution : Json(nullptr);
    sealing["approximate"] = approximate;
    sealing["free"] = job.free;
    sealing["estimate"] = read_provider_estimate(job.estimate);
    // A free job is recorded as not confirmed even when the caller passed a confirmation, since it
    // needed none.
    sealing["confirmed"] = confirm_cost && !job.free;
    sealing["why"] = "on " + provider.name + ", " + job.member.description.device + " (" + protocol +
                     "): compiled exactly to " + std::string(targets::native_basis_name(job.member.description.basis)) +
                     " on its qubits and checked by simulation here before it was sent";
    if (!job.planner_record.is_null()) sealing["planner"] = job.planner_record;
    // The device, its calibration and every note are the provider's texts: a credential it
    // echoes is taken out before the record is written, shown or sealed.
    redact_json_strings(sealing, provider.secrets);

    Json record = Json::object();
    record["format"] = kProviderJobFormat;
    record["handle"] = handle;
    record["provider"] = provider.name;
    record["state"] = "submitting";
    record["submitted_ms"] = clock_ms();
    record["request"] = request;
    record["program"] = native_program_record(job.compiled);
    record["shots"] = job.request.shots;
    record["seed"] = job.request.seed ? Json(*job.request.seed) : Json(nullptr);
    record["sealing"] = std::move(sealing);
    record["polls"] = 0;
    if (job.qubit_names) {
        Json names = Json::object();
        for (const auto& [q, n] : *job.qubit_names) names[std::to_string(q)] = n;
        // The names sit outside "sealing", so the redaction above did not reach them.
        redact_json_strings(names, provider.secrets);
        record["qubit_names"] = std::move(names);
    }
    return record;
}

SubmitOutcome submit_to_provider(OpenedProvider& provider, const PreparedJob& job, const Json& request, bool confirm_cost,
                                 const std::filesystem::path& ledger) {
    if (!confirm_cost && !job.free) {
        const bool estimated = std::holds_alternative<ProviderEstimate>(job.estimate);
        std::string confirm;
        if (auto c = job.dry_run.find("confirm"); c != job.dry_run.end() && c->is_string()) confirm = c->get<std::string>();
        return NeedsConfirmation{
            std::string(estimated ? "this run is" : "this run's cost is not known to be free, and it is") + " on " +
                provider.name + ": " + confirm,
            job.dry_run};
    }
    Json record = new_job_record(provider, job, request, confirm_cost, new_job_handle());
    // Without a written record nothing is sent: if the process stops during the send, the record
    // left as "submitting" is what lets job_record_status say that the job may have reached the
    // provider.
    if (auto first = write_job_record(ledger, record); !first)
        return Refused{"nothing was sent: the job could not be recorded first (" + first.error() + ")"};

    auto sent = provider.client->submit_seeded(job.compiled, job.request.shots, job.request.seed);
    if (sent) {
        record["state"] = "submitted";
        record["id"] = sent.value();
        // The provider has the job by now, so this refusal says sent is true and carries the id in
        // its message, which is the user's way to find the job again.
        if (auto again = write_job_record(ledger, record); !again)
            return Refused{redact_secrets(provider.name + " took the job as " + sent.value() +
                                              ", and its id could not be recorded (" + again.error() + "): keep that id",
                                          provider.secrets),
                           true};
        return Submitted{std::move(record)};
    }
    const std::string message = redact_secrets(sent.error().display(), provider.secrets);
    const bool held = provider_may_hold_job(sent.error());
    // An open fate becomes "unknown", from which job_record_status makes the longer text returned
    // below and leaves its own "sent" null; a plain refusal becomes "failed".
    finish_job_record(record, held ? "unknown" : "failed", message);
    (void)write_job_record(ledger, record);
    // Whether the provider holds the job, and may bill it, is not known: the answer says so.
    if (held) return Refused{job_record_status(record)["error"].get<std::string>(), std::nullopt};
    return Refused{message, std::optional<bool>(false)};
}

}  // namespace vop::qpu
