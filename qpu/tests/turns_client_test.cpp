/*
 * Checks a client of a remote quantum job service by the exact request bodies, paths, results and
 * error texts it produces. Most tests share a fixture whose local HTTP server answers from plain
 * member values, so a test sets a member, calls the client, then looks at the outcome or the last
 * recorded request. Submitting and describing take one answer each, while reading a result needs
 * both the job and its probabilities. The last test opens the provider through the registry
 * instead, where the key comes from the environment.
 */
#include "native_turns/turns_client.hpp"

#include <gtest/gtest.h>

#include "lib/native_names.hpp"
#include "loopback_server.hpp"
#include "registry/open_provider.hpp"

namespace vop::qpu {
namespace {

using targets::NativeBasis;
using targets::NativeGateKind;

// The angle goes into `first` as a fraction of a turn, numerator over a power of two: {1, 2} is
// 1/4 and appears in the job body as 0.25, {1, 3} is 1/8 and appears as 0.125. One-qubit gates
// pass 0 for `b`, which the body leaves out.
NativeGate turns_gate(NativeGateKind kind, std::uint16_t a, std::uint16_t b, Dyadic t) {
    NativeGate g;
    g.kind = kind;
    g.a = a;
    g.b = b;
    g.first = t;
    return g;
}

// The same qubit list serves as starting and final layout, so entry i names the qubit that bit i
// of a count index reads.
NativeProgram turns_program(std::vector<NativeGate> gates, std::vector<std::uint16_t> measure, NativeBasis basis = NativeBasis::gpizz) {
    NativeProgram p;
    p.gates = std::move(gates);
    p.final_layout = measure;
    p.layout = measure;
    p.basis = basis;
    return p;
}

// Qubit 3 appears only as the second operand of the zz gate and is not measured, so the body's
// count of 4 qubits shows that both operands are looked at.
NativeProgram edge_program() {
    return turns_program({turns_gate(NativeGateKind::Gpi, 0, 0, {1, 2}), turns_gate(NativeGateKind::Zz, 0, 3, {1, 3}),
                          turns_gate(NativeGateKind::Gpi2, 2, 0, {0, 0})},
                         {0, 1});
}

// The handler captures `this` and reads the members at the time of each request, so changing one
// affects the next answer without a new server.
class FakeTurns : public ::testing::Test {
protected:
    FakeTurns() : server([this](const testing::RecordedRequest& r) { return answer(r); }) {}

    testing::CannedAnswer answer(const testing::RecordedRequest& r) {
        // The key is compared with the fixture's current value, while a client takes its key when
        // it is built. A test that changes `key` must therefore build its client afterwards or it
        // gets 401.
        if (r.header("Authorization") != "apiKey " + key || r.header("Accept") != "application/json")
            return {401, "{}"};
        if (r.target.rfind("/v0.4/backends/", 0) == 0) return {200, backend.dump()};
        if (r.method == "POST" && r.target == "/v0.4/jobs") return {200, Json{{"id", given_id}}.dump()};
        // This must come before the general jobs test, because a results path also begins with
        // /v0.4/jobs/ and would otherwise get the job object. The suffix is 22 characters long,
        // and the size check keeps the unsigned subtraction from wrapping on short paths.
        if (r.target.size() > 22 && r.target.substr(r.target.size() - 22) == "/results/probabilities") return {200, probabilities};
        if (r.target.rfind("/v0.4/jobs/", 0) == 0) return {200, job.dump()};
        return {404, "{}"};
    }

    NativeTurnsClient client(std::string backend_name = "simulator", std::optional<std::string> noise = std::nullopt) {
        TurnsSettings s;
        s.api_key = key;
        s.backend = std::move(backend_name);
        s.noise = std::move(noise);
        s.base_url = server.url("/v0.4");
        return NativeTurnsClient(CurlTransport{}, s);
    }

