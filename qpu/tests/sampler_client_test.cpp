/*
 * Runs the sampler client against a loopback server that plays both the token service and the job
 * service. The client exchanges its API key for a token, keeps it until shortly before it expires,
 * and sends it with the service's other headers; the server answers from fixture members that a
 * test changes between calls. The clock is a fixture member too, so expiry is tested without
 * waiting. Further tests read coupling maps without a server and open the client from a provider
 * entry and environment variables.
 */
#include "sampler_v2/sampler_client.hpp"

#include <gtest/gtest.h>

#include "lib/redaction.hpp"
#include "loopback_server.hpp"
#include "registry/open_provider.hpp"
#include "targets/native/writer.hpp"

namespace vop::qpu {
namespace {

using targets::NativeBasis;
using targets::NativeGateKind;

// One X gate, with bit i read from qubit i. With the default of two bits a result has four counts,
// for the outcomes 0 to 3.
NativeProgram sampler_program(NativeBasis basis = NativeBasis::rzsxxcz, std::size_t bits = 2) {
    NativeProgram p;
    NativeGate x;
    x.kind = NativeGateKind::X;
    p.gates = {x};
    for (std::size_t i = 0; i < bits; ++i) p.final_layout.push_back(static_cast<std::uint16_t>(i));
    p.layout = p.final_layout;
    p.basis = basis;
    return p;
}

// The token service and the sampler service on one loopback port.
class FakeSampler : public ::testing::Test {
protected:
    FakeSampler()
        : server([this](const testing::RecordedRequest& r) { return answer(r); }) {}

    // The token route comes first because an exchange carries no bearer token. The other routes
    // stand behind the header check, so a successful answer in any test also shows that the four
    // headers were right.
    testing::CannedAnswer answer(const testing::RecordedRequest& r) {
        if (r.target == "/identity/token") {
            // The exchange number goes into the token, so a test can tell which exchange a token
            // came from. Writing into a copy keeps token_answer as the test set it, with the
            // expiry members alone.
            ++exchanges;
            Json t = token_answer;
            t["access_token"] = "token-" + std::to_string(exchanges) + "-abcdefghijklmnop";
            return {200, t.dump()};
        }
        if (r.header("Authorization").rfind("Bearer token-", 0) != 0 || r.header("Service-CRN") != "crn:v1:x" ||
            r.header("IBM-API-Version") != "2026-04-15" || r.header("Accept") != "application/json")
            return {401, "{\"error\":\"bad headers\"}"};
        if (r.target == "/api/v1/backends/ibm_a/configuration") return {200, configuration.dump()};
        if (r.method == "POST" && r.target == "/api/v1/jobs") return {200, R"({"id":"job-1"})"};
        // Has to stand before the plain job route: a results path starts with the same prefix and
        // would otherwise get the status answer.
        if (r.target.rfind("/api/v1/jobs/", 0) == 0 && r.target.find("/results") != std::string::npos) return {200, results.dump()};
        if (r.target.rfind("/api/v1/jobs/", 0) == 0) return {status_code, status_answer};
        return {404, "{}"};
    }

    SamplerClient client(std::string key = "sampler-key-0001") {
        SamplerSettings s;
        s.api_key = std::move(key);
        s.crn = "crn:v1:x";
        s.backend = "ibm_a";
        s.base_url = server.url("/api/v1");
        s.iam_url = server.url("/identity/token");
        SamplerClient c(CurlTransport{}, s);
        // The clock reads the fixture's member at each call, so setting now moves time for a
        // client that already exists. The client must not outlive the fixture.
        c.set_clock([this] { return now; });
        return c;
    }

