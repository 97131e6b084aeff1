// The provider_probe driver against a process provider and an HTTP provider on the loopback
// address, both fakes of this test.
#include <gtest/gtest.h>

#include <httplib.h>

#include <cstdio>
#include <thread>

#include "fake_programs.hpp"
#include "lib/provider_error.hpp"
#include "transport/child_process.hpp"

namespace vop::qpu {
namespace {

// Both fakes give this same answer, so the two transports are read from equal bytes. The four
// gates come out of the probe as the basis rzsxxcz.
const char* kDescribeAnswer =
    R"({"ok":true,"qubits":2,"native_gates":["rz","sx","x","cz"],"connectivity":[[0,1]],"provenance":"silicon","device":"d"})";

// A process provider in sh: describe, then a job, then unsupported for the rest.
const char* kProbeProvider = R"SH(#!/bin/sh
while IFS= read -r line; do
  case "$line" in
    *'"op":"describe"'*) printf '%s\n' 'DESCRIBE' ;;
    *'"op":"submit"'*) printf '%s\n' '{"ok":true,"job":"p-1"}' ;;
    *'"op":"status"'*) printf '%s\n' '{"ok":true,"status":"running"}' ;;
    *) printf '%s\n' '{"ok":false,"error":{"code":"unsupported","message":"not here"}}' ;;
  esac
done
)SH";

class Probe : public ::testing::Test {
protected:
    void SetUp() override {
        std::string script = kProbeProvider;
        // The 8 is the length of the word DESCRIBE. The search is case-sensitive, so it passes
        // over the lower-case "describe" in the pattern. The answer lands between single quotes in
        // sh and so must not contain one.
        script.replace(script.find("DESCRIBE"), 8, kDescribeAnswer);
        provider = testing::write_script(dir.path() / "provider", script).string();
        // A job without gates that measures qubit 1 into bit 0, which fits the two qubits both
        // fakes describe.
        testing::write_text(dir.path() / "job.json",
                            R"({"program": {"format": "vop.native/1", "basis": "rzsxxcz", "bits": 1, "gates": [],
                                "measure": [{"qubit": 1, "bit": 0}], "qasm3": ""}, "shots": 5, "seed": 9})");
        // Runs on the server's side while the probe program waits for its answer; the tests look
        // at bodies and headers_ok after that program has ended. headers_ok is set anew by each
        // request, so it speaks for the last one.
        server.Post("/x", [this](const httplib::Request& req, httplib::Response& res) {
            // The order of the header lines is held by the fake curl's record of its configuration.
            headers_ok = req.get_header_value("Content-Type") == "application/json" &&
                         req.get_header_value("Accept") == "application/json" &&
                         req.get_header_value("Authorization") == "Bearer web-key-12345";
            bodies.push_back(req.body);
            Json m = Json::parse(req.body);
            std::string op = m["op"];
            // The busy message repeats the credential on purpose, so that the test can see it
            // taken out of what the probe prints.
            const char* answer = op == "describe" ? kDescribeAnswer
                               : op == "submit"   ? R"({"ok":false,"error":{"code":"busy","message":"web-key-12345 is busy"}})"
                                                  : R"({"ok":false,"error":{"code":"unsupported","message":"no"}})";
            res.set_content(answer, "application/json");
        });
        // The system picks a free port, and it must be known before the list below is written,
        // because the endpoint contains it.
        port = server.bind_to_any_port("127.0.0.1");
        worker = std::thread([this] { server.listen_after_bind(); });
        // A stop that comes before the loop starts is lost, and the join then waits for ever.
        while (!server.is_running()) std::this_thread::yield();
        const auto config = dir.path() / "config";
        std::filesystem::create_directories(config / "vop" / "rodavar-provider-credentials");
        ::chmod((config / "vop" / "rodavar-provider-credentials").c_str(), 0700);
        // The credential file carries the provider's name, web, and the entry in the list says
        // "credential": "file" to have it used.
        testing::write_text(config / "vop" / "rodavar-provider-credentials" / "web", "web-key-12345");
        ::chmod((config / "vop" / "rodavar-provider-credentials" / "web").c_str(), 0600);
        testing::write_text(config / "vop" / "rodavar-providers.json",
                            R"({"version": 1, "providers": [{"name": "local", "kind": "process", "command": [")" + provider +
                                R"("]}, {"name": "web", "kind": "http", "endpoint": "http://127.0.0.1:)" + std::to_string(port) +
                                R"(/x", "credential": "file", "settings": {"queue": "q"}}]})");
        // The nullopt keeps a list path from the caller's own environment out of the probe's,
        // where it would win over the configuration folder.
        environment = environment_with({{"XDG_CONFIG_HOME", config.string()}, {"VOP_RODAVAR_PROVIDERS", std::nullopt}});
    }
    // The stop has to come first: it makes listen_after_bind return, and the join waits for that.
    // A std::thread destroyed without the join would end the whole test program.
    void TearDown() override {
        server.stop();
        worker.join();
    }
    // Runs the driver once and parses what it prints. The word FILE stands for the job's path,
    // which is known only at run time. If the program cannot be run, the error comes back under
    // "run", so a failed comparison shows the reason.
    Json probe(std::vector<std::string> args) {
        for (auto& a : args)
            if (a == "FILE") a = (dir.path() / "job.json").string();
        auto run = run_program(VOP_PROVIDER_PROBE, args, environment, std::nullopt, std::size_t{1} << 20);
        if (!run) return Json{{"run", run.error().display()}};
        return Json::parse(run.value().out);
    }
    testing::TempFolder dir;
    std::string provider;
    httplib::Server server;
    std::thread worker;
    int port = 0;
    std::vector<std::string> environment;
    std::vector<std::string> bodies;
    bool headers_ok = false;
};

