/*
 * Drives PrxCircuitsClient against a loopback server that plays the service, from reading the
 * device to parsing counts. A describe turns the service's place names into numbers and the client
 * keeps them, so building a circuit or naming qubits works only after one. Submission, status and
 * results then go through the job's URL. The fixture's strings are the server's answers, and a
 * test changes them between calls to try the next case. The last test opens a client from a list
 * entry and the environment instead.
 */
#include "prx_circuits/prx_client.hpp"

#include <gtest/gtest.h>

#include "job/provider_result_check.hpp"
#include "jobs/records.hpp"
#include "lib/native_names.hpp"
#include "loopback_server.hpp"
#include "registry/open_provider.hpp"

namespace vop::qpu {
namespace {

using targets::NativeBasis;
using targets::NativeGateKind;

// The pairs of all cz implementations are joined. (q2, q3) appears twice and counts once, while
// the pair with the unknown x9 and the locus of one name are passed over. What remains is 0-1 and
// 1-2.
constexpr const char* kThreeQubits = R"({"qubits": ["q1", "q2", "q3"], "gates": {"prx": {}, "measure": {}, "cz": {"implementations":
    {"a": {"loci": [["q1", "q2"], ["q2", "q3"]]}, "b": {"loci": [["q2", "q3"], ["q3", "x9"], ["q1"]]}}}}})";
// Resonators are numbered after the qubits: q1 is 0, q2 is 1 and r1 is 2. The move written as [r1,
// q1], with the resonator first, adds nothing, so the expected map has only the move (1,2).
constexpr const char* kResonator = R"({"qubits": ["q1", "q2"], "computational_resonators": ["r1"], "gates": {"prx": {}, "measure": {},
    "cz": {"implementations": {"a": {"loci": [["q1", "r1"]]}}}, "move": {"implementations": {"a": {"loci": [["q2", "r1"], ["r1", "q1"]]}}}}})";

// Classical bit i is read from physical qubit measure[i], so {1, 0} reads bit 0 from qubit 1. Both
// layouts get the same list, as if no qubit had moved.
NativeProgram prx_program(std::vector<NativeGate> gates, std::vector<std::uint16_t> measure, NativeBasis basis = NativeBasis::prxcz) {
    NativeProgram p;
    p.gates = std::move(gates);
    p.final_layout = measure;
    p.layout = measure;
    p.basis = basis;
    return p;
}

NativeGate prx_gate(NativeGateKind kind, std::uint16_t a, std::uint16_t b = 0, Dyadic t1 = {}, Dyadic t2 = {}) {
    NativeGate g;
    g.kind = kind;
    g.a = a;
    g.b = b;
    g.first = t1;
    g.second = t2;
    return g;
}

class FakePrx : public ::testing::Test {
protected:
    // The handler reads the fixture's strings at the time of each request, so assigning to one of
    // them changes the next answer.
    FakePrx() : server([this](const testing::RecordedRequest& r) { return answer(r); }) {}

    testing::CannedAnswer answer(const testing::RecordedRequest& r) {
        // A request with the wrong token or Accept header gets a 401, so the headers are checked
        // in every test that talks to the server.
        if (r.header("Authorization") != "Bearer " + token || r.header("Accept") != "application/json") return {401, "{}"};
        if (r.target.find("/dynamic-quantum-architecture") != std::string::npos) return {200, architecture};
        if (r.method == "POST") return {200, R"({"id":"p1"})"};
        // Must stand before the general jobs branch, since this path starts with /api/v1/jobs/ as
        // well and would otherwise be answered with the status. The counts are given only to a
        // request that asks for no content encoding.
        if (r.target.find("/artifacts/measurement_counts") != std::string::npos) {
            if (r.header("Accept-Encoding") != "identity") return {400, "{}"};
            return {200, counts};
        }
        if (r.target.rfind("/api/v1/jobs/", 0) == 0) return {200, status};
        return {404, "{}"};
    }

    // The token is copied into the settings here, so a test that changes it needs a new client
    // afterwards, or the server answers 401.
    PrxCircuitsClient client(std::string qc = "demo") {
        PrxSettings s;
        s.token = token;
        s.qc = std::move(qc);
        s.base_url = server.url("/api/v1");
        return PrxCircuitsClient(CurlTransport{}, s);
    }

