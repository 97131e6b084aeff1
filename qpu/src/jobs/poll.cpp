/*
 * Asks a provider how a submitted job stands and moves its ledger record on accordingly. A poll
 * reads the provider's status: a running job is checked against its contract's deadline, an ended
 * one is closed as failed or cancelled, and a finished one has its result fetched, sealed by the
 * caller's function and recorded as done. The record passed in is changed in place and saved to
 * the ledger when a final state is reached, while many faults return an error that leaves the job
 * "submitted" for the next poll. Cancelling goes through the same poll, so a job that finished
 * first is still sealed.
 */
#include "jobs/poll.hpp"

#include <charconv>

#include "core/double_text.hpp"
#include "jobs/readback.hpp"
#include "jobs/status_reply.hpp"
#include "jobs/submit.hpp"
#include "lib/redaction.hpp"
#include "planner/contract.hpp"
#include "qasm/unroll/coded_message.hpp"
#include "targets/native/writer.hpp"

namespace vop::qpu {

namespace {

// A missing field and one that is not a string both read as empty, so a damaged "state" does not
// pass for "submitted".
std::string text_or_empty(const Json& record, const char* name) {
    auto it = record.find(name);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// None when the request is absent, its contract does not read, or it sets no deadline. Seconds
// become milliseconds to match job_elapsed_ms: 90 gives 90000.
std::optional<double> deadline_ms(const Json& record) {
    auto request = record.find("request");
    if (request == record.end()) return std::nullopt;
    auto contract = planner::read_contract(*request);
    if (!contract || !contract->has_value() || !(**contract).deadline_seconds) return std::nullopt;
    return *(**contract).deadline_seconds * 1000.0;
}

// Final state recorded: the text redacted, the record closed and written.
Result<PollAnswer> record_final(OpenedProvider& provider, Json& record, const std::string& state, const std::string& text,
                                const std::filesystem::path& ledger, const char* write_failure) {
    // Redacted before it enters the record, since the record goes to disk and into the reply.
    finish_job_record(record, state, redact_secrets(text, provider.secrets));
    // The save may replace `record` with a final state another process wrote first, so the answer
    // is built after it and reports what stands.
    if (auto written = save_job_record(ledger, record); !written) return Error{std::string(write_failure) + written.error()};
    return record_poll_answer(record);
}

const char* kStateNotRecorded = "the job's state could not be recorded, and it is safe to ask again: ";

// Faults that asking again cannot mend: an answer that does not read, counts that do not fit.
bool result_fault_is_final(const ProviderError& e) {
    using K = ProviderError::Kind;
    // Every other kind is treated as passing and counted by seal_step towards kMostResultFaults.
    return e.kind == K::Answer || e.kind == K::Counts || e.kind == K::Compile || e.kind == K::Unsupported;
}

std::uint64_t result_faults_of(const Json& record) {
    auto it = record.find("result_faults");
    return it != record.end() && it->is_number_unsigned() ? it->get<std::uint64_t>() : 0;
}

// What the provider answered for a job that could not be sealed, kept for the user to see:
// the counts that are not zero by outcome (classical bit 0 rightmost), and what else it said.
Json unsealed_answer(const ProviderResult& result) {
    // The smallest width whose outcomes cover the counts: 8 counts give 3 bits, 5 also give 3, and
    // a single count gives 0 bits and an empty outcome.
    unsigned bits = 0;
    while ((std::size_t{1} << bits) < result.counts.size()) ++bits;
    Json counts = Json::object();
    for (std::size_t i = 0; i < result.counts.size(); ++i) {
        if (result.counts[i] == 0) continue;
        // With 3 bits, index 6 has bits 1 and 2 set and becomes "110".
        std::string outcome(bits, '0');
        for (unsigned b = 0; b < bits; ++b)
            if ((i >> b) & 1U) outcome[bits - 1 - b] = '1';
        counts[outcome] = result.counts[i];
    }
    Json answer = Json::object();
    answer["counts"] = std::move(counts);
    if (result.counts_source) answer["counts_source"] = *result.counts_source;
    if (result.calibration) answer["calibration"] = *result.calibration;
    // A charge that was read as amount and currency is preferred; the provider's own wording is
    // used when there is none.
    if (result.charge) answer["charged"] = Json{{"amount", result.charge->amount}, {"currency", result.charge->currency}};
    else if (result.charge_as_written) answer["charged"] = *result.charge_as_written;
    return answer;
}

std::string result_held_open(const std::string& provider, const ProviderError& e) {
    if (e.held_open == ProviderError::HeldOpen::MemoryBudget)
        return "the job finished at " + provider + ", and its result could not be read within this desktop's memory budget: " +
               e.display() + "; the job stays open, and a desktop with a larger budget (VOP_RODAVAR_MEMORY_GB) can read it";
    return "the job finished at " + provider + ", and its result was not read: " + e.display() +
           "; the job stays open and is asked again";
}

// Takes a job the provider calls done to a sealed record. Faults that would come back unchanged
// close the job as failed; those that may clear return an error and leave it submitted.
Result<PollAnswer> seal_step(OpenedProvider& provider, Json& record, const std::string& id, std::uint32_t polls,
                             const SealJob& seal, const std::filesystem::path& ledger) {
    // The provider finished the job: it ran there, whatever becomes of its result here.
    record["ran"] = true;
    // A copy, because the record is edited below while the sealing input still points at the
    // request.
    const Json request = record.contains("request") ? record["request"] : Json(nullptr);
    auto checked = planner::check_provider_request(request, text_or_empty(record, "provider"));
    // The recorded request will not read any better next time: the job is closed, not left running.
    if (!checked)
        return record_final(provider, record, "failed",
                            "the job finished at " + provider.name + ", and its recorded request does not check: " +
                                checked.error(),
                            ledger, kStateNotRecorded);
    auto program = read_native_program(record);
    // Returned without a save, so the ledger file keeps the job as submitted.
    if (!program) return Error{redact_secrets(program.error(), provider.secrets)};
    auto names = read_qubit_names(record);
    if (!names) return Error{redact_secrets(names.error(), provider.secrets)};
    std::uint64_t shots = 0;
    // A missing or malformed count is passed on as 0.
    if (auto s = record.find("shots"); s != record.end() && s->is_number_unsigned()) shots = s->get<std::uint64_t>();
    auto result = provider.client->parse_result(id, *program, shots, *names);
    if (!result) {
        // What this side could not read or match says nothing of the job: it stays as it stands,
        // its faults not counted, for the next poll (or a desktop with more memory) to read.
        if (result.error().held_open != ProviderError::HeldOpen::No)
            return Error{redact_secrets(result_held_open(provider.name, result.error()), provider.secrets)};
        // An answer of the wrong kind is what the provider keeps answering: asking again reads
        // it again, so the job is closed with the provider's words instead of being asked forever.
        if (result_fault_is_final(result.error()))
            return record_final(provider, record, "failed",
                                "the job finished at " + provider.name + ", and its result does not read here: " +
                                    result.error().display(),
                                ledger, kStateNotRecorded);
        // A passing fault (the connection, a status, a refusal) may clear: asked again a few
        // times, then closed with the last one's words.
        const std::uint64_t faults = result_faults_of(record) + 1;
        // Kept in the record and saved below, so the count carries across polls made by different
        // processes. With a limit of 3, two faults return errors and the third closes the job.
        record["result_faults"] = faults;
        if (faults >= kMostResultFaults)
            return record_final(provider, record, "failed",
                                "the job finished at " + provider.name + ", and its result could not be fetched in " +
                                    std::to_string(faults) + " polls: " + result.error().display(),
                                ledger, kStateNotRecorded);
        (void)save_job_record(ledger, record);
        // The save above is best effort: should it fail, the caller still gets the fetch error,
        // and the next poll counts from the number last saved.
        return Error{redact_secrets(result.error().display(), provider.secrets) + " (the result was asked for " +
                     std::to_string(faults) + " of at most " + std::to_string(kMostResultFaults) +
                     " times)"};
    }

    // The input holds pointers to locals of this function, so `seal` must not keep them after it
    // returns.
    SealingInput input;
    input.request = &request;
    input.checked = &checked.value();
    input.sealing = prepare_sealing_record(record.contains("sealing") ? record["sealing"] : Json(nullptr), *program);
    input.id = id;
    input.polls = polls;
    input.result = &result.value();
    input.elapsed_ms = job_elapsed_ms(record);
    input.program = &program.value();
    auto sealed = seal(input);
    if (!sealed) {
        // A result its own check refuses is refused again at every poll: the job is closed as
        // failed with the check's words, and the provider's answer kept beside them.
        Json kept = unsealed_answer(result.value());
        // The provider's answer can hold text of its own, so its strings are redacted too before
        // they are stored.
        redact_json_strings(kept, provider.secrets);
        // Set before record_final, which writes the record out.
        record["provider_result"] = std::move(kept);
        return record_final(provider, record, "failed",
                            "the job finished at " + provider.name + ", and its result was not sealed: " + sealed.error(),
                            ledger, kStateNotRecorded);
    }
    record_job_done(record, std::move(sealed).value());
    // If this write fails, the file still says "submitted", so a later poll that reads it fetches
    // and seals the result again.
    if (auto written = save_job_record(ledger, record); !written) return Error{kStateNotRecorded + written.error()};
    return record_poll_answer(record);
}

}  // namespace

// "failed", "cancelled" and an unreadable state all come out as Other; the reply carries the
// detail.
PollAnswer record_poll_answer(const Json& record) {
    const std::string state = text_or_empty(record, "state");
    PollAnswer answer;
    answer.progress = state == "done" ? PollAnswer::Progress::Done
                      : state == "submitted" ? PollAnswer::Progress::Submitted
                                             : PollAnswer::Progress::Other;
    answer.reply = job_record_status(record);
    return answer;
}

// A record without names succeeds with an empty optional, which keeps "no names" apart from names
// that do not read. One bad entry refuses the whole map.
Result<std::optional<QubitNames>> read_qubit_names(const Json& record) {
    auto it = record.find("qubit_names");
    if (it == record.end()) return std::optional<QubitNames>();
    if (!it->is_object()) return Error{"the record's qubit names: invalid type: " + std::string(it->type_name()) + ", expected a map"};
    QubitNames names;
    for (auto m = it->begin(); m != it->end(); ++m) {
        const std::string& key = m.key();
        unsigned value = 0;
        // The whole key must be a number: "12" reads as 12, while "12a", "-1", an empty key and
        // "70000" are refused. The range check comes before the cast to 16 bits, which would
        // otherwise wrap 65536 to 0.
        auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), value);
        if (ec != std::errc() || end != key.data() + key.size() || key.empty() || value > 65535)
            return Error{"the record's qubit names: invalid value: \"" + key + "\", expected a qubit number 0 to 65535"};
        if (!m->is_string())
            return Error{"the record's qubit names: invalid type: " + std::string(m->type_name()) + ", expected a string"};
        names[static_cast<std::uint16_t>(value)] = m->get<std::string>();
    }
    return std::optional<QubitNames>(std::move(names));
}

