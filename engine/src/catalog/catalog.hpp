// The catalogue of the circuit methods (what each declares in words), their descriptions for a
// memory budget, and the readers of a job request: observables, amplitude requests, the
// mitigation request and the whole-job check.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "job/compile_outcome.hpp"
#include "catalog/run_method.hpp"
#include "sim/noisy/density.hpp"
#include "sim/statevector/readouts.hpp"

namespace vop::run {

// The catalogue entry {"accuracy", "circuits", "answers", "options"} of the circuit method of
// that exact name; an empty object for any other name.
Json method_catalog_entry(std::string_view name);

// The method's description for a memory budget: its name, catalogue texts and the largest
// problem it takes.
Json method_description(std::string_view name, std::uint64_t memory_budget);

}  // namespace vop::run

namespace vop::run {

// One element of a job's "observables": a Pauli string, or {"pauli": ..., "coeff": ...}, read
// against the program's qubit count n.
Result<Observable> read_observable(const Json& element, std::uint32_t n);
// The first element that does not read gives the message.
Result<std::vector<Observable>> read_observables(const Json& elements, std::uint32_t n);

// One element of "amplitudes": a text of n characters "0" or "1", qubit n-1 first.
Result<std::string> read_amplitude_request(const Json& element, std::uint32_t n);
Result<std::vector<std::string>> read_amplitude_requests(const Json& elements, std::uint32_t n);

}  // namespace vop::run

namespace vop::run {

// The fit that takes noise-scaled values back to the scale zero.
enum class Extrapolation : std::uint8_t { richardson = 0, linear = 1, exponential = 2 };

// A job's "mitigate" member as its reader gives it (every field filled, defaults included);
// made once per request and read-only afterwards.
struct MitigateOptions {
    std::string method;             // "zne", "pea", "pec", "cdr", "vd" or "readout"
    std::uint64_t shots = 10000;    // per circuit
    std::uint64_t seed = 1;         // of the simulated shots and of the learning
    std::uint64_t samples = 200;    // pec
    std::uint64_t training = 16;    // cdr
    std::uint64_t keep = 2;         // cdr
    std::uint32_t learn_shots = 60000;  // pea and pec
    std::vector<double> factors{};  // noise scales, in the request's order
    Extrapolation extrapolation = Extrapolation::richardson;
};

// "mitigate: " and the message.
std::string mitigate_message(std::string_view message);

// Whether this job can be mitigated at all: noise, measurements only at the end, at most 8
// qubits, the answers it corrects and at most 3e10 units of work. Messages begin "mitigate: ".
Status check_mitigation_request(const MitigateOptions& options, const qasm::Program& program, bool has_noise,
                                std::uint64_t observables, std::uint64_t shots);

}  // namespace vop::run

namespace vop::run {

// The services of the registry and of the subsystems the job check calls: repair, intents,
// compile, noise models, mitigation options and the critique's memory estimate. An empty
// service refuses what needs it, saying what is missing.
struct JobServices {
    // The program text and the "repair" value; an object with "qasm", "repairs" and
    // "needs_person", or a coded message.
    std::function<Result<Json>(std::string_view text, const Json& repair)> repair_program;
    // The "intent" value and the program's bit count; J020 messages.
    std::function<Status(const Json& intent, std::uint32_t bits)> check_intents;
    // After the run: the verdict of a request that asks one (an "intent", or "verdict": true),
    // judged within the plan's memory budget; null when it asks none.
    std::function<Result<Json>(const Json& request, const Json& result, std::uint64_t budget)> judge_result;
    // The "compile" value and the program; a failure is final (compile_message applied).
    std::function<Result<vop::CompileOutcome>(const Json& compile, const qasm::Program& program)> compile;
    // The registry whose compile passes and noise channels the job uses.
    const registry::Registry* registry = nullptr;
    // The "mitigate" value and the job's seed.
    std::function<Result<MitigateOptions>(const Json& mitigate, std::uint64_t seed)> read_mitigate_options;
    // The bytes a verdict's check of the program needs; when empty, a bound that counts every
    // operation stands in.
    std::function<std::uint64_t(const qasm::Program& program)> critique_for_job;
    // The mitigation of a job after its own run, called by the dispatch: the program, the job's
    // noise, its observables, the options read again and the result's "counts" (null when it
    // wrote none); the "mitigation" object, or a message without the job code.
    std::function<Result<Json>(const qasm::Program& program, const noisy::NoiseStrengths& noise,
                               std::span<const Observable> observables, const MitigateOptions& options,
                               const Json* counts)>
        run_mitigation;
};

// The services of this build.
const JobServices& builtin_job_services();

// The subsystems above the job check give it their services here: once, at start-up, before
// any job is checked (the desktop's entry does it for every mode). Until then a service that is
// not given refuses what needs it.
void install_job_services(const std::function<void(JobServices&)>& fill);

// A circuit job request checked member by member into the job that planning and the run take,
// or refused with one coded message. `whole_gates`: the caller's method holds gates whole.
Result<CircuitJob> check_job_request(const Json& request, const JobServices& services, bool whole_gates);

// The same check in standard gates with the program read by `read` in place of the front end
// (a reader that streams it and keeps only what its run needs): the job `read` lets it make.
using ProgramReader = std::function<Result<qasm::Program>(const std::string& text)>;
Result<CircuitJob> check_job_request_read(const Json& request, const JobServices& services, const ProgramReader& read);

// Whether the job may run its program with gates held whole.
bool reads_gates_whole(const Json& request);

// A job checked once, carried from its plan to its run so that its program is read once.
struct CheckedJob {
    CircuitJob job;
    bool whole = false;              // its program was read with gates held whole
    bool same_in_standard = true;    // reading it in standard gates gives the same job
    OnceValue clifford_check;        // the Clifford check of its plan, for its run
};

// check_job_request, the job kept with how its program was read.
Result<CheckedJob> check_job_once(const Json& request, const JobServices& services, bool whole_gates);

// Whether check_job_request(request, services, whole_gates) would give the checked job: the
// same request, read the same way or in a way that made no difference.
bool checked_job_serves(const CheckedJob& checked, const Json& request, bool whole_gates);

// Standard gates the operations make once lowered, saturating.
unsigned __int128 lowered_gate_count(std::span<const qasm::Op> ops);

// "compile: " and the message, with J006.
std::string compile_message(std::string_view message);

// One {"pass", "verdict"} per element of a compile document's "passes".
std::vector<Json> compile_pass_verdicts(const Json& passes);

// 512, plus 24 per qubit, plus 256 and 12 per qubit of each operation: what a verdict's check
// can need at most, while no critique is installed.
std::uint64_t verdict_memory_bound(const qasm::Program& program);

}  // namespace vop::run