    std::string architecture = kThreeQubits;
    std::string status = R"({"status": "completed"})";
    std::string counts = R"([{"measurement_keys": ["c1", "c0"], "counts": {"10": 7, "01": 3}}])";
    std::string token = "prx-token-0001";
    // Declared last, so it is built after the strings it serves and destroyed before them.
    testing::LoopbackServer server;
};

TEST_F(FakePrx, DescribeTheArchitecture) {
    // One client is used for the whole test, because the place names it keeps from one describe to
    // the next are part of what is checked.
    auto c = client();
    auto d = c.describe();
    ASSERT_TRUE(d) << d.error().display();
    EXPECT_EQ(d.value().device, "prx-circuits:demo");
    EXPECT_EQ(d.value().provenance.text(), "silicon");
    EXPECT_EQ(d.value().basis, NativeBasis::prxcz);
    EXPECT_EQ(d.value().map.adjacency, targets::coupling_map(3, {{0, 1}, {1, 2}}).value().adjacency);
    EXPECT_EQ(c.place_names(), (std::vector<std::string>{"q1", "q2", "q3"}));
    EXPECT_EQ(server.seen().back().target, "/api/v1/calibration-sets/demo/default/dynamic-quantum-architecture");
    // The ending ":mock" turns the provenance from silicon into a simulator that carries the
    // computer's name.
    EXPECT_EQ(client("demo:mock").describe().value().provenance.text(), "simulator:prx-circuits demo:mock");

    architecture = kResonator;
    auto r = c.describe();
    ASSERT_TRUE(r) << r.error().display();
    auto expected = targets::resonator_map(3, {{0, 2}}, {2}, {{1, 2}});
    ASSERT_TRUE(expected);
    EXPECT_EQ(r.value().map.adjacency, expected.value().adjacency);
    EXPECT_EQ(r.value().map.resonators, expected.value().resonators);
    EXPECT_EQ(c.place_names(), (std::vector<std::string>{"q1", "q2", "r1"}));
    NativeProgram layout = prx_program({}, {0});
    // The layout names places 2 and 0 while the final layout names only 0. Both lists are
    // gathered, and place 1, which nothing uses, gets no name.
    layout.layout = {2, 0};
    EXPECT_EQ(*c.qubit_names(layout).value(), (QubitNames{{0, "q1"}, {2, "r1"}}));

    // Routed through the resonator: every place the compiled text names is named, so the
    // sealed result's own check of the names holds.
    NativeProgram routed = prx_program({prx_gate(NativeGateKind::Move, 1, 2), prx_gate(NativeGateKind::Cz, 0, 2),
                                        prx_gate(NativeGateKind::Move, 1, 2)},
                                       {0});
    // The layouts hold only place 0 here; 1 and 2 come from the operands of the gates.
    auto routed_names = c.qubit_names(routed);
    ASSERT_TRUE(routed_names) << routed_names.error().display();
    EXPECT_EQ(*routed_names.value(), (QubitNames{{0, "q1"}, {1, "q2"}, {2, "r1"}}));
    const Json compiled = compiled_program_record(routed, *routed_names.value());
    EXPECT_NE(compiled["qasm3"].get<std::string>().find("$2"), std::string::npos);
    EXPECT_TRUE(check_qubit_names(compiled, std::string("prx-circuits"), std::string("client")));
    // The same record without the resonator's name must fail, which shows that the check above
    // really looks at each place in the text.
    auto unnamed = compiled;
    unnamed["qubit_names"].erase("2");
    EXPECT_FALSE(check_qubit_names(unnamed, std::string("prx-circuits"), std::string("client")));

    struct Bad {
        const char* architecture;
        const char* display;
    };
    // The first missing piece decides the message: qubits, then gates, then the measure gate. In
    // [1, 2] the entries are not strings and are dropped, so it reads as no qubits at all.
    const Bad bad[] = {
        {R"({"qubits": "q1"})", "unexpected answer: qubits is not a list"},
        {R"({"qubits": []})", "unexpected answer: 0 qubits and 0 resonators"},
        {R"({"qubits": [1, 2]})", "unexpected answer: 0 qubits and 0 resonators"},
        {R"({"qubits": ["q1"]})", "unexpected answer: no `gates`"},
        {R"({"qubits": ["q1"], "gates": {"prx": {}, "cz": {}}})", "unexpected answer: demo has no `measure` gate"},
        {R"({})", "unexpected answer: no `qubits`"},
    };
    for (const auto& b : bad) {
        architecture = b.architecture;
        EXPECT_EQ(c.describe().error().display(), b.display) << b.architecture;
    }
    // A failed describe leaves the names of the last good one in place, here q1, q2 and r1.
    EXPECT_EQ(c.place_names().size(), 3u);
    // The JSON has the right shape, but a pair of q1 with itself is no coupling. That comes back
    // as a compile error and not as an unexpected answer.
    architecture = R"({"qubits": ["q1"], "gates": {"prx": {}, "measure": {}, "cz": {"implementations": {"a": {"loci": [["q1", "q1"]]}}}}})";
    EXPECT_EQ(c.describe().error().kind, ProviderError::Kind::Compile);
}