    std::uint64_t now = 1000;
    int exchanges = 0;
    Json token_answer = Json::parse(R"({"expires_in": 3600})");
    // The two coupling maps differ on purpose: the cz gate's own joins 0-1-2, the general one only
    // 0-1, so a test can see which was used. The basis holds one gate more than the client needs,
    // ecr, which does no harm.
    Json configuration = Json::parse(R"({"n_qubits": 3, "basis_gates": ["ecr", "rz", "sx", "x", "cz"],
        "gates": [{"name": "cz", "coupling_map": [[0, 1], [1, 2]]}], "coupling_map": [[0, 1]]})");
    Json results = Json::parse(R"({"results": [{"data": {"c": {"samples": ["0x0", "0x3", "0x3"]}}}]})");
    int status_code = 200;
    std::string status_answer = R"({"state": {"status": "Completed"}})";
    // Declared last, so it is built after the members that answer() reads and destroyed before
    // them.
    testing::LoopbackServer server;
};

TEST_F(FakeSampler, JobBodyIsCompactInItsOrder) {
    auto c = client();
    auto p = sampler_program();
    std::string text = targets::write_native_qasm(p);
    // Compares the serialized text, because member order and the lack of spaces are part of what
    // is checked; comparing parsed JSON could miss the spacing.
    EXPECT_EQ(c.sampler_job_body(p, 100).dump(),
              R"({"program_id":"sampler","backend":"ibm_a","params":{"version":2,"pubs":[[)" + Json(text).dump() +
                  R"(,null,100]],"options":{"dynamical_decoupling":{"enable":false},"twirling":{"enable_gates":false,"enable_measure":false}}}})");
    auto id = c.submit(p, 100);
    ASSERT_TRUE(id) << id.error().display();
    EXPECT_EQ(id.value(), "job-1");
    auto seen = server.seen();
    // Two requests for one submission: the token exchange, then the job.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].body, c.sampler_job_body(p, 100).dump());
    EXPECT_EQ(seen[1].header("Content-Type"), "application/json");
    // The seed does not reach the service: the body is the same, byte for byte, as without one.
    auto again = c.submit_seeded(p, 100, 7);
    ASSERT_TRUE(again);
    EXPECT_EQ(server.seen().back().body, seen[1].body);
}

// The basis is checked before anything goes out, so not even a token is fetched for a program the
// service cannot run.
TEST_F(FakeSampler, WrongBasisSendsNothing) {
    auto c = client();
    auto r = c.submit(sampler_program(NativeBasis::prxcz), 10);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), "configuration: this service runs rz, sx, x and cz");
    EXPECT_TRUE(server.seen().empty());
}

// Fetched at 1000 with 3600 seconds to live, the token expires at 4600 and is replaced from 4540
// on: 4539 is the last second it is reused.
TEST_F(FakeSampler, TokenReusedUntilAMinuteBeforeItsExpiry) {
    auto c = client();
    ASSERT_TRUE(c.status("job-1"));
    EXPECT_EQ(exchanges, 1);
    now = 4539;
    ASSERT_TRUE(c.status("job-1"));
    EXPECT_EQ(exchanges, 1);
    now = 4540;
    ASSERT_TRUE(c.status("job-1"));
    EXPECT_EQ(exchanges, 2);
}

TEST_F(FakeSampler, ExpiryMembers) {
    struct Case {
        const char* answer;
        std::uint64_t reused_until;  // the last clock at which the first token still serves
    };
    // An absolute expiration wins over expires_in: 5000 less 60 is 4940, so 4939 is the last
    // reuse. With neither member the token counts as good for an hour, and the text and fractional
    // lifetimes here end at the same second. A negative expiration is passed over for expires_in:
    // 1000 + 100 - 60 = 1040, hence 1039.
    const Case cases[] = {
        {R"({"expiration": 5000, "expires_in": 10})", 4939},
        {R"({"expires_in": "3600"})", 4539},
        {R"({"expires_in": 3600.5})", 4539},
        {R"({})", 4539},
        {R"({"expiration": -5, "expires_in": 100})", 1039},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.answer);
        token_answer = Json::parse(k.answer);
        exchanges = 0;
        now = 1000;
        // A new client for each row, since a token kept from the row before would hide the first
        // exchange.
        auto c = client();
        ASSERT_TRUE(c.status("j"));
        now = k.reused_until;
        ASSERT_TRUE(c.status("j"));
        EXPECT_EQ(exchanges, 1);
        now = k.reused_until + 1;
        ASSERT_TRUE(c.status("j"));
        EXPECT_EQ(exchanges, 2);
    }
}