    Json backend = Json::parse(R"({"qubits": 11})");
    Json job = Json::parse(R"({"status": "completed", "stats": {"kwh": 0.002}})");
    std::string probabilities = R"({"0": 0.5, "3": 0.5})";
    std::string given_id = "j1";
    std::string key = "turns-key-0001";
    // Declared last so that it is built after the values its handler reads and destroyed before
    // them.
    testing::LoopbackServer server;
};

TEST_F(FakeTurns, JobBodies) {
    // A noise model is configured here, yet the expected body has no `noise`: the setting is
    // written for the simulator and left out for a hardware backend.
    auto on_qpu = client("qpu.b", "example").turns_job_body(edge_program(), 100);
    ASSERT_TRUE(on_qpu) << on_qpu.error().display();
    // Comparing text rather than parsed JSON also fixes the order of the fields and the way
    // numbers are written, such as 0.0 for a zero phase.
    EXPECT_EQ(on_qpu.value().dump(),
              R"({"type":"ionq.circuit.v1","backend":"qpu.b","shots":100,"settings":{"error_mitigation":{"debiasing":false}},)"
              R"("input":{"gateset":"native","qubits":4,"circuit":[{"gate":"gpi","target":0,"phase":0.25},)"
              R"({"gate":"zz","targets":[0,3],"angle":0.125},{"gate":"gpi2","target":2,"phase":0.0}]}})");
    auto noisy = client("simulator", "example").turns_job_body(edge_program(), 100);
    ASSERT_TRUE(noisy);
    EXPECT_EQ(noisy.value()["noise"].dump(), R"({"model":"example"})");
    EXPECT_FALSE(client().turns_job_body(edge_program(), 1).value().contains("noise"));
    // With no gates, the measured qubits alone set the size: highest index 5 gives 6 qubits, and
    // measuring none gives 0.
    EXPECT_EQ(client().turns_job_body(turns_program({}, {5}), 1).value()["input"].dump(),
              R"({"gateset":"native","qubits":6,"circuit":[]})");
    EXPECT_EQ(client().turns_job_body(turns_program({}, {}), 1).value()["input"]["qubits"], 0);

    EXPECT_EQ(client().turns_job_body(turns_program({}, {0}, NativeBasis::prxcz), 1).error().display(),
              "configuration: this service runs gpi, gpi2 and zz");
    // The basis is accepted here and the single gate is not, so gates are checked one by one as
    // well. The empty request list below shows that the refusal comes before anything is sent.
    NativeGate rz = turns_gate(NativeGateKind::Rz, 0, 0, {1, 2});
    auto c = client();
    auto refused = c.submit(turns_program({rz}, {0}), 1);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(), "configuration: " + debug_form(rz) + " is not one of this service's native gates");
    EXPECT_TRUE(server.seen().empty());