// Works on a copy, so the text added here goes to the sealing input and not to the record. A null
// sealing, or one without a "compiled" object, comes back as it was.
Json prepare_sealing_record(const Json& sealing, const NativeProgram& program) {
    Json copy = sealing;
    if (copy.is_object())
        if (auto compiled = copy.find("compiled"); compiled != copy.end() && compiled->is_object() && !compiled->contains("qasm3"))
            (*compiled)["qasm3"] = targets::write_native_qasm(program);
    return copy;
}

// Changes the record in memory; the caller saves it. The charge has to be copied out before
// `sealed` is moved into the record.
void record_job_done(Json& record, Json sealed) {
    record["state"] = "done";
    // A charge nobody agreed to is said in the record as well as in the sealed result.
    if (sealed.is_object())
        if (auto result = sealed.find("result"); result != sealed.end() && result->is_object())
            if (auto cost = result->find("cost"); cost != result->end() && cost->is_object())
                if (auto said = cost->find("unconfirmed_charge"); said != cost->end() && said->is_string())
                    record["unconfirmed_charge"] = *said;
    record["sealed"] = std::move(sealed);
    record["finished_ms"] = clock_ms();
}

std::uint64_t job_elapsed_ms(const Json& record) {
    std::uint64_t submitted = 0;
    if (auto s = record.find("submitted_ms"); s != record.end() && s->is_number_unsigned()) submitted = s->get<std::uint64_t>();
    const std::uint64_t now = clock_ms();
    // The subtraction is unsigned, so a clock set back must not reach it: submitted at 5000 and
    // now 4000 gives 0, not a huge number that would pass any deadline.
    return now > submitted ? now - submitted : 0;
}

