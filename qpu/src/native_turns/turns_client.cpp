/*
 * Turns a native program into the ion service's job JSON, sends it, and turns the service's
 * answers back into this program's terms. Submitting, polling and reading a result are separate
 * calls linked by the job id alone, so the caller passes the same program to submit and to
 * parse_result. The job body and the outcome check both take their qubit count from one helper,
 * which keeps the two in step. Requests go through send, which adds the key, and failures come
 * back as ProviderError values. The builder at the end gathers the settings and checks the address
 * before a client exists.
 */
#include "native_turns/turns_client.hpp"

#include <cmath>

#include "lib/execution.hpp"
#include "lib/number_text.hpp"
#include "lib/percent_encode.hpp"
#include "lib/redaction.hpp"
#include "service_core/service_core.hpp"
#include "registry/open_provider.hpp"

namespace vop::qpu {

namespace {

using targets::NativeGateKind;

// The power of two is exact as a double, so the division is the one place rounding could enter: m
// = 3, k = 3 gives 3 / 8 = 0.375 of a turn.
double turn_value(Dyadic t) { return static_cast<double>(t.m) / std::ldexp(1.0, t.k); }

// The qubits a job body names: one past the highest measured or acted on.
std::uint64_t turns_job_qubits(const NativeProgram& program) {
    // Measured qubits count even when no gate touches them. With final_layout {0, 5} and a zz on 2
    // and 7 the result is 8; with no gates and nothing measured it stays 0.
    std::uint64_t qubits = 0;
    for (auto m : program.final_layout) qubits = std::max<std::uint64_t>(qubits, std::uint64_t{m} + 1);
    for (const auto& g : program.gates) {
        qubits = std::max<std::uint64_t>(qubits, std::uint64_t{g.a} + 1);
        // g.b has a meaning for pair gates alone, so a one-qubit gate's second field must not
        // raise the count.
        if (targets::native_gate_is_pair(g.kind)) qubits = std::max<std::uint64_t>(qubits, std::uint64_t{g.b} + 1);
    }
    return qubits;
}

}  // namespace

ProviderOr<Json> NativeTurnsClient::send(HttpRequest request) const {
    // The key header is set here for each request the class makes, and secrets_ goes along with
    // it, so callers pass just their own extra headers.
    return service_exchange(transport_, std::move(request), {{"Authorization", "apiKey " + s_.api_key}, {"Accept", "application/json"}},
                            secrets_);
}

ProviderOr<Json> NativeTurnsClient::turns_job_body(const NativeProgram& program, std::uint64_t shots) const {
    // The basis and the gates are checked separately, because a program read from a document can
    // declare gpizz and still list a gate of another kind. That gate is refused in the loop below,
    // before anything is sent.
    if (program.basis != NativeBasis::gpizz) return ProviderError::configuration("this service runs gpi, gpi2 and zz");
    Json circuit = Json::array();
    for (const auto& g : program.gates) {
        Json o = Json::object();
        if (g.kind == NativeGateKind::Gpi || g.kind == NativeGateKind::Gpi2) {
            o["gate"] = g.kind == NativeGateKind::Gpi ? "gpi" : "gpi2";
            // One-qubit gates carry a single "target" and a "phase", while zz carries a "targets"
            // pair and an "angle". Both numbers are fractions of a turn, not radians.
            o["target"] = g.a;
            o["phase"] = turn_value(g.first);
        } else if (g.kind == NativeGateKind::Zz) {
            o["gate"] = "zz";
            o["targets"] = Json::array({g.a, g.b});
            o["angle"] = turn_value(g.first);
        } else {
            return ProviderError::configuration(debug_form(g) + " is not one of this service's native gates");
        }
        circuit.push_back(std::move(o));
    }
    Json body = Json::object();
    body["type"] = "ionq.circuit.v1";
    body["backend"] = s_.backend;
    body["shots"] = shots;
    body["settings"] = Json{{"error_mitigation", Json{{"debiasing", false}}}};
    Json input = Json::object();
    input["gateset"] = "native";
    // parse_result recomputes this same number to decide which outcomes are possible, so a change
    // here must go through the shared helper.
    input["qubits"] = turns_job_qubits(program);
    input["circuit"] = std::move(circuit);
    body["input"] = std::move(input);
    // A noise model set for another backend is left out of the body without an error.
    if (s_.backend == "simulator" && s_.noise) body["noise"] = Json{{"model", *s_.noise}};
    return body;
}

ProviderOr<DeviceDescription> NativeTurnsClient::describe() {
    auto answer = send(HttpRequest{s_.base_url + "/backends/" + s_.backend, {}, std::nullopt, HttpMethod::Get});
    if (!answer) return answer.error();
    auto q = answer_member(answer.value(), "qubits");
    if (!q) return q.error();
    const auto count = json_whole_unsigned(*q.value());
    // The upper bound makes the cast to 16 bits below lossless and keeps qubit positions inside a
    // 64-bit outcome number.
    if (!count || *count < 1 || *count > 64) return ProviderError::answer("qubits");
    DeviceDescription d;
    // Provenance is filled in for the simulator alone, and an unset noise model is named "ideal"
    // there.
    if (s_.backend == "simulator") {
        d.provenance.kind = Provenance::Kind::Simulator;
        d.provenance.name = "native-turns simulator, noise " + s_.noise.value_or("ideal");
    }
    d.device = "native-turns:" + s_.backend;
    d.map = complete_coupling_map(static_cast<std::uint16_t>(*count));
    d.basis = NativeBasis::gpizz;
    return d;
}

ProviderOr<BillingStatement> NativeTurnsClient::billing() {
    // The statement is built from a fresh device description, so this costs a request and fails
    // whenever describe does.
    auto d = describe();
    if (!d) return d.error();
    return builtin_billing_statement("native-turns", d.value());
}

ProviderOr<std::string> NativeTurnsClient::submit(const NativeProgram& program, std::uint64_t shots) {
    auto body = turns_job_body(program, shots);
    if (!body) return body.error();
    // The replace handler makes dump substitute invalid UTF-8, such as in a configured backend
    // name, where the default handler would throw.
    auto answer = send(HttpRequest{s_.base_url + "/jobs", {{"Content-Type", "application/json"}},
                                   body.value().dump(-1, ' ', false, Json::error_handler_t::replace), HttpMethod::Post});
    if (!answer) return answer.error();
    return submitted_job_id(answer.value(), "id");
}

ProviderOr<JobStatus> NativeTurnsClient::status(const std::string& job) {
    auto url = job_url(s_.base_url + "/jobs/", job);
    if (!url) return url.error();
    auto answer = send(HttpRequest{url.value(), {}, std::nullopt, HttpMethod::Get});
    if (!answer) return answer.error();
    auto s = answer_string(answer.value(), "status");
    if (!s) return s.error();
    const std::string& text = *s.value();
    JobStatus out;
    // These three words keep the job waiting and "completed" finishes it. Any other word counts as
    // ended, with the word kept as the state so the caller can see it.
    if (text == "submitted" || text == "ready" || text == "started") {
        out.kind = JobStatus::Kind::Waiting;
    } else if (text == "completed") {
        out.kind = JobStatus::Kind::Done;
    } else {
        out.kind = JobStatus::Kind::Ended;
        out.state = text;
        // The failure object is the service's own text and may echo the key, so it is redacted
        // before it becomes the reason. Without that member the reason stays as it was.
        if (auto f = answer.value().find("failure"); f != answer.value().end()) out.reason = redacted_compact(*f, secrets_);
    }
    return out;
}

ProviderOr<ProviderResult> NativeTurnsClient::parse_result(const std::string& job, const NativeProgram& program,
                                                           std::uint64_t shots, const std::optional<QubitNames>&) {
    const std::size_t bits = program.final_layout.size();
    // The table holds 2^bits doubles; the counting everywhere else stops at 26 bits.
    if (bits > 26) return tally_outcomes(static_cast<unsigned>(bits), {}).error();
    auto url = job_url(s_.base_url + "/jobs/", job);
    if (!url) return url.error();
    auto job_answer = send(HttpRequest{url.value(), {}, std::nullopt, HttpMethod::Get});
    if (!job_answer) return job_answer.error();
    // The id is compared before the probabilities are fetched, so an answer about another job
    // stops here.
    if (auto own = answer_for_job(job_answer.value(), "id", job); !own) return own.error();
    // Energy is optional: a missing or oddly typed "stats" or "kwh" leaves it empty and the result
    // is still read.
    std::optional<double> energy;
    if (job_answer.value().is_object())
        if (auto stats = job_answer.value().find("stats"); stats != job_answer.value().end() && stats->is_object())
            if (auto kwh = stats->find("kwh"); kwh != stats->end() && kwh->is_number()) energy = kwh->get<double>();
    auto answer =
        send(HttpRequest{url.value() + "/results/probabilities", {}, std::nullopt, HttpMethod::Get});
    if (!answer) return answer.error();
    if (!answer.value().is_object()) return ProviderError::answer("probabilities is not a map");
    // At the limit of 26 bits this is 2^26 doubles, 512 MiB.
    std::vector<double> table(std::size_t{1} << bits, 0.0);
    // Outcomes are over the qubits the job body named: one at or past 2^qubits is no outcome of it.
    const std::uint64_t qubits = turns_job_qubits(program);
    for (const auto& [key, value] : answer.value().items()) {
        auto number = read_decimal_u64(key);
        if (!number) return ProviderError::counts("outcome " + key + " is not a decimal integer");
        // Shifting a 64-bit number by 64 is undefined, and at that width any number fits, hence
        // the first test. For 3 qubits, 7 >> 3 is 0 and passes, while 8 >> 3 is 1 and is refused.
        if (qubits < 64 && *number >> qubits != 0)
            return ProviderError::counts("outcome " + key + " is at or past 2^" + std::to_string(qubits) + ": the job ran on " +
                                         std::to_string(qubits) + " qubits");
        // The -1 stands in for a non-number so that get is not called on one; zero is accepted.
        double p = value.is_number() ? value.get<double>() : -1.0;
        if (!value.is_number() || !std::isfinite(p) || p < 0) return ProviderError::counts("probability of " + key);
        std::uint64_t outcome = 0;
        // Moves each measured qubit's value to its program bit. With final_layout {2, 0}, key 4
        // has qubit 2 set and becomes outcome 1, and key 1 has qubit 0 set and becomes outcome 2.
        for (std::size_t i = 0; i < bits; ++i) {
            auto q = program.final_layout[i];
            if (q < 64 && ((*number >> q) & 1)) outcome |= std::uint64_t{1} << i;
        }
        // Adding matters because unmeasured qubits are dropped: with the same layout, keys 4 and 6
        // differ in qubit 1 alone and both land on outcome 1.
        table[outcome] += p;
    }
    // The check comes before the shots are shared out, so a table that fails it yields no counts.
    if (auto one = probabilities_sum_to_one(table, answer.value().size()); !one) return one.error();
    ProviderResult out;
    out.counts = apportion_shots(table, shots);
    // Marks the counts as computed from probabilities, not tallied shot by shot.
    out.counts_source = "probabilities";
    out.energy_kwh = energy;
    return out;
}

std::optional<Json> NativeTurnsClient::execution(const NativeProgram& program) {
    // One shot is a filler, since the record is about the settings. A program that turns_job_body
    // refuses has no record.
    auto body = turns_job_body(program, 1);
    if (!body) return std::nullopt;
    return execution_record(body.value(), {"/input/gateset", "/settings/error_mitigation/debiasing", "/noise/model"}, {},
                            {"off", "default", "default", "default", "default"}, false,
                            "debiasing is sent off and the program goes in the service's native gate set; the request sets "
                            "nothing for twirling, decoupling, remapping or optimisation, so the service's defaults stand");
}

Result<BuiltTurns> build_turns_client(const ProviderEntry& entry, const std::optional<std::string>& credential,
                                      CurlTransport transport) {
    TurnsSettings s;
    auto given = credential_or_env(entry, credential, "VOP_QPU_TURNS_KEY",
                                   "native-turns needs its key: --credential-stdin, or VOP_QPU_TURNS_KEY");
    if (!given) return Error{given.error()};
    s.api_key = given.value();
    // An absent setting keeps the default from TurnsSettings; noise has none and stays empty.
    if (auto backend = setting_or_env(entry, "backend", "VOP_QPU_TURNS_BACKEND")) s.backend = *backend;
    s.noise = setting_or_env(entry, "noise", "VOP_QPU_TURNS_NOISE");
    if (entry.endpoint) s.base_url = *entry.endpoint;
    // Runs after the endpoint override, so the address checked is the one the key will be sent to.
    if (auto ok = check_credential_url(s.base_url); !ok) return Error{ok.error()};
    // Copied before s is moved into the client, because the caller gets the key back beside it.
    std::string key = s.api_key;
    return BuiltTurns{std::make_unique<NativeTurnsClient>(std::move(transport), std::move(s)), std::move(key)};
}

}  // namespace vop::qpu