TEST_F(FakeSampler, TokenExchangeFormAndHeaderOrder) {
    // A space and a plus in the key show the form encoding. The plus has to become %2B, because a
    // form decoder reads a bare plus as a space and would see another key.
    auto c = client("a b+c");
    // Authorizing makes the token exchange itself but does not send the request it is given, so
    // the host x is never contacted.
    auto authorized = c.authorize_sampler_request(HttpRequest{"http://x/jobs", {{"Content-Type", "application/json"}}, "{}", HttpMethod::Post});
    ASSERT_TRUE(authorized) << authorized.error().display();
    auto exchange = server.seen().at(0);
    EXPECT_EQ(exchange.body, "grant_type=urn%3Aibm%3Aparams%3Aoauth%3Agrant-type%3Aapikey&apikey=a%20b%2Bc");
    EXPECT_EQ(exchange.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(exchange.header("Accept"), "application/json");
    EXPECT_FALSE(exchange.has("Authorization"));
    std::vector<std::string> names;
    for (const auto& [n, v] : authorized.value().headers) names.push_back(n);
    // The caller's headers keep their place at the front and the client's follow in a fixed order,
    // which puts Authorization at index 1 below.
    EXPECT_EQ(names, (std::vector<std::string>{"Content-Type", "Authorization", "Service-CRN", "IBM-API-Version", "Accept"}));
    EXPECT_EQ(authorized.value().headers[1].second, "Bearer token-1-abcdefghijklmnop");
}

TEST_F(FakeSampler, Describe) {
    auto c = client();
    auto d = c.describe();
    ASSERT_TRUE(d) << d.error().display();
    EXPECT_EQ(d.value().device, "sampler-v2:ibm_a");
    EXPECT_EQ(d.value().provenance.kind, Provenance::Kind::Silicon);
    // These neighbours come from the cz gate's own map, each pair entered in both directions. From
    // the general map alone, qubit 2 would have none.
    EXPECT_EQ(d.value().map.adjacency, (std::vector<std::vector<std::uint16_t>>{{1}, {0, 2}, {1}}));
    struct Case {
        const char* member;
        const char* value;
        const char* display;
    };
    // 65536 is one past the largest 16-bit value; 27.0 and "3" are refused for their JSON type,
    // not their size. A basis_gates that is not a list counts as an empty one, so the first gate
    // looked for, rz, is the one reported missing.
    const Case cases[] = {
        {"n_qubits", "0", "unexpected answer: n_qubits"},
        {"n_qubits", "65536", "unexpected answer: n_qubits"},
        {"n_qubits", "27.0", "unexpected answer: n_qubits"},
        {"n_qubits", "\"3\"", "unexpected answer: n_qubits"},
        {"basis_gates", R"(["rz", "sx", "x"])", "unexpected answer: ibm_a has no `cz` among its basis gates [\"rz\", \"sx\", \"x\"]"},
        {"basis_gates", "5", "unexpected answer: ibm_a has no `rz` among its basis gates []"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.value);
        Json saved = configuration;
        configuration[k.member] = Json::parse(k.value);
        auto r = c.describe();
        // Put back before the assertions, so that each row starts from the good configuration with
        // a single member changed.
        configuration = saved;
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().display(), k.display);
    }
    configuration["simulator"] = true;
    EXPECT_EQ(c.describe().value().provenance.text(), "simulator:the service's ibm_a simulator");
    // Only the JSON boolean true marks a simulator; the string "true" leaves the device reported
    // as silicon.
    configuration["simulator"] = "true";
    EXPECT_EQ(c.describe().value().provenance.text(), "silicon");
    // A pair joining qubit 1 to itself is well-formed JSON but not a usable coupling, so the error
    // is of the compile kind instead of an unexpected answer.
    configuration["gates"] = Json::parse(R"([{"name": "cz", "coupling_map": [[1, 1]]}])");
    EXPECT_EQ(c.describe().error().kind, ProviderError::Kind::Compile);
    // The bad cz pair is still in place, yet the missing qubit count is what gets reported: it is
    // read first. Billing depends on the same configuration and fails with the same words.
    configuration.erase("n_qubits");
    EXPECT_EQ(c.describe().error().display(), "unexpected answer: no `n_qubits`");
    auto b = c.billing();
    EXPECT_EQ(b.error().display(), "unexpected answer: no `n_qubits`");
}

TEST_F(FakeSampler, StatusAnswers) {
    auto c = client();
    struct Case {
        const char* answer;
        JobStatus::Kind kind;
        const char* state;
        const char* reason;
    };
    // The nested state.status is preferred, and a state without one falls back to the top-level
    // status, as in the Queued row. Names are matched by case: "completed" is not "Completed" and
    // so counts as a job that ended otherwise, with the service's word kept as its state. The
    // reason is handed on for ended jobs and stays empty for the waiting one that has it.
    const Case cases[] = {
        {R"({"state": {"status": "Completed"}})", JobStatus::Kind::Done, "", ""},
        {R"({"status": "Running"})", JobStatus::Kind::Waiting, "", ""},
        {R"({"state": {"status": "Failed", "reason": "R"}})", JobStatus::Kind::Ended, "Failed", "R"},
        {R"({"state": {"reason": "x"}, "status": "Queued"})", JobStatus::Kind::Waiting, "", ""},
        {R"({"status": "completed"})", JobStatus::Kind::Ended, "completed", ""},
    };
    for (const auto& k : cases) {
        status_answer = k.answer;
        auto s = c.status("job-1");
        ASSERT_TRUE(s) << k.answer;
        EXPECT_EQ(s.value().kind, k.kind) << k.answer;
        EXPECT_EQ(s.value().state, k.state);
        EXPECT_EQ(s.value().reason, k.reason);
    }
    EXPECT_EQ(server.seen().back().target, "/api/v1/jobs/job-1?exclude_params=true");
    // A status that is not a string and an answer that is not an object both count as having no
    // status, rather than as a job still waiting.
    for (const char* bad : {R"({"state": {"status": 3}})", "[1]"}) {
        status_answer = bad;
        EXPECT_EQ(c.status("job-1").error().display(), "unexpected answer: no job status") << bad;
    }
}