// The loop runs at most twice. The first pass may cancel an overdue job, and the second reads the
// status once more to see what the cancel did; every branch of that second pass returns.
Result<PollAnswer> poll_provider_job(OpenedProvider& provider, Json& record, const SealJob& seal,
                                     const std::filesystem::path& ledger) {
    // A record that is no longer "submitted" is answered as it stands, without asking the
    // provider.
    if (text_or_empty(record, "state") != "submitted" || !record.contains("state") || !record["state"].is_string())
        return record_poll_answer(record);
    auto id_value = record.find("id");
    if (id_value == record.end() || !id_value->is_string())
        return Error{"the record of " + text_or_empty(record, "handle") + " has no provider's id"};
    const std::string id = id_value->get<std::string>();
    std::uint32_t polls = 0;
    if (auto p = record.find("polls"); p != record.end() && p->is_number_unsigned())
        polls = static_cast<std::uint32_t>(p->get<std::uint64_t>());
    // Counted before the provider is asked, so the number handed to sealing includes this poll. It
    // reaches the file with whichever save comes next.
    ++polls;
    record["polls"] = polls;

    bool after_deadline_cancel = false;
    std::optional<double> deadline;
    for (;;) {
        auto status = provider.client->status(id);
        if (!status) {
            const ProviderError& e = status.error();
            // A provider that no longer knows the job ends it here; other status errors leave the
            // record open for another poll.
            if (e.kind == ProviderError::Kind::Provider && e.text == "not_found")
                return record_final(provider, record, "failed", provider.name + " no longer knows this job: " + e.reason, ledger,
                                    kStateNotRecorded);
            return Error{redact_secrets(e.display(), provider.secrets)};
        }
        const JobStatus& s = status.value();
        if (s.kind == JobStatus::Kind::Ended) {
            // The deadline wording is used when this call asked for the cancel. A job found
            // cancelled without that gets the general text below. `deadline` has a value here,
            // since the flag is set after it was checked.
            if (after_deadline_cancel && s.state == "cancelled") {
                const std::string text = qasm::with_code(
                    "J074", "cancelled at " + provider.name + ": it ran past its contract's deadline of " +
                                double_plain_text(*deadline / 1000.0) + " s, and nothing was sealed");
                return record_final(provider, record, "cancelled", text, ledger,
                                    "the job was cancelled at its deadline, and that could not be recorded: ");
            }
            // The ledger has two closing states for an ended job, so any state but "cancelled" is
            // stored as "failed", with the provider's own word kept in the text.
            return record_final(provider, record, s.state == "cancelled" ? "cancelled" : "failed",
                                s.state + " at " + provider.name + (s.reason.empty() ? "" : ": " + s.reason), ledger,
                                kStateNotRecorded);
        }
        // Tested after a deadline cancel as well: a job that finished before the cancel took hold
        // is still sealed.
        if (s.kind == JobStatus::Kind::Done) return seal_step(provider, record, id, polls, seal, ledger);
        // The cancel was accepted but the job still runs. It stays submitted, and a later poll
        // that finds it overdue asks for the cancel again.
        if (after_deadline_cancel) return record_poll_answer(record);

        deadline = deadline_ms(record);
        // Strictly greater: with a deadline of 60 s, 60000 ms elapsed lets the job run on and
        // 60001 cancels it.
        if (!deadline || !(static_cast<double>(job_elapsed_ms(record)) > *deadline)) return record_poll_answer(record);
        auto cancelled = provider.client->cancel(id);
        if (!cancelled) {
            // A provider that cannot cancel leaves the job running past its deadline, and it is
            // reported as submitted.
            if (cancelled.error().kind == ProviderError::Kind::Unsupported) return record_poll_answer(record);
            return Error{redact_secrets(cancelled.error().display(), provider.secrets)};
        }
        // Sends the loop round for its second and last status request.
        after_deadline_cancel = true;
    }
}