    auto id = c.submit(edge_program(), 100);
    ASSERT_TRUE(id);
    EXPECT_EQ(id.value(), "j1");
    EXPECT_EQ(server.seen().back().body, c.turns_job_body(edge_program(), 100).value().dump());
    EXPECT_EQ(server.seen().back().header("Content-Type"), "application/json");
    // The seed 9 leaves no trace in the request: the body equals that of an unseeded submission.
    ASSERT_TRUE(c.submit_seeded(edge_program(), 100, 9));
    EXPECT_EQ(server.seen().back().body, c.turns_job_body(edge_program(), 100).value().dump());
}

TEST_F(FakeTurns, Describe) {
    auto d = client("qpu.b").describe();
    ASSERT_TRUE(d) << d.error().display();
    EXPECT_EQ(d.value().device, "native-turns:qpu.b");
    EXPECT_EQ(d.value().provenance.text(), "silicon");
    EXPECT_EQ(d.value().map.places(), 11u);
    // Each coupled pair is listed from both ends, so the sum is halved. All 11 qubits being joined
    // to each other gives 11 * 10 / 2 = 55 pairs.
    std::size_t pairs = 0;
    for (const auto& a : d.value().map.adjacency) pairs += a.size();
    EXPECT_EQ(pairs / 2, 55u);
    EXPECT_EQ(d.value().basis, NativeBasis::gpizz);
    EXPECT_EQ(server.seen().back().target, "/v0.4/backends/qpu.b");
    EXPECT_EQ(client().describe().value().provenance.text(), "simulator:native-turns simulator, noise ideal");
    // The count must be a JSON integer within range: 11.0 is refused although its value is whole,
    // and so is the number given as a string.
    for (const char* bad : {R"({"qubits": 0})", R"({"qubits": 65})", R"({"qubits": 11.0})", R"({"qubits": -3})", R"({"qubits": "5"})"}) {
        backend = Json::parse(bad);
        EXPECT_EQ(client().describe().error().display(), "unexpected answer: qubits") << bad;
    }
    backend = Json::object();
    EXPECT_EQ(client().describe().error().display(), "unexpected answer: no `qubits`");
    EXPECT_EQ(client().billing().error().display(), "unexpected answer: no `qubits`");
}

TEST_F(FakeTurns, StatusWords) {
    auto c = client();
    struct Case {
        const char* answer;
        JobStatus::Kind kind;
        const char* state;
        const char* reason;
    };
    // Only the three waiting words keep a job open. A word the client does not know, such as
    // "running", ends it with that word as the state, rather than leaving a caller to poll without
    // end.
    const Case cases[] = {
        {R"({"status": "submitted"})", JobStatus::Kind::Waiting, "", ""},
        {R"({"status": "ready"})", JobStatus::Kind::Waiting, "", ""},
        {R"({"status": "started"})", JobStatus::Kind::Waiting, "", ""},
        {R"({"status": "completed"})", JobStatus::Kind::Done, "", ""},
        {R"({"status": "failed", "failure": {"code": "x"}})", JobStatus::Kind::Ended, "failed", R"({"code":"x"})"},
        {R"({"status": "running"})", JobStatus::Kind::Ended, "running", ""},
    };
    for (const auto& k : cases) {
        job = Json::parse(k.answer);
        auto s = c.status("j1");
        ASSERT_TRUE(s) << k.answer;
        EXPECT_EQ(s.value().kind, k.kind) << k.answer;
        EXPECT_EQ(s.value().state, k.state);
        EXPECT_EQ(s.value().reason, k.reason);
    }
    EXPECT_EQ(server.seen().back().target, "/v0.4/jobs/j1");
    job = Json::object();
    EXPECT_EQ(c.status("j1").error().display(), "unexpected answer: no `status`");
    job = Json::parse(R"({"status": "ready"})");
    // The slash is percent-encoded, so the id stays a single path segment. The id ".." has nothing
    // to encode and would be resolved as a step up the path, so it is refused.
    ASSERT_TRUE(c.status("../x"));
    EXPECT_EQ(server.seen().back().target, "/v0.4/jobs/..%2Fx");
    EXPECT_EQ(c.status("..").error().display(), "unexpected answer: the service's job id is not one a url can carry");
}

// The key echoed in a failure object is out before the object is written as compact JSON.
TEST_F(FakeTurns, AFailureObjectLosesTheKeyBeforeItIsWritten) {
    // Both keys hold a character that JSON escapes. Once written, the quote or backslash gains a
    // backslash in front, and a search for the raw key would no longer match.
    for (const std::string& echoed : {std::string("Qz7Wm2Lx9Kc4Vb8N\"after-sixteen"), std::string("back\\slash-k9Jq2mXv7Lp4Rw8Z")}) {
        key = echoed;
        auto c = client();
        // The key is placed inside a longer message and as a member name, and its first 18
        // characters stand alone as a value. All three must be replaced, so names and partial
        // copies count too.
        job = Json{{"status", "failed"}, {"failure", {{"message", "key " + key + " refused"}, {key, key.substr(0, 18)}}}};
        auto s = c.status("j1");
        ASSERT_TRUE(s) << s.error().display();
        EXPECT_EQ(s.value().reason, R"({"message":"key … refused","…":"…"})");
    }
}

// The check runs on the service's answer, when the job already exists there. The error therefore
// has to say so, since a caller who took it for a plain failure might submit the work twice.
TEST_F(FakeTurns, AnIdNoUrlCarriesIsRefusedWhenGiven) {
    auto c = client();
    for (const char* id : {".", "..", ""}) {
        given_id = id;
        auto sent = c.submit(edge_program(), 10);
        ASSERT_FALSE(sent) << id;
        EXPECT_EQ(sent.error().display(),
                  "unexpected answer: the service took the job and gave it the id \"" + std::string(id) +
                      "\", which no url can carry: the job is at the provider under an id this system cannot ask about or "
                      "cancel; look for it in the provider's own list");
    }
    // A slash can be percent-encoded later, so this id is accepted and handed back unencoded.
    given_id = "j/2";
    EXPECT_EQ(c.submit(edge_program(), 10).value(), "j/2");
}

TEST_F(FakeTurns, ProbabilitiesIntoCounts) {
    auto c = client();
    auto r = c.parse_result("j1", turns_program({}, {0, 1}), 100, std::nullopt);
    ASSERT_TRUE(r) << r.error().display();
    // Bit i of an outcome number is qubit i. Outcomes 0 and 3 each take half of the 100 shots,
    // giving 50 at indexes 0 and 3 and zeros between.
    EXPECT_EQ(r.value().counts, (std::vector<std::uint64_t>{50, 0, 0, 50}));
    EXPECT_EQ(r.value().counts_source, "probabilities");
    EXPECT_EQ(r.value().energy_kwh, 0.002);
    EXPECT_EQ(server.seen().back().target, "/v0.4/jobs/j1/results/probabilities");

    probabilities = R"({"1": 0.75, "3": 0.25})";
    // Only qubit 1 is measured, so bit 1 decides: outcome 1 (binary 01) adds to index 0 and
    // outcome 3 (binary 11) to index 1. Of 4 shots, 0.75 and 0.25 make 3 and 1.
    EXPECT_EQ(c.parse_result("j1", turns_program({}, {1}), 4, std::nullopt).value().counts, (std::vector<std::uint64_t>{3, 1}));
    // A leading plus is still a decimal integer, and negative zero is not treated as a negative
    // probability.
    probabilities = R"({"+2": 1, "0": -0.0})";
    EXPECT_EQ(c.parse_result("j1", turns_program({}, {1}), 2, std::nullopt).value().counts, (std::vector<std::uint64_t>{0, 2}));
    // Each probability may be rounded to four decimals.
    probabilities = R"({"0": 0.3333, "1": 0.3333, "3": 0.3333})";
    // Outcomes 0 and 1 both have bit 1 clear, so index 0 gets 0.6666 * 3 = 1.9998 and index 1 gets
    // 0.9999, which become 2 and 1. The sum 0.9999 is within the rounding allowance.
    EXPECT_EQ(c.parse_result("j1", turns_program({}, {1}), 3, std::nullopt).value().counts, (std::vector<std::uint64_t>{2, 1}));

    struct Bad {
        const char* probabilities;
        const char* display;
    };
    // For two entries the allowance is 0.0001, twice half a unit in the fourth decimal; for an
    // empty map it is 0.000001. The outcome limit follows the qubits the job ran on, not the
    // number measured: measuring only qubit 1 means 2 qubits, so 3 is the last valid outcome.
    const Bad bad[] = {
        {R"({"-1": 1})", "counts: outcome -1 is not a decimal integer"},
        {R"({"2.0": 1})", "counts: outcome 2.0 is not a decimal integer"},
        {R"({"0x2": 1})", "counts: outcome 0x2 is not a decimal integer"},
        {R"({"": 1})", "counts: outcome  is not a decimal integer"},
        {R"({"1": -0.1})", "counts: probability of 1"},
        {R"({"1": "0.5"})", "counts: probability of 1"},
        {R"([0.5])", "unexpected answer: probabilities is not a map"},
        // Not one distribution, or not over the two qubits the job ran on.
        {R"({"0": 0.25, "3": 0.25})", "counts: the probabilities sum to 0.5, further from 1 than 0.0001 that rounding allows: "
                                      "they are not one job's distribution"},
        {R"({"0": 1, "3": 1})", "counts: the probabilities sum to 2, further from 1 than 0.0001 that rounding allows: they "
                                "are not one job's distribution"},
        {R"({"0": 0.5, "3": 0.5002})", "counts: the probabilities sum to 1.0002, further from 1 than 0.0001 that rounding "
                                       "allows: they are not one job's distribution"},
        {"{}", "counts: the probabilities sum to 0, further from 1 than 0.000001 that rounding allows: they are not one "
               "job's distribution"},
        {R"({"0": 0.5, "4096": 0.5})", "counts: outcome 4096 is at or past 2^2: the job ran on 2 qubits"},
        {R"({"0": 0.5, "4": 0.5})", "counts: outcome 4 is at or past 2^2: the job ran on 2 qubits"},
    };
    for (const auto& b : bad) {
        probabilities = b.probabilities;
        EXPECT_EQ(c.parse_result("j1", turns_program({}, {1}), 2, std::nullopt).error().display(), b.display) << b.probabilities;
    }
    probabilities = R"({"0": 1})";
    // Energy is optional: a value that is not a number, or no stats at all, leaves it unset and
    // the counts still stand.
    for (const char* answer : {R"({"stats": {"kwh": "n/a"}})", R"({"status": "completed"})"}) {
        job = Json::parse(answer);
        auto no_energy = c.result("j1", turns_program({}, {0}), 1);
        ASSERT_TRUE(no_energy) << answer;
        EXPECT_FALSE(no_energy.value().energy_kwh);
        EXPECT_FALSE(no_energy.value().counts_source);
    }
}

TEST_F(FakeTurns, AnotherJobsAnswerIsNotReadAsThisOnes) {
    auto c = client();
    // Earlier job answers carry no `id` and are accepted, so the comparison applies only when the
    // service states one.
    job = Json::parse(R"({"id": "j2", "status": "completed"})");
    auto r = c.parse_result("j1", turns_program({}, {0, 1}), 100, std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), "unexpected answer: the answer's `id` is \"j2\", and the job asked after is \"j1\": "
                                   "another job's result is not read as this one's");
    // The marker lets calling code recognise this case without reading the message text.
    EXPECT_EQ(r.error().held_open, ProviderError::HeldOpen::OtherJob);
    job = Json::parse(R"({"id": "j1", "status": "completed"})");
    EXPECT_TRUE(c.parse_result("j1", turns_program({}, {0, 1}), 100, std::nullopt));
}