TEST_F(FakePrx, CircuitBodyAndSubmission) {
    auto c = client();
    auto program = prx_program({prx_gate(NativeGateKind::Prx, 0, 0, {1, 2}, {0, 0}), prx_gate(NativeGateKind::Cz, 0, 1)}, {1, 0});
    // Nothing has been described yet, so qubit 0 has no name. The client must refuse before it
    // sends anything, which the empty server record below confirms.
    auto before = c.submit(program, 50);
    ASSERT_FALSE(before);
    EXPECT_EQ(before.error().display(), "configuration: physical qubit 0 has no name; read the device first");
    EXPECT_FALSE(c.execution(program));
    EXPECT_EQ(c.qubit_names(program).error().display(), "configuration: physical qubit 0 has no name; read the device first");
    EXPECT_TRUE(server.seen().empty());
    ASSERT_TRUE(c.describe());
    auto body = c.prx_circuit_body(program, 50);
    ASSERT_TRUE(body) << body.error().display();
    // The measure list {1, 0} gives key c0 to q2 and c1 to q1. The first angle is a quarter turn,
    // π/2, and the second becomes the phase.
    EXPECT_EQ(body.value().dump(),
              R"({"circuits":[{"name":"vop","instructions":[{"name":"prx","locus":["q1"],"args":{"angle":1.5707963267948966,"phase":0.0}},)"
              R"({"name":"cz","locus":["q1","q2"],"args":{}},{"name":"measure","locus":["q2"],"args":{"key":"c0"}},)"
              R"({"name":"measure","locus":["q1"],"args":{"key":"c1"}}]}],"shots":50})");
    auto id = c.submit(program, 50);
    ASSERT_TRUE(id);
    EXPECT_EQ(id.value(), "p1");
    EXPECT_EQ(server.seen().back().target, "/api/v1/jobs/demo/circuit");
    EXPECT_EQ(server.seen().back().header("Content-Type"), "application/json; charset=UTF-8");
    // What is sent is byte for byte what prx_circuit_body gives, so the body can be inspected
    // without submitting it.
    EXPECT_EQ(server.seen().back().body, body.value().dump());
    EXPECT_EQ(c.prx_circuit_body(prx_program({}, {0}, NativeBasis::gpizz), 1).error().display(),
              "configuration: this service runs prx and cz");
    // The basis of this program is the right one, so it passes the check above and is refused for
    // the single gate.
    NativeGate rz = prx_gate(NativeGateKind::Rz, 0, 0, {1, 2});
    EXPECT_EQ(c.prx_circuit_body(prx_program({rz}, {0}), 1).error().display(),
              "configuration: " + debug_form(rz) + " is not one of this service's instructions");
    auto ex = c.execution(program);
    ASSERT_TRUE(ex);
    // The fields listed are the top-level members of the body that was sent.
    EXPECT_EQ((*ex)["sent"]["fields"], Json::parse(R"(["circuits","shots"])"));
    EXPECT_EQ((*ex)["sent"]["settings"], Json::object());
}

