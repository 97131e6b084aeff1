// provider_probe reaching each built-in cloud kind at its local fake: the three HTTP kinds on
// the loopback address, cloud-tasks over TLS through a curl on PATH that goes to 127.0.0.1.
#include <gtest/gtest.h>

#include <httplib.h>

#include <thread>

#include "fake_programs.hpp"
#include "lib/provider_error.hpp"
#include "loopback_server.hpp"
#include "tls_authority.hpp"
#include "transport/child_process.hpp"

namespace vop::qpu {
namespace {

// Shared ground for the probe tests: a provider list on disk, a loopback server with canned
// answers, and the probe program run as a child process. A test calls write_list() first, because
// that sets `config`, which probe() hands to the child as its configuration folder. `server` is
// declared last, so it is destroyed before the folder.
class CloudProbe : public ::testing::Test {
protected:
    CloudProbe()
        : server([this](const testing::RecordedRequest& r) { return answer(r); }) {}

    // Routes on the exact target alone. Method, headers and credentials are not looked at, so a
    // passing test shows that the right paths were asked for, not that the requests were
    // authorised. A target with one extra character gets the 404.
    testing::CannedAnswer answer(const testing::RecordedRequest& r) {
        if (r.target == "/identity/token") return {200, R"({"access_token":"probe-token-0123456789","expires_in":3600})"};
        if (r.target == "/sampler/backends/ibm_a/configuration")
            return {200, R"({"n_qubits":2,"basis_gates":["rz","sx","x","cz"],"coupling_map":[[0,1]]})"};
        if (r.target == "/turns/backends/qpu.b") return {200, R"({"qubits":3})"};
        if (r.target == "/prx/calibration-sets/demo/default/dynamic-quantum-architecture")
            return {200, R"({"qubits":["q1","q2"],"gates":{"prx":{},"measure":{},"cz":{"implementations":{"a":{"loci":[["q1","q2"]]}}}}})"};
        if (r.target == "/turns/jobs/t-1") return {200, R"({"status":"started"})"};
        return {404, R"({"message":"unknown"})"};
    }

    // `providers` is pasted between the brackets of the array, so it holds one or more JSON
    // objects joined by commas and no outer brackets.
    void write_list(const std::string& providers) {
        config = dir.path() / "config";
        std::filesystem::create_directories(config / "vop");
        testing::write_text(config / "vop" / "rodavar-providers.json", R"({"version": 1, "providers": [)" + providers + "]}");
    }
    Json probe(std::vector<std::string> args, std::map<std::string, std::optional<std::string>> env = {}) {
        env["XDG_CONFIG_HOME"] = config.string();
        env["VOP_RODAVAR_PROVIDERS"] = std::nullopt;
        // Output is limited to 1048576 bytes. When the run itself fails, the error becomes an
        // object with the key `run`, so the caller's comparison fails and its dump shows the
        // cause.
        auto run = run_program(VOP_PROVIDER_PROBE, args, environment_with(env), std::nullopt, std::size_t{1} << 20);
        if (!run) return Json{{"run", run.error().display()}};
        return Json::parse(run.value().out);
    }