TEST_F(FakeSampler, Samples) {
    auto c = client();
    auto r = c.parse_result("job-1", sampler_program(), 3, std::nullopt);
    ASSERT_TRUE(r) << r.error().display();
    // A sample's value is its index in the counts: one 0x0 and two 0x3 give 1 at index 0 and 2 at
    // index 3.
    EXPECT_EQ(r.value().counts, (std::vector<std::uint64_t>{1, 0, 0, 2}));
    EXPECT_EQ(r.value().counts_source, "shots");
    EXPECT_EQ(server.seen().back().target, "/api/v1/jobs/job-1/results");
    // The plain call reads the same samples but leaves the source of the counts unset.
    auto plain = c.result("job-1", sampler_program(), 3);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain.value().counts_source);

    // The digits may be in either case and a plus may follow the prefix, but the prefix itself has
    // to be a lower-case 0x. The largest value is sixteen f digits, 2^64 - 1; one more digit is
    // refused, not wrapped.
    EXPECT_EQ(read_hex_sample("0xFF"), 255u);
    EXPECT_EQ(read_hex_sample("0xff"), 255u);
    EXPECT_EQ(read_hex_sample("0x+3"), 3u);
    EXPECT_EQ(read_hex_sample("0xffffffffffffffff"), UINT64_MAX);
    for (const char* bad : {"0x", "3", "0X3", "0x-3", "0x+", "0x10000000000000000", "0xg"}) EXPECT_FALSE(read_hex_sample(bad)) << bad;

    struct Case {
        const char* results;
        const char* display;
    };
    const Case cases[] = {
        {R"({"results": [{"data": {"c": {"samples": ["0X3"]}}}]})", "unexpected answer: sample \"0X3\" is not hex"},
        {R"({"results": [{"data": {"c": {"samples": [3]}}}]})", "unexpected answer: a sample is not a string"},
        {R"({"results": []})", "unexpected answer: no results[0].data.c.samples"},
        {R"({"results": [{"data": {}}]})", "unexpected answer: no results[0].data.c.samples"},
        {R"({})", "unexpected answer: no `results`"},
    };
    for (const auto& k : cases) {
        results = Json::parse(k.results);
        EXPECT_EQ(c.parse_result("job-1", sampler_program(), 3, std::nullopt).error().display(), k.display) << k.results;
    }
    // 0x4 is binary 100 and needs three bits where the program has two, so its index 4 lies
    // outside the four counts.
    results = Json::parse(R"({"results": [{"data": {"c": {"samples": ["0x4"]}}}]})");
    EXPECT_EQ(c.parse_result("job-1", sampler_program(), 1, std::nullopt).error().kind, ProviderError::Kind::Counts);
    // An empty list is not an error here, even though one shot was asked for: the counts are four
    // zeros.
    results = Json::parse(R"({"results": [{"data": {"c": {"samples": []}}}]})");
    EXPECT_EQ(c.parse_result("job-1", sampler_program(), 1, std::nullopt).value().counts, (std::vector<std::uint64_t>{0, 0, 0, 0}));
}

