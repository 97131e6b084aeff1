// The job request check: every member that shapes a circuit job, read in a fixed order; the
// first refusal ends it.
#include "catalog/catalog.hpp"
#include "catalog/job_options.hpp"
#include "catalog/read_program.hpp"
#include "sim/fabric/option_reading.hpp"
#include "catalog/job_params.hpp"
#include "json/json_write.hpp"
#include "registry/registry.hpp"
#include "qasm/controls.hpp"
#include "qasm/elab.hpp"
#include "qasm/unroll/coded_message.hpp"

namespace vop::run {

namespace {

using UInt128 = unsigned __int128;

// A member that exists with a value other than null.
const Json* present(const Json& request, const char* name) {
    // An explicit null counts as absent, so {"noise": null} reads like a job without noise. The
    // pointer returned aims into the request itself and holds only while that request lives
    // unchanged.
    if (!request.is_object()) return nullptr;
    const auto it = request.find(name);
    if (it == request.end() || it->is_null()) return nullptr;
    return &*it;
}

// An "options" that is not an object gives null here without an error; step 18 of the check is
// where its kind gets refused.
const Json* controls_member(const Json& request) {
    const Json* options = present(request, "options");
    if (options == nullptr || !options->is_object()) return nullptr;
    return present(*options, "controls");
}

Error coded(std::string message, std::string_view code) { return fail(qasm::with_code(code, std::move(message))); }

// The front end's diagnostic is flattened to its text here, so callers pass the error on without
// adding a code. The flag pointer may be null when the caller does not need to know whether a
// controls form was used.
Result<qasm::Program> read_program(const std::string& text, bool whole, bool* controls_form_used = nullptr) {
    auto program = qasm::qasm_front_end(text, {}, whole, controls_form_used);
    if (!program) return fail(qasm::diagnostic_text(program.diagnostic()));
    return std::move(program).value();
}

// An absent member and "standard" pass at once. "whole" must pass two tests: the request must
// allow whole gates, and the named method must be one that holds them. Anything else, a non-string
// included, is refused with J003.
Status check_controls(const Json& request) {
    const Json* controls = controls_member(request);
    if (controls == nullptr) return {};
    if (controls->is_string() && controls->get<std::string>() == "standard") return {};
    if (controls->is_string() && controls->get<std::string>() == "whole") {
        if (!reads_gates_whole(request)) {
            return coded("options.controls \"whole\": this job runs standard gates, as one with a compile, noise, "
                         "mitigation, a device target or a named place on the fabric does; leave it out",
                         "J003");
        }
        // A missing method and one that is not a string both count as "auto" here; the wrong kind
        // is refused later, in step 18.
        const Json* method = present(request, "method");
        const std::string name = method != nullptr && method->is_string() ? method->get<std::string>() : "auto";
        if (name != "auto" && name != "statevector" && name != "exact") {
            return coded("options.controls \"whole\": " + name +
                             " runs standard gates; exact and statevector hold a gate whole",
                         "J003");
        }
        // Passing here does not settle how the program is read: that also needs the caller's
        // whole_gates, which job_reads_whole combines with the request.
        return {};
    }
    return coded("options.controls is \"whole\" or \"standard\", not " + quoted_json_value(*controls), "J003");
}

// With no whole gates held, the installed critique gives the estimate, or verdict_memory_bound
// when none is installed. A program with whole gates is measured by the standard gates it would
// lower to, since its own operation list is far shorter than that.
std::uint64_t verdict_memory(const qasm::Program& program, const JobServices& services) {
    if (!holds_gate_whole(program)) {
        return services.critique_for_job ? services.critique_for_job(program) : verdict_memory_bound(program);
    }
    const UInt128 gates = lowered_gate_count(program.ops);
    // The gate count may already be saturated at the top of 128 bits, so it is cut to 64 bits
    // before the qubits are added; otherwise the sum could wrap to a small number.
    const UInt128 capped = std::min<UInt128>(gates, ~std::uint64_t{0});
    const UInt128 sum = capped + program.num_qubits;
    // From 2^55 on, multiplying by 512 reaches 2^64 and no longer fits the result, so the largest
    // value is returned instead. Below that the product is exact: 10 gates on 3 qubits give 13 *
    // 512 = 6656 bytes.
    if (sum >= (UInt128{1} << 55)) return ~std::uint64_t{0};
    return static_cast<std::uint64_t>(sum * 512);
}


}  // namespace

std::string compile_message(std::string_view message) { return qasm::with_code("J006", "compile: " + std::string(message)); }

// Each element yields an entry, even a malformed one, whose missing parts become null, so the
// verdicts keep the positions of the passes. A value that is not an array gives an empty list,
// which is what a compile document without "passes" leads to.
std::vector<Json> compile_pass_verdicts(const Json& passes) {
    std::vector<Json> out;
    if (!passes.is_array()) return out;
    for (const Json& element : passes) {
        Json entry = Json::object();
        const Json* pass = element.is_object() && element.contains("pass") ? &element["pass"] : nullptr;
        entry["pass"] = pass != nullptr ? *pass : Json(nullptr);
        const Json* check = element.is_object() && element.contains("check") ? &element["check"] : nullptr;
        const bool has_verdict = check != nullptr && check->is_object() && check->contains("verdict");
        entry["verdict"] = has_verdict ? (*check)["verdict"] : Json(nullptr);
        out.push_back(std::move(entry));
    }
    return out;
}

// For example, 3 qubits and a single two-qubit operation give 512 + 72 + 256 + 24 = 864 bytes. The
// sum runs in 128 bits and is clamped to the largest 64-bit value at the end.
std::uint64_t verdict_memory_bound(const qasm::Program& program) {
    UInt128 bytes = 512 + UInt128{24} * program.num_qubits;
    for (const qasm::Op& op : program.ops) bytes += 256 + UInt128{12} * op.qubits.size();
    return bytes > ~std::uint64_t{0} ? ~std::uint64_t{0} : static_cast<std::uint64_t>(bytes);
}

unsigned __int128 lowered_gate_count(std::span<const qasm::Op> ops) {
    const UInt128 most = ~UInt128{0};
    UInt128 total = 0;
    for (const qasm::Op& op : ops) {
        // Qubits beyond the kind's own arity are its controls: a kind of arity 1 acting on 4
        // qubits has 3 of them, and controlled_gate_count prices it. An operation with no extra
        // qubits counts as one gate.
        const std::uint32_t arity = qasm::gate_arity(op.kind);
        const UInt128 count = op.qubits.size() > arity
                                  ? qasm::controlled_gate_count(op.kind, op.params, op.qubits.size() - arity)
                                  : UInt128{1};
        // Comparing the room left with the count avoids the addition that would wrap; once the
        // total reaches the maximum it stays there.
        total = most - total < count ? most : total + count;
    }
    return total;
}

// Presence alone decides for these members, so even an empty "compile" object forces standard
// gates. An "intent" is not among them: check_job reads such a program whole first and reads it
// again only if a whole gate was really held.
bool reads_gates_whole(const Json& request) {
    for (const char* member : {"compile", "noise", "mitigate", "target", "provider"}) {
        if (present(request, member) != nullptr) return false;
    }
    // A fabric option that cannot be read counts as not whole, and its error is dropped here; step
    // 18 reads the option again and reports it.
    auto fabric = read_fabric_option(request);
    if (!fabric || fabric->kind != FabricOption::Kind::Auto) return false;
    const Json* controls = controls_member(request);
    return !(controls != nullptr && controls->is_string() && controls->get<std::string>() == "standard");
}

namespace {

// The services are made on the first call and start with the registry alone; the function members
// stay empty until install_job_services fills them, and an empty one is tested before it is
// called.
JobServices& installed_services() {
    static JobServices services = [] {
        JobServices s;
        s.registry = &registry::builtin_registry();
        return s;
    }();
    return services;
}

}  // namespace

const JobServices& builtin_job_services() { return installed_services(); }

// The shared object is changed in place, so a reference already taken from builtin_job_services
// sees the new services too. Nothing here locks it, which is why filling must not overlap with a
// job check.
void install_job_services(const std::function<void(JobServices&)>& fill) { fill(installed_services()); }

namespace {

// Whether the check reads the program with gates held whole for a caller whose method holds
// them whole.
bool job_reads_whole(const Json& request, bool whole_gates) { return whole_gates && reads_gates_whole(request); }

// The check; `same_in_standard`, when given, says whether the program reads the same in
// standard gates.
Result<CircuitJob> check_job(const Json& request, const JobServices& services, bool whole_gates,
                             bool* same_in_standard, const ProgramReader* reader = nullptr,
                             const ReadProgram* already = nullptr) {
    // 1. Sets.
    if (present(request, "programs") != nullptr || present(request, "sweep") != nullptr) {
        return coded("this request is a set (\"programs\" or \"sweep\"): it runs as a set, one item at a time, where "
                     "sets are taken (the job service, or vop-quantum run and submit)",
                     "J007");
    }
    // 2. Controls.
    if (auto controls = check_controls(request); !controls) return std::move(controls).take_error();
    // 3. Provider.
    if (present(request, "provider") != nullptr) {
        return coded("this job names a provider: it runs on the person's own device, through a host that holds their "
                     "credentials (vop-quantum run --provider NAME, the run_on_provider tool of vop-quantum mcp, or "
                     "the desktop app); this host's methods do not reach providers",
                     "J002");
    }
    // 4. Program text.
    const Json* qasm_member = present(request, "qasm");
    if (qasm_member == nullptr || !qasm_member->is_string()) {
        return coded("a job needs \"qasm\": an OpenQASM 3 program", "J001");
    }
    // 5. Parameters. A text that binds nothing is read where it stands, not copied.
    const std::string& written = qasm_member->get_ref<const std::string&>();
    std::optional<std::string> changed;  // the text bound or repaired
    // Binding comes before repair and reading, so both of those steps see the bound text.
    if (const Json* params = present(request, "params"); !binds_nothing(written, params)) {
        auto bound = bind_params(written, params);
        if (!bound) return std::move(bound).take_error();
        changed = std::move(bound).value();
    }
    // From here on `text` names the program text in force, either the request's own string or
    // `changed`. Whoever replaces the text must also point this at the new one, as the repair step
    // does.
    const std::string* text = changed ? &*changed : &written;
    CircuitJob job;
    // 6. Repair.
    const Json* repair = present(request, "repair");
    // "repair": false means the same as leaving it out; other values, true included, go on to the
    // repair service.
    if (repair != nullptr && !(repair->is_boolean() && !repair->get<bool>())) {
        if (repair->is_object() && repair->contains("proposed")) {
            return coded("a job's repair takes the person's choices, not a proposal: check a proposal with repair_qasm "
                         "first",
                         "J022");
        }
        if (!services.repair_program) return coded("repair: this build has no mechanical repair yet", "J022");
        auto answer = services.repair_program(*text, *repair);
        if (!answer) return std::move(answer).take_error();
        // An answer without a "qasm" string leaves the text as it was, and the record below then
        // holds that unrepaired text.
        if (answer->is_object() && answer->contains("qasm") && (*answer)["qasm"].is_string()) {
            changed = (*answer)["qasm"].get<std::string>();
            text = &*changed;
        }
        // The record keeps the text that is actually read next, after binding and repair, with
        // null for what the answer did not supply.
        Json record = Json::object();
        record["qasm"] = *text;
        record["repairs"] = answer->is_object() && answer->contains("repairs") ? (*answer)["repairs"] : Json(nullptr);
        record["needs_person"] =
            answer->is_object() && answer->contains("needs_person") ? (*answer)["needs_person"] : Json(nullptr);
        job.repair = std::move(record);
    }
    // 7. Reading.
    const bool read_whole = job_reads_whole(request, whole_gates);
    // Only the front end path below sets this. It stays false for a program taken over or streamed
    // by a reader, neither of which makes a difference between the two ways of reading.
    bool controls_form_used = false;
    // A program read earlier is reused only if its text equals the one in force now, so a binding
    // or repair that alters the text forces a new read. When whole gates are wanted, the earlier
    // reading must also be marked as the same in whole form.
    const bool taken = already != nullptr && already->program != nullptr && already->text == *text &&
                       (!read_whole || already->same_whole);
    // The choice runs from reuse, through the caller's reader, to the front end. Reuse copies the
    // program, leaving the earlier one intact for others. The reader gives standard gates, so it
    // is passed over when gates are to be held whole.
    auto program = taken ? Result<qasm::Program>(*already->program)
                   : reader != nullptr && !read_whole ? (*reader)(*text)
                                                      : read_program(*text, read_whole, &controls_form_used);
    if (!program) return std::move(program).take_error();
    // A standard reading trivially equals itself; a whole reading does so only when no controls
    // form came into play.
    if (same_in_standard != nullptr) *same_in_standard = !read_whole || !controls_form_used;
    const Json* intent = present(request, "intent");
    // 8. Whole gates under an intent are read again in standard gates.
    if (intent != nullptr && holds_gate_whole(*program)) {
        program = read_program(*text, false);
        if (!program) return std::move(program).take_error();
        // The job now holds the standard reading itself, so it serves a later request for standard
        // gates, although check_job_once still records it as read whole.
        if (same_in_standard != nullptr) *same_in_standard = true;
    }
    job.program = std::move(program).value();
    // The warnings are copied before any compile replaces the program, so those of the source text
    // stay with the job.
    job.warnings = job.program.warnings;
    // 9. Intents.
    if (intent != nullptr) {
        if (!services.check_intents) return coded("intent: this build checks no intents yet", "J020");
        // Intents are checked against the bit count of the program as written, before the compile
        // step can replace it.
        if (auto checked = services.check_intents(*intent, job.program.num_bits); !checked) return std::move(checked).take_error();
    }
    // 10. Verdict memory.
    const Json* verdict = present(request, "verdict");
    if (verdict != nullptr && !verdict->is_boolean()) {
        return coded("\"verdict\" is true or false, not " + quoted_json_value(*verdict), "J003");
    }
    // An intent asks for a verdict by itself, so "verdict": false beside an intent still sets this
    // memory. The measure is taken on the program before compiling.
    if (intent != nullptr || (verdict != nullptr && verdict->is_boolean() && verdict->get<bool>())) {
        job.verdict_memory = verdict_memory(job.program, services);
    }
    // 11. Compile.
    if (const Json* compile = present(request, "compile")) {
        // compile_message already attaches J006, so this goes through plain fail; using coded
        // would attach a code twice.
        if (!services.compile) return fail(compile_message("this build has no compile pipeline yet"));
        auto compiled = services.compile(*compile, job.program);
        if (!compiled) return std::move(compiled).take_error();
        // The member and the pass verdicts are taken while `compiled` is still whole; its program
        // is moved out last.
        job.compiled = write_compiled_member(*compiled);
        const Json& document = compiled->document;
        job.pass_verdicts = compile_pass_verdicts(document.is_object() && document.contains("passes")
                                                      ? document["passes"]
                                                      : Json(nullptr));
        // The compiled program replaces the one read, so the qubit count, the observables, the
        // amplitudes and the mitigation check below all refer to it.
        job.program = std::move(compiled->program);
    }
    // 12. Observables and amplitudes, against the program now in force.
    const std::uint32_t n = job.program.num_qubits;
    if (const Json* observables = present(request, "observables")) {
        if (!observables->is_array()) return coded("\"observables\" is a list", "J003");
        // The length is tested before any element is read, so an oversized list is refused without
        // parsing it. The codes differ on purpose: J003 for a wrong form, J005 for too many.
        if (observables->size() > 256) return coded("at most 256 observables", "J005");
        auto read = read_observables(*observables, n);
        if (!read) return coded(read.error(), "J003");
        job.observables = std::move(read).value();
    }
    if (const Json* amplitudes = present(request, "amplitudes")) {
        const std::string shape = "\"amplitudes\" is a list of at most 64 bit strings";
        if (!amplitudes->is_array()) return coded(shape, "J003");
        if (amplitudes->size() > 64) return coded(shape, "J005");
        auto read = read_amplitude_requests(*amplitudes, n);
        if (!read) return coded(read.error(), "J003");
        job.amplitudes = std::move(read).value();
    }
    // 13. Shots.
    const bool asks_values = !job.observables.empty() || !job.amplitudes.empty();
    // Lists that are present but empty ask for no values: {"observables": []} still gets 1024
    // shots, while one observable brings the default down to 0.
    job.shots = asks_values ? 0 : 1024;
    if (const Json* shots = present(request, "shots")) {
        // Only an absent member takes the default: a count given wrong is the person's mistake.
        const auto given = whole_number(*shots);
        if (!given) {
            return coded("\"shots\" is a whole number from 0 to 1000000, not " + quoted_json_value(*shots), "J003");
        }
        job.shots = *given;
    }
    if (job.shots > 1000000) return coded(std::to_string(job.shots) + " shots; at most 1000000", "J005");
    // Zero shots are fine beside an observable or an amplitude; without either, the run would have
    // no answer to give.
    if (job.shots == 0 && !asks_values) {
        return coded("the job asks for nothing: give shots, observables or amplitudes", "J004");
    }
    // 14. Noise.
    const registry::Registry& held = services.registry != nullptr ? *services.registry : registry::builtin_registry();
    // The noise is read against the registry of these services, or the built-in one when they name
    // none. The channel indices it returns refer to that same registry, so the loop below must
    // look them up in `held` too.
    auto noise = noise::read_noise_model(held.channels, request);
    if (!noise) return std::move(noise).take_error();
    // job.noise stays empty unless the request gave a model; the mitigation check relies on this
    // through has_value().
    if (noise->given) job.noise = *noise;
    job.noise_channel_uses = noise->channels;
    // 15. Registered channels.
    const Json* mitigate = present(request, "mitigate");
    for (const NoiseChannelUse& use : job.noise_channel_uses) {
        // The index is tested before the lookup, so an index past the end is skipped instead of
        // read. Built-in channels are skipped as well, since the refusals below concern registered
        // ones alone.
        if (use.index >= held.channels.size() ||
            held.channels[use.index].origin != registry::ComponentOrigin::Registered) {
            continue;
        }
        if (intent != nullptr) {
            return coded("intent: this job's noise names a registered channel, and the intent checks model the "
                         "built-in channels alone; run it without the intent, or with the built-in channels",
                         "J065");
        }
        if (mitigate != nullptr) {
            return coded("mitigate: the mitigation models the built-in channels alone, and this job's noise names a "
                         "registered channel",
                         "J008");
        }
        // One registered channel settles the matter: the refusals depend on the intent and the
        // mitigation, not on which channel it is, so later uses need no look.
        break;
    }
    // 16. Seed. A seed that is not a whole number still gives 1, as stored jobs were run with it.
    if (const Json* seed = present(request, "seed")) job.seed = whole_number(*seed).value_or(1);
    // 17. Mitigation.
    if (mitigate != nullptr) {
        if (present(request, "target") != nullptr) {
            return coded("mitigate: a device target's noise is the device's own; mitigation runs under the job's "
                         "\"noise\" model",
                         "J008");
        }
        if (!services.read_mitigate_options) {
            return coded(mitigate_message("this build has no error mitigation yet"), "J008");
        }
        // The mitigation reader takes the job's seed, so the seed step has to come first.
        auto options = services.read_mitigate_options(*mitigate, job.seed);
        if (!options) return coded(options.error(), "J008");
        // The check sees the final state of the job: the program after any compile, whether noise
        // was given, and the shots after the default was applied. Moving it earlier would judge
        // values that can still change.
        if (auto checked = check_mitigation_request(*options, job.program, job.noise.has_value(),
                                                    job.observables.size(), job.shots);
            !checked) {
            return coded(checked.error(), "J008");
        }
        // The job keeps the request's own JSON and not the options just read, so a later user of
        // the member has to read it again with the same seed.
        job.mitigate = *mitigate;
    }
    // 18. Method, options and the place on the fabric, each refused when of the wrong kind, so
    // that no job runs other than it was written.
    const Json* method = present(request, "method");
    if (method != nullptr && !method->is_string()) {
        return coded("\"method\" is a method's name such as \"auto\" or \"statevector\", not " +
                         compact_json_text(*method),
                     "J003");
    }
    job.named_method = method != nullptr ? method->get<std::string>() : "auto";
    const Json* options = present(request, "options");
    if (auto kinds = check_option_kinds(options); !kinds) return std::move(kinds).take_error();
    if (options != nullptr) job.options = *options;
    // Only the refusal matters here, and the value read is dropped. This is also where an error
    // that reads_gates_whole passed over comes to light.
    if (auto fabric = read_fabric_option(request); !fabric) return std::move(fabric).take_error();
    return job;
}

}  // namespace

Result<CircuitJob> check_job_request(const Json& request, const JobServices& services, bool whole_gates) {
    return check_job(request, services, whole_gates, nullptr);
}

// whole_gates is fixed to false, because check_job passes a reader over when gates are read whole;
// this way the given reader is the one that runs.
Result<CircuitJob> check_job_request_read(const Json& request, const JobServices& services, const ProgramReader& read) {
    return check_job(request, services, false, nullptr, &read);
}

Result<CheckedJob> check_job_once(const Json& request, const JobServices& services, bool whole_gates) {
    return check_job_once(request, services, whole_gates, ReadProgram{});
}

Result<CheckedJob> check_job_once(const Json& request, const JobServices& services, bool whole_gates,
                                  const ReadProgram& read) {
    CheckedJob checked;
    auto job = check_job(request, services, whole_gates, &checked.same_in_standard, nullptr, &read);
    if (!job) return std::move(job).take_error();
    checked.job = std::move(job).value();
    // The same test with the same arguments as inside the check, so the flag matches how the
    // program was first read.
    checked.whole = job_reads_whole(request, whole_gates);
    return checked;
}

// The request itself is not compared, so the caller must pass the one the job was checked from. A
// job read whole may serve a standard request if the reading made no difference; a standard one
// never serves a whole request, as nothing was recorded about how whole gates would read.
bool checked_job_serves(const CheckedJob& checked, const Json& request, bool whole_gates) {
    const bool whole = job_reads_whole(request, whole_gates);
    return checked.whole == whole || (!whole && checked.same_in_standard);
}

}  // namespace vop::run
