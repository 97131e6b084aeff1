/*
 * Answers the two pulse calls as JSON documents. The command reads the argument text into a
 * request, checks the request's numbers, dispatches on the operation's name, stamps the document
 * and seals it together with the request. The schedule call reads the program and shows its
 * waveforms without running anything. The check call takes a stored job, verifies its receipt,
 * plans and runs its request once more, and compares both results member by member. A failed read
 * or operation gives a plain error answer, which is not sealed.
 */
#include "pulse/operations.hpp"

#include <algorithm>
#include <set>

#include "dispatch/dispatch.hpp"
#include "job/documents.hpp"
#include "job/seal.hpp"
#include "json/json_write.hpp"
#include "pulse/job.hpp"
#include "pulse/plan.hpp"
#include "pulse/reader/program.hpp"
#include "pulse/schedule_json.hpp"
#include "qasm/checked_read.hpp"
#include "qasm/unroll/coded_message.hpp"
#include "registry/stamp.hpp"

namespace vop::pulse {

namespace {

// Walks down one member per name and returns a pointer into value, so value must outlive the
// result. A missing member or a step through something that is not an object gives nullptr, while
// a member holding JSON null gives a valid pointer.
const Json* at_path(const Json& value, std::initializer_list<const char*> path) {
    const Json* v = &value;
    for (const char* name : path) {
        if (!v->is_object()) return nullptr;
        auto it = v->find(name);
        if (it == v->end()) return nullptr;
        v = &*it;
    }
    return v;
}

std::string error_answer(const std::string& message) {
    Json answer = Json::object();
    answer["error"] = message;
    return compact_json_text(answer);
}

Json diagnostics_of(const PulseSchedule& schedule) {
    Json out = Json::array();
    for (const Diagnostic& w : schedule.warnings) out.push_back(qasm::write_diagnostics(w));
    return out;
}

}  // namespace

// The method member passes too, so a run's request can be shown unchanged; any other extra member
// is refused.
Result<Json> schedule_document(const Json& request) {
    if (request.is_object()) {
        for (const auto& [key, value] : request.items()) {
            if (key != "qasm" && key != "pulse" && key != "method") {
                return fail(qasm::with_code("J040", "\"" + key + "\": a schedule takes qasm and pulse"));
            }
        }
    }
    auto options = read_pulse_options(request);
    if (!options) return std::move(options).take_error();
    auto program = read_job_program(request, *options);
    if (!program) return std::move(program).take_error();
    const PulseSchedule& schedule = program->second;
    // Taken from the schedule itself and not from the drawn document, so the digests are the same
    // whether or not the waveforms are thinned below.
    Json calibration = calibration_digests(program->first, schedule);  // of the whole schedule
    std::uint64_t total = 0;
    for (const PulseWaveform& w : schedule.waveforms) total += w.samples.size();
    // The limit is on the sum over all waveforms, and exactly 65536 samples are still drawn in
    // full.
    const bool thinned = total > 65536;
    Json doc = schedule_json(schedule, thinned);
    if (thinned) {
        doc["decimated"] = "the waveforms hold " + std::to_string(total) +
                           " samples, more than 65536: each is drawn from every k-th sample (samples_every), which a "
                           "run does not do";
    }
    doc["answer"] = "schedule";
    doc["diagnostics"] = diagnostics_of(schedule);
    doc["calibration"] = std::move(calibration);
    return doc;
}

// Three findings are gathered independently: the receipt, the program digest and the rerun. A
// finding that is merely negative does not stop the check, so the document can report all three;
// only a step that cannot be carried out returns an error.
Result<Json> check_pulse_job(const Json& job) {
    const Json* request = job.is_object() ? at_path(job, {"request"}) : nullptr;
    const Json* given = job.is_object() ? at_path(job, {"result"}) : nullptr;
    if (request == nullptr || given == nullptr) {
        return fail(qasm::with_code("J040", "expected a pulse job as a host returns it: {\"request\", \"result\"}, the "
                                            "result with its receipt"));
    }
    const Json* method = at_path(*request, {"method"});
    if (method == nullptr || !method->is_string() || *method != "pulse") {
        return fail(qasm::with_code("J040", "the job is not a pulse run: its request's method is not \"pulse\""));
    }
    auto validity = verify_job(job);
    if (!validity) return std::move(validity).take_error();
    // Stays false when the request has no qasm text or the result carries no digest, so a missing
    // digest counts as a mismatch.
    bool program = false;
    if (const Json* qasm = at_path(*request, {"qasm"}); qasm != nullptr && qasm->is_string()) {
        const Json* digest = at_path(*given, {"pulse", "calibration", "program"});
        program = digest != nullptr && digest->is_string() &&
                  digest->get<std::string>() == blake3_hex(qasm->get<std::string>());
    }
    // With the largest possible budget, the memory comparison in plan_from_pulse_job can never
    // refuse the rerun.
    auto plan = plan_pulse_run(*request, ~std::uint64_t{0});
    if (!plan) return std::move(plan).take_error();
    auto recomputed = registry::run_job_request(*request, *plan);
    if (!recomputed) return std::move(recomputed).take_error();
    const Json& mine = *recomputed;

    // Differences in these members do not count; elapsed_ms, for one, varies from run to run. The
    // filter looks at top-level names only, so a nested member with one of these names is still
    // compared.
    static const std::set<std::string> skipped = {"energy", "engine", "provenance", "elapsed_ms", "receipt"};
    // The sorted union of both sides' names, so a member present on only one side is compared too,
    // and the differences come out in a fixed order.
    auto names_of = [](const Json& a, const Json& b) {
        std::vector<std::string> names;
        for (const Json* v : {&a, &b}) {
            if (!v->is_object()) continue;
            for (const auto& [key, value] : v->items()) names.push_back(key);
        }
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        return names;
    };
    // An absent member reads as null, which makes absent and explicit null equal in the
    // comparison.
    auto member_or_null = [](const Json& v, const std::string& name) {
        if (!v.is_object()) return Json(nullptr);
        auto it = v.find(name);
        return it == v.end() ? Json(nullptr) : *it;
    };
    std::vector<std::string> differences;
    // Differences are named at most two levels deep: a changed density_hash inside pulse is listed
    // as pulse.density_hash, and a change anywhere inside pulse.calibration as pulse.calibration.
    for (const std::string& name : names_of(*given, mine)) {
        if (skipped.count(name) != 0) continue;
        const Json g = member_or_null(*given, name);
        const Json r = member_or_null(mine, name);
        if (canonical_json(g) == canonical_json(r)) continue;
        // With an object on one side only there are no members to pair, so the whole member is
        // named.
        if (!g.is_object() || !r.is_object()) {
            differences.push_back(name);
            continue;
        }
        for (const std::string& sub : names_of(g, r)) {
            if (canonical_json(member_or_null(g, sub)) != canonical_json(member_or_null(r, sub))) {
                differences.push_back(name + "." + sub);
            }
        }
    }
    // The statement gives just the first failure, in the order receipt, program, rerun; the
    // separate fields below still show the others.
    std::string statement;
    if (!validity->valid) {
        statement = "the receipt does not verify: the result is not the one its key sealed";
    } else if (!program) {
        statement = "the result's program digest is not its request's text";
    } else if (!differences.empty()) {
        statement = "the receipt verifies, but running the request again here gives another result: ";
        for (std::size_t i = 0; i < differences.size(); ++i) statement += (i ? ", " : "") + differences[i];
    } else {
        statement = "the receipt verifies, the program is the one its digest names, and running the request again "
                    "here gives the same result, bit for bit";
    }
    Json doc = Json::object();
    doc["answer"] = "check";
    doc["verified"] = validity->valid && program && differences.empty();
    doc["signature"] = validity->valid;
    doc["key"] = validity->key;
    doc["program"] = program;
    doc["reproduced"] = differences.empty();
    doc["differences"] = differences;
    Json hashes = Json::object();
    const Json* g = at_path(*given, {"pulse", "density_hash"});
    const Json* r = at_path(mine, {"pulse", "density_hash"});
    hashes["given"] = g != nullptr ? *g : Json(nullptr);
    hashes["recomputed"] = r != nullptr ? *r : Json(nullptr);
    doc["density_hash"] = std::move(hashes);
    // The calibration shown is the recomputed one, not the one the stored result claims.
    const Json* cal = at_path(mine, {"pulse", "calibration"});
    doc["calibration"] = cal != nullptr ? *cal : Json(nullptr);
    doc["statement"] = statement;
    return doc;
}

Result<Json> run_pulse_op(const std::string& op, const Json& request) {
    if (auto checked = check_receipt_numbers(request); !checked) return fail(checked.error());
    // A placeholder failure that both operations overwrite; an unknown name returns before it is
    // looked at.
    Result<Json> doc = fail("");
    if (op == "schedule") {
        doc = schedule_document(request);
    } else if (op == "check") {
        doc = check_pulse_job(request);
    } else {
        return fail(qasm::with_code("J040", "no pulse call " + op + ": schedule or check"));
    }
    if (!doc) return doc;
    stamp_engine(*doc, "vop.rodavar.pulse/1");
    return doc;
}

// The request is moved into the sealed answer only after the operation has finished, because the
// operation reads it by reference.
std::string run_pulse_command(const SigningKey& key, const std::string& op, std::string_view args,
                              const RequestReader& read) {
    auto request = read(args);
    if (!request) return error_answer(request.error());
    auto doc = run_pulse_op(op, *request);
    if (!doc) return error_answer(doc.error());
    return compact_json_text(sealed_answer(key, std::move(*request), std::move(*doc)));
}

}  // namespace vop::pulse