// The slash and the question mark in an id are percent-encoded, so an id can neither add a path
// step nor start the query. Dots are left alone by percent-encoding, and "." and ".." are path
// steps in a url, so those two ids are refused before anything is sent.
TEST_F(FakeSampler, JobIdsStayInTheirPathPiece) {
    auto c = client();
    ASSERT_TRUE(c.status("../x"));
    EXPECT_EQ(server.seen().back().target, "/api/v1/jobs/..%2Fx?exclude_params=true");
    ASSERT_TRUE(c.status("a?b"));
    EXPECT_EQ(server.seen().back().target, "/api/v1/jobs/a%3Fb?exclude_params=true");
    // Drops the requests recorded so far, so that the empty list at the end speaks for the refused
    // ids alone.
    server.forget();
    for (const char* bad : {"..", "."}) {
        EXPECT_EQ(c.status(bad).error().display(), "unexpected answer: the service's job id is not one a url can carry");
        EXPECT_EQ(c.parse_result(bad, sampler_program(), 1, std::nullopt).error().display(),
                  "unexpected answer: the service's job id is not one a url can carry");
    }
    EXPECT_TRUE(server.seen().empty());
}

// The service's error text repeats the bearer token it was sent; the client's error has to carry
// the mark in its place.
TEST_F(FakeSampler, AnEchoedTokenIsTakenOut) {
    auto c = client();
    status_code = 401;
    status_answer = R"({"error": "token token-1-abcdefghijklmnop is not valid"})";
    auto s = c.status("job-1");
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().display().find("token-1-abcdefghijklmnop"), std::string::npos) << s.error().display();
    EXPECT_NE(s.error().display().find(std::string(kSecretMark)), std::string::npos) << s.error().display();
    // The list grows with use: the API key first, then the token once an exchange has been made. A
    // list taken before the first request would lack the token.
    EXPECT_EQ(c.secrets(), (std::vector<std::string>{"sampler-key-0001", "token-1-abcdefghijklmnop"}));
}

TEST_F(FakeSampler, CancelExecutionAndExchange) {
    auto c = client();
    EXPECT_EQ(c.cancel("job-1").error().display(), "unsupported: this client cannot cancel a job");
    EXPECT_FALSE(c.can_cancel());
    auto ex = c.execution(sampler_program());
    ASSERT_TRUE(ex);
    // This report says what a submission would send: the body's top-level names in alphabetical
    // order, and each switched-off option under its JSON pointer path. It has to follow any change
    // to the job body.
    EXPECT_EQ((*ex)["sent"]["fields"], Json::parse(R"(["backend","params","program_id"])"));
    EXPECT_EQ((*ex)["sent"]["settings"].dump(),
              R"({"/params/options/dynamical_decoupling/enable":false,"/params/options/twirling/enable_gates":false,"/params/options/twirling/enable_measure":false})");
    EXPECT_EQ((*ex)["twirling"], "off");
    EXPECT_EQ((*ex)["mitigation"], "default");
    // Holds for the cancel and the execution report above: neither goes to the network, not even
    // for a token.
    EXPECT_TRUE(server.seen().empty());
    // Having no estimate and no qubit names is not a failure: both calls succeed with an empty
    // value.
    EXPECT_FALSE(c.estimate(sampler_program(), 1).value());
    EXPECT_FALSE(c.qubit_names(sampler_program()).value());
}

TEST(SamplerCoupling, ReadBackendCoupling) {
    using Pairs = std::vector<targets::PlacePair>;
    EXPECT_EQ(read_backend_coupling(Json::parse(R"({"coupling_map": [[0, 1], [1, 2]]})")).value(), (Pairs{{0, 1}, {1, 2}}));
    // The cz gate's own pairs replace the general map and are not merged with it; a cz entry
    // without a map falls back to the general one, as the next check shows.
    EXPECT_EQ(read_backend_coupling(Json::parse(R"({"gates": [{"name": "cz", "coupling_map": [[2, 3]]}], "coupling_map": [[0, 1]]})"))
                  .value(),
              (Pairs{{2, 3}}));
    EXPECT_EQ(read_backend_coupling(Json::parse(R"({"gates": [{"name": "cz"}], "coupling_map": [[0, 1]]})")).value(), (Pairs{{0, 1}}));
    EXPECT_EQ(read_backend_coupling(Json::parse(R"({"coupling_map": [[0, 70000]]})")).error().display(),
              "unexpected answer: a coupling pair [0,70000]");
    EXPECT_EQ(read_backend_coupling(Json::parse(R"({"coupling_map": 5})")).error().display(),
              "unexpected answer: coupling_map is not a list");
    EXPECT_EQ(read_backend_coupling(Json::parse("{}")).error().display(), "unexpected answer: no coupling_map");
}

// Environment variables belong to the whole process, so the four are cleared before each test,
// against what the shell had set, and after it, against leaking into other tests.
class SamplerOpening : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear() {
        for (const char* v : {"VOP_QPU_SAMPLER_API_KEY", "VOP_QPU_SAMPLER_CRN", "VOP_QPU_SAMPLER_BACKEND", "VOP_QPU_SAMPLER_IAM"})
            ::unsetenv(v);
    }
};