// Each call is a new run of the driver, so nothing is remembered between them; the fake accepts
// p-1 because it answers by op alone. The provider's "running" becomes "waiting". An unsupported
// estimate is a plain null, while an unsupported cancel is an error.
TEST_F(Probe, ProcessProvider) {
    EXPECT_EQ(probe({"local", "describe"}).dump(),
              R"({"device":"provider:d","qubits":2,"basis":"rzsxxcz","connectivity":[[0,1]],"provenance":"silicon"})");
    EXPECT_EQ(probe({"local", "submit", "FILE"}), Json::parse(R"({"job":"p-1"})"));
    EXPECT_EQ(probe({"local", "status", "p-1"}), Json::parse(R"({"status":"waiting","state":"","reason":""})"));
    EXPECT_EQ(probe({"local", "estimate", "FILE"}), Json(nullptr));
    EXPECT_EQ(probe({"local", "cancel", "p-1"}), Json::parse(R"({"error":"unsupported: not here"})"));
    // Only the start is compared, because the message goes on after "in " with text that varies
    // from run to run.
    EXPECT_EQ(probe({"absent", "describe"})["error"].get<std::string>().rfind("no provider \"absent\" in ", 0), 0u);
}

TEST_F(Probe, HttpProviderHeadersBodyAndRedaction) {
    EXPECT_EQ(probe({"web", "describe"})["qubits"], 2);
    EXPECT_TRUE(headers_ok);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0], R"({"protocol":"vop.rodavar.provider/1","op":"describe","settings":{"queue":"q"}})");
    EXPECT_EQ(probe({"web", "submit", "FILE"}), Json::parse(R"({"error":"the provider answered busy: \u2026 is busy"})"));
    // The submit run made two requests, which takes the count from 1 to 3, and the submit itself
    // is the last of them.
    ASSERT_EQ(bodies.size(), 3u);
    Json submit = Json::parse(bodies[2]);
    std::vector<std::string> names;
    // The names are collected in the order they were sent, since looking members up by name would
    // not show a change of order.
    for (auto& [k, v] : submit.items()) names.push_back(k);
    EXPECT_EQ(names, (std::vector<std::string>{"protocol", "op", "program", "shots", "seed", "settings"}));
    EXPECT_EQ(submit["seed"], 9);
    EXPECT_EQ(probe({"web", "cancel", "j"}), Json::parse(R"({"error":"unsupported: no"})"));
}

}  // namespace
}  // namespace vop::qpu