TEST_F(FakeTurns, ExecutionStatement) {
    auto plain = client().execution(edge_program());
    ASSERT_TRUE(plain);
    // Field names are listed in sorted order, unlike the body itself, and fixed settings are keyed
    // by their JSON pointer into that body.
    EXPECT_EQ((*plain)["sent"]["fields"], Json::parse(R"(["backend","input","settings","shots","type"])"));
    EXPECT_EQ((*plain)["sent"]["settings"].dump(), R"({"/input/gateset":"native","/settings/error_mitigation/debiasing":false})");
    EXPECT_EQ((*plain)["mitigation"], "off");
    auto noisy = client("simulator", "aria-1").execution(edge_program());
    ASSERT_TRUE(noisy);
    EXPECT_EQ((*noisy)["sent"]["fields"], Json::parse(R"(["backend","input","noise","settings","shots","type"])"));
    EXPECT_EQ((*noisy)["sent"]["settings"]["/noise/model"], "aria-1");
    // A program whose basis the service does not run has no job body, and so gets no statement
    // either.
    EXPECT_FALSE(client().execution(turns_program({}, {0}, NativeBasis::prxcz)));
    EXPECT_EQ(client().cancel("j1").error().display(), "unsupported: this client cannot cancel a job");
    EXPECT_FALSE(client().can_cancel());
    // Neither the statements nor the refused cancel needs the service, so no request may have been
    // recorded.
    EXPECT_TRUE(server.seen().empty());
}