Result<PollAnswer> poll_and_record(OpenedProvider& provider, Json& record, const SealJob& seal,
                                   const std::filesystem::path& ledger) {
    auto answer = poll_provider_job(provider, record, seal, ledger);
    // Saves what poll_provider_job leaves unsaved, the poll count of a job still running; final
    // states were written on the way. A failed write is ignored, as it does not change the answer.
    if (answer && answer->progress == PollAnswer::Progress::Submitted) (void)save_job_record(ledger, record);
    return answer;
}

// Asks for the cancel first and then polls once, so the record reflects what the job did and not
// merely what was requested.
Result<PollAnswer> cancel_provider_job(OpenedProvider& provider, Json& record, const SealJob& seal,
                                       const std::filesystem::path& ledger) {
    if (text_or_empty(record, "state") != "submitted") return record_poll_answer(record);
    auto id_value = record.find("id");
    if (id_value == record.end() || !id_value->is_string())
        return Error{"the record of " + text_or_empty(record, "handle") + " has no provider's id"};
    auto cancelled = provider.client->cancel(id_value->get<std::string>());
    if (!cancelled) return Error{redact_secrets(cancelled.error().display(), provider.secrets)};
    auto step = poll_provider_job(provider, record, seal, ledger);
    // The job finished before the cancel reached it: its sealed result stands.
    if (step && step->progress == PollAnswer::Progress::Done) return record_poll_answer(record);
    // Looks at the record and not at `step`, because the poll may have returned an error, such as
    // a lost connection, after the cancel was already accepted. A state the poll closed itself is
    // left alone.
    if (text_or_empty(record, "state") == "submitted") {
        // Accepted is not stopped: the record says what is known.
        finish_job_record(record, "cancelled",
                          provider.name + " was asked to cancel the job and accepted; the job had not stopped when last seen");
        // The state written is final, so later polls answer from the record and do not ask the
        // provider again.
        if (auto written = save_job_record(ledger, record); !written)
            return Error{"the job was cancelled, and that could not be recorded: " + written.error()};
    }
    return record_poll_answer(record);
}

}  // namespace vop::qpu