    testing::TempFolder dir;
    std::filesystem::path config;
    testing::LoopbackServer server;
};

TEST_F(CloudProbe, TheThreeHttpKinds) {
    // The raw strings are closed and reopened around each server.url() because the port is known
    // only at run time. All three kinds share the one server and are told apart by their path
    // prefix.
    write_list(R"({"name": "ibm", "kind": "sampler-v2", "endpoint": ")" + server.url("/sampler") +
               R"(", "credential": {"env": "PROBE_KEY"}, "settings": {"crn": "crn:x", "backend": "ibm_a", "iam": ")" +
               server.url("/identity/token") + R"("}},
               {"name": "ionq", "kind": "native-turns", "endpoint": ")" + server.url("/turns") +
               R"(", "credential": {"env": "PROBE_KEY"}, "settings": {"backend": "qpu.b"}},
               {"name": "iqm", "kind": "prx-circuits", "endpoint": ")" + server.url("/prx") +
               R"(", "credential": {"env": "PROBE_KEY"}, "settings": {"qc": "demo"}})");
    std::map<std::string, std::optional<std::string>> env{{"PROBE_KEY", "probe-key-0123456789"}};
    auto sampler = probe({"ibm", "describe"}, env);
    EXPECT_EQ(sampler["device"], "sampler-v2:ibm_a") << sampler.dump();
    EXPECT_EQ(sampler["connectivity"], Json::parse("[[0,1]]"));
    auto turns = probe({"ionq", "describe"}, env);
    EXPECT_EQ(turns["device"], "native-turns:qpu.b") << turns.dump();
    EXPECT_EQ(turns["qubits"], 3);
    // The canned job says "started", which is reported as waiting. Comparing the whole object also
    // pins that state and reason stay empty.
    EXPECT_EQ(probe({"ionq", "status", "t-1"}, env), Json::parse(R"({"status":"waiting","state":"","reason":""})"));
    auto prx = probe({"iqm", "describe"}, env);
    EXPECT_EQ(prx["device"], "prx-circuits:demo") << prx.dump();
    // The name follows from the gates in the canned architecture, `prx` and `cz`.
    EXPECT_EQ(prx["basis"], "prxcz");
}

TEST_F(CloudProbe, CloudTasksOverTls) {
    auto authority = testing::make_test_authority(dir.path(), {"braket.eu-north-1.amazonaws.com"});
    if (!authority.made) GTEST_SKIP() << "the openssl program made no test authority";
    httplib::SSLServer tls(authority.cert.c_str(), authority.key.c_str());
    tls.Get(".*", [](const httplib::Request& req, httplib::Response& res) {
        // rfind(text, 0) == 0 is a prefix test. Only the scheme at the start of Authorization is
        // checked here, not the signature's value.
        if (req.target.rfind("/device/", 0) != 0 || req.get_header_value("Authorization").rfind("AWS4-HMAC-SHA256 ", 0) != 0) {
            res.status = 403;
            res.set_content("{}", "application/json");
            return;
        }
        Json d = Json::object();
        d["deviceName"] = "SV1";
        d["deviceType"] = "SIMULATOR";
        // The capabilities are a string that itself holds JSON, so the reader has to parse twice
        // to reach qubitCount.
        d["deviceCapabilities"] = R"({"paradigm": {"qubitCount": 4}})";
        res.set_content(d.dump(), "application/json");
    });
    int port = tls.bind_to_any_port("127.0.0.1");
    // The loop below waits until the server runs, since stop() has an effect only on a running
    // server and join() would otherwise wait for ever.
    std::thread worker([&] { tls.listen_after_bind(); });
    while (!tls.is_running()) std::this_thread::yield();
    auto bin = dir.path() / "bin";
    std::filesystem::create_directories(bin);
    // An empty host and port in --connect-to match every address, so the url, the Host header and
    // the certificate name stay those of the real service while the connection goes to the local
    // port. The full path to curl keeps the script from finding itself on PATH.
    testing::write_script(bin / "curl", "#!/bin/sh\nexec /usr/bin/curl --connect-to ::127.0.0.1:" + std::to_string(port) +
                                            " --cacert '" + authority.ca.string() + "' \"$@\"\n");
    write_list(R"({"name": "braket", "kind": "cloud-tasks", "settings": {"region": "eu-north-1",
               "device": "arn:aws:braket:::device/quantum-simulator/amazon/sv1", "bucket": "my-results"}})");
    const char* path = std::getenv("PATH");
    // `bin` stands first in PATH so that the script is found before the system's curl. The
    // fallback covers an unset PATH, where getenv gives null.
    auto described = probe({"braket", "describe"}, {{"AWS_ACCESS_KEY_ID", "AKIDPROBE"},
                                                    {"AWS_SECRET_ACCESS_KEY", "probe-secret"},
                                                    {"PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin")}});
    // Stop and join come before the expectations: a std::thread destroyed while still joinable
    // ends the whole process.
    tls.stop();
    worker.join();
    EXPECT_EQ(described["device"], "cloud-tasks:SV1") << described.dump();
    EXPECT_EQ(described["provenance"], "simulator:the service's SV1 simulator");
    EXPECT_EQ(described["qubits"], 4);
}

}  // namespace
}  // namespace vop::qpu