TEST(TurnsOpening, KeyBackendAndEndpoint) {
    // Values left in the environment of the machine running the tests would change the outcome, so
    // they are cleared first.
    for (const char* v : {"VOP_QPU_TURNS_KEY", "VOP_QPU_TURNS_BACKEND", "VOP_QPU_TURNS_NOISE"}) ::unsetenv(v);
    // This store reports that it holds no credential, which leaves the environment variable as the
    // only source of a key.
    struct NoStore final : CredentialStore {
        Result<std::optional<std::string>> get(const std::string&) override { return std::optional<std::string>{}; }
        Status put(const std::string&, const std::string&) override { return {}; }
        Status remove(const std::string&) override { return {}; }
    } store;
    ProviderEntry e;
    e.name = "ionq";
    e.kind = ProviderKind::NativeTurns;
    auto opened = open_provider_client(e, store);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "native-turns needs its key: --credential-stdin, or VOP_QPU_TURNS_KEY");
    ::setenv("VOP_QPU_TURNS_KEY", "turns-env-key", 1);
    opened = open_provider_client(e, store);
    ASSERT_TRUE(opened) << opened.error();
    // The opened provider lists the key among its secrets even though it came from the environment
    // and not from the store.
    EXPECT_EQ(opened.value().secrets, (std::vector<std::string>{"turns-env-key"}));
    // The key is still set at this point, so the refusal is due to the endpoint alone: plain http
    // to an address other than this machine.
    e.endpoint = "http://10.0.0.5/v0.4";
    EXPECT_EQ(open_provider_client(e, store).error(),
              "configuration: http://10.0.0.5/v0.4: a credential is sent only over https, or over http to this machine "
              "(localhost, 127.0.0.1, ::1)");
    ::unsetenv("VOP_QPU_TURNS_KEY");
}

}  // namespace
}  // namespace vop::qpu