// The token echoed in a failed job's errors, a measurement key or an outcome is out before
// the provider's text is quoted into the message.
TEST_F(FakePrx, AnEchoedTokenIsOutBeforeItIsQuoted) {
    // The tokens contain a quote and a backslash, which JSON writes with an extra backslash. Once
    // quoted, the text would no longer contain the token as it is stored, and a search for it
    // would find nothing.
    for (const std::string& echoed : {std::string("Qz7Wm2Lx9Kc4Vb8N\"after-sixteen"), std::string("back\\slash-k9Jq2mXv7Lp4Rw8Z")}) {
        token = echoed;
        auto c = client();
        // Built through Json so that the token is escaped properly in the answer; the client gets
        // it back whole when it parses the text.
        status = Json{{"status", "failed"}, {"errors", {"token " + token + " expired"}}}.dump();
        auto s = c.status("p1");
        ASSERT_TRUE(s) << s.error().display();
        EXPECT_EQ(s.value().reason, R"(["token … expired"])");
        auto two_bits = prx_program({}, {0, 1});
        counts = Json::array({{{"measurement_keys", {"c0", token}}, {"counts", Json::object()}}}).dump();
        EXPECT_EQ(c.parse_result("p1", two_bits, 10, std::nullopt).error().display(),
                  R"(unexpected answer: measurement keys ["c0", "…"] for 2 classical bits)");
        // Here the token is an outcome. It cannot be read as two bits, so it ends up in the counts
        // error, where the ellipsis must already stand in its place.
        counts = Json::array({{{"measurement_keys", {"c1", "c0"}}, {"counts", {{token, 1}}}}}).dump();
        EXPECT_EQ(c.parse_result("p1", two_bits, 10, std::nullopt).error().display(), "counts: outcome … for 2 bits");
    }
}

// Angles are folded into the range above −π and up to π. {3, 2} is three quarters of a turn, 3π/2,
// and comes out as −π/2, while half a turn stays at +π.
TEST(PrxAngles, RadiansInTheHalfOpenRange) {
    EXPECT_EQ(prx_radians({3, 2}), -1.5707963267948966);
    EXPECT_EQ(prx_radians({1, 1}), 3.141592653589793);
    EXPECT_EQ(prx_radians({0, 0}), 0.0);
    EXPECT_EQ(prx_radians({1, 2}), 1.5707963267948966);
}

TEST_F(FakePrx, StatusWords) {
    auto c = client();
    struct Case {
        const char* answer;
        JobStatus::Kind kind;
        const char* state;
        const char* reason;
    };
    // Only the spelling "cancelled" ends a job; "canceled" counts as a word that is not known and
    // leaves it waiting, like pending and running. The reason is the errors list as JSON text, and
    // it is empty when the answer has none.
    const Case cases[] = {
        {R"({"status": "completed"})", JobStatus::Kind::Done, "", ""},
        {R"({"status": "failed", "errors": ["x"]})", JobStatus::Kind::Ended, "failed", R"(["x"])"},
        {R"({"status": "cancelled"})", JobStatus::Kind::Ended, "cancelled", ""},
        {R"({"status": "canceled"})", JobStatus::Kind::Waiting, "", ""},
        {R"({"status": "pending"})", JobStatus::Kind::Waiting, "", ""},
        {R"({"status": "running"})", JobStatus::Kind::Waiting, "", ""},
    };
    for (const auto& k : cases) {
        status = k.answer;
        auto s = c.status("p1");
        ASSERT_TRUE(s) << k.answer;
        EXPECT_EQ(s.value().kind, k.kind) << k.answer;
        EXPECT_EQ(s.value().state, k.state);
        EXPECT_EQ(s.value().reason, k.reason);
    }
    EXPECT_EQ(server.seen().back().target, "/api/v1/jobs/p1");
    // The slash in the id is percent-encoded, so the id stays one segment of the path and cannot
    // reach another address on the service.
    ASSERT_TRUE(c.status("a/b"));
    EXPECT_EQ(server.seen().back().target, "/api/v1/jobs/a%2Fb");
}