TEST_F(SamplerOpening, LookupsKeysAndUrls) {
    // A store that holds no credentials, so the key can come only from the environment.
    struct NoStore final : CredentialStore {
        Result<std::optional<std::string>> get(const std::string&) override { return std::optional<std::string>{}; }
        Status put(const std::string&, const std::string&) override { return {}; }
        Status remove(const std::string&) override { return {}; }
    } store;
    ProviderEntry e;
    e.name = "ibm";
    e.kind = ProviderKind::SamplerV2;
    auto opens = [&](const ProviderEntry& entry) {
        auto r = open_provider_client(entry, store);
        return r ? std::string("open") : r.error();
    };
    // The needs are checked in order, key, crn, then backend; each step below supplies one more
    // and expects the complaint to move on to the next.
    EXPECT_EQ(opens(e), "sampler-v2 needs its API key: --credential-stdin, or VOP_QPU_SAMPLER_API_KEY");
    ::setenv("VOP_QPU_SAMPLER_API_KEY", " k-from-env ", 1);
    EXPECT_EQ(opens(e), "sampler-v2 needs the setting crn (or VOP_QPU_SAMPLER_CRN)");
    // A crn that is not a string counts as unset, so the variable is used and the complaint moves
    // on to the backend. An empty string, further down, does the same.
    e.settings = Json::parse(R"({"crn": 7})");
    ::setenv("VOP_QPU_SAMPLER_CRN", "crn-env", 1);
    EXPECT_EQ(opens(e), "sampler-v2 needs the setting backend (or VOP_QPU_SAMPLER_BACKEND)");
    e.settings = Json::parse(R"({"crn": "", "backend": "ibm_a"})");
    auto opened = open_provider_client(e, store);
    ASSERT_TRUE(opened) << opened.error();
    // The spaces around the key are trimmed, so the form kept for redaction is the bare key.
    EXPECT_EQ(opened.value().secrets, (std::vector<std::string>{"k-from-env"}));

    const std::string rule = ": a credential is sent only over https, or over http to this machine (localhost, 127.0.0.1, ::1)";
    e.settings["iam"] = "http://10.0.0.5/identity/token";
    EXPECT_EQ(opens(e), "configuration: http://10.0.0.5/identity/token" + rule);
    // The entry's own setting goes first, so that the address from the environment is the one
    // looked at next.
    e.settings.erase("iam");
    ::setenv("VOP_QPU_SAMPLER_IAM", "ftp://iam/token", 1);
    EXPECT_EQ(opens(e), "configuration: ftp://iam/token: a provider's endpoint starts with https:// or http://");
    ::unsetenv("VOP_QPU_SAMPLER_IAM");
    // The service endpoint carries a credential as well, so it obeys the same rule as the token
    // service: plain http is refused for a host other than this machine.
    e.endpoint = "http://10.0.0.5/api/v1";
    EXPECT_EQ(opens(e), "configuration: http://10.0.0.5/api/v1" + rule);
}

// Plain http passes here because both addresses are on the loopback. The key is set by hand, since
// this fixture does not clear the environment, and removed before the first assertion, which could
// otherwise leave the test with it still set.
TEST_F(FakeSampler, LoopbackTokenServiceThroughTheOpening) {
    struct NoStore final : CredentialStore {
        Result<std::optional<std::string>> get(const std::string&) override { return std::optional<std::string>{}; }
        Status put(const std::string&, const std::string&) override { return {}; }
        Status remove(const std::string&) override { return {}; }
    } store;
    ProviderEntry e;
    e.name = "ibm";
    e.kind = ProviderKind::SamplerV2;
    e.endpoint = server.url("/api/v1");
    e.settings = Json{{"crn", "crn:v1:x"}, {"backend", "ibm_a"}, {"iam", server.url("/identity/token")}};
    ::setenv("VOP_QPU_SAMPLER_API_KEY", "k-loopback", 1);
    auto opened = open_provider_client(e, store);
    ::unsetenv("VOP_QPU_SAMPLER_API_KEY");
    ASSERT_TRUE(opened) << opened.error();
    auto d = opened.value().client->describe();
    ASSERT_TRUE(d) << d.error().display();
    // One exchange counted by the fake server shows that the iam setting of the entry reached the
    // client.
    EXPECT_EQ(exchanges, 1);
}

}  // namespace
}  // namespace vop::qpu