// The place of a key in measurement_keys says which character of an outcome it owns. With ["c1",
// "c0"], "10" means c1 = 1 and c0 = 0, so its 7 go to index 2, and the 3 of "01" go to index 1.
TEST_F(FakePrx, VendorCountsReindexed) {
    auto c = client();
    auto two_bits = prx_program({}, {0, 1});
    auto r = c.parse_result("p1", two_bits, 10, std::nullopt);
    ASSERT_TRUE(r) << r.error().display();
    EXPECT_EQ(r.value().counts, (std::vector<std::uint64_t>{0, 3, 7, 0}));
    EXPECT_EQ(r.value().counts_source, "vendor_counts");
    EXPECT_EQ(server.seen().back().target, "/api/v1/jobs/p1/artifacts/measurement_counts");
    struct Case {
        const char* answer;
        std::string display;
    };
    // An empty display marks an answer that must be accepted: "c+1" is read as bit 1. Its counts
    // add up to 2 against 10 shots, so the sum is not held to the shots here. The other answers
    // fail on a missing or unknown key, an outcome of the wrong form, or a count that is not a
    // whole number of zero or more.
    const Case cases[] = {
        {R"([{"measurement_keys": ["c0"], "counts": {}}])", R"(unexpected answer: measurement keys ["c0"] for 2 classical bits)"},
        {R"([{"measurement_keys": ["c0", "m1"], "counts": {}}])", R"(unexpected answer: measurement keys ["c0", "m1"] for 2 classical bits)"},
        {R"([{"measurement_keys": ["c+1", "c0"], "counts": {"01": 2}}])", ""},
        {R"([{"measurement_keys": ["c1", "c0"], "counts": {"1": 2}}])", "counts: outcome 1 for 2 bits"},
        {R"([{"measurement_keys": ["c1", "c0"], "counts": {"1x": 2}}])", "counts: outcome 1x for 2 bits"},
        {R"([{"measurement_keys": ["c1", "c0"], "counts": {"10": 2.5}}])", "counts: count of 10"},
        {R"([{"measurement_keys": ["c1", "c0"], "counts": {"10": -1}}])", "counts: count of 10"},
        {R"([{"measurement_keys": ["c1", "c0"], "counts": []}])", "unexpected answer: counts is not a map"},
        {R"([{"counts": {}}])", "unexpected answer: no `measurement_keys`"},
        {R"([{"measurement_keys": ["c1", "c0"]}])", "unexpected answer: no `counts`"},
        {R"([])", "unexpected answer: no circuit's counts"},
        {R"({})", "unexpected answer: no circuit's counts"},
    };
    for (const auto& k : cases) {
        counts = k.answer;
        auto got = c.parse_result("p1", two_bits, 10, std::nullopt);
        if (k.display.empty()) {
            ASSERT_TRUE(got) << got.error().display();
            EXPECT_EQ(got.value().counts, (std::vector<std::uint64_t>{0, 2, 0, 0}));
        } else {
            ASSERT_FALSE(got) << k.answer;
            EXPECT_EQ(got.error().display(), k.display);
        }
    }
    // Unlike the slash, two dots are not helped by percent-encoding: a URL takes them as a step up
    // to the parent path, so the id is refused.
    EXPECT_EQ(c.parse_result("..", two_bits, 1, std::nullopt).error().display(),
              "unexpected answer: the service's job id is not one a url can carry");
}

TEST(PrxOpening, TokenAndComputer) {
    // Variables left over from the caller's shell would hide the missing-token and
    // missing-computer errors, so they are cleared first and again at the end.
    for (const char* v : {"VOP_QPU_PRX_TOKEN", "VOP_QPU_PRX_QC"}) ::unsetenv(v);
    // A store that holds nothing, so the token can come only from the environment.
    struct NoStore final : CredentialStore {
        Result<std::optional<std::string>> get(const std::string&) override { return std::optional<std::string>{}; }
        Status put(const std::string&, const std::string&) override { return {}; }
        Status remove(const std::string&) override { return {}; }
    } store;
    ProviderEntry e;
    e.name = "iqm";
    e.kind = ProviderKind::PrxCircuits;
    // The token is asked for before the computer: with both missing, only the token is named, and
    // the setting qc is reported once the token is there.
    EXPECT_EQ(open_provider_client(e, store).error(), "prx-circuits needs its token: --credential-stdin, or VOP_QPU_PRX_TOKEN");
    ::setenv("VOP_QPU_PRX_TOKEN", "prx-env-token", 1);
    EXPECT_EQ(open_provider_client(e, store).error(), "prx-circuits needs the setting qc (or VOP_QPU_PRX_QC)");
    ::setenv("VOP_QPU_PRX_QC", "garnet", 1);
    auto opened = open_provider_client(e, store);
    ASSERT_TRUE(opened) << opened.error();
    // The opened client comes with the token listed among its secrets, even though it was taken
    // from the environment and not from the store.
    EXPECT_EQ(opened.value().secrets, (std::vector<std::string>{"prx-env-token"}));
    // The host is this machine, but the user part before it is enough for the credential rule to
    // refuse the endpoint.
    e.endpoint = "http://user@localhost/api/v1";
    EXPECT_EQ(open_provider_client(e, store).error(),
              "configuration: http://user@localhost/api/v1: a credential is sent only over https, or over http to this machine "
              "(localhost, 127.0.0.1, ::1)");
    for (const char* v : {"VOP_QPU_PRX_TOKEN", "VOP_QPU_PRX_QC"}) ::unsetenv(v);
}

}  // namespace
}  // namespace vop::qpu
