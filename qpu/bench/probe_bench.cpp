/*
 * Measures the HTTP channel, the process channel and secret redaction, each against a plain way of
 * doing the same work, then adds the cloud figures and prints one JSON line. A server thread on
 * the loopback address and a shell script both give the same fixed answer, so no outside provider
 * is involved. The script and the curl configuration live in a temporary folder that must last
 * until the process timings end. Each figure here is a single timing of a whole loop, not the best
 * of several.
 */
#include "probe_bench.hpp"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "cloud_bench.hpp"
#include "lib/redaction.hpp"
#include "open_provider/process_channel.hpp"
#include "transport/curl.hpp"

namespace {

using namespace vop::qpu;
using Clock = std::chrono::steady_clock;

template <class F>
double seconds(F&& f) {
    auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Goes inside single quotes in the shell script below, so it must not contain one.
const char* kAnswer = R"({"ok":true,"qubits":2,"native_gates":["rz","sx","x","cz"],"connectivity":"all","provenance":"silicon"})";

Json describe_message() {
    Json m = Json::object();
    m["protocol"] = "vop.rodavar.provider/1";
    m["op"] = "describe";
    return m;
}

}  // namespace

int run_probe_bench() {
    namespace fs = std::filesystem;
    // mkdtemp overwrites the X's in place, so this has to be a writable array.
    char pattern[] = "/tmp/vop-probe-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const fs::path dir = pattern;

    httplib::Server server;
    server.Post("/x", [](const httplib::Request&, httplib::Response& res) { res.set_content(kAnswer, "application/json"); });
    // Binding before the thread starts makes the port known here; the listening call then blocks
    // that thread until the server is stopped.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread worker([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/x";

    CurlTransport transport;
    HttpChannel channel(transport, url, std::nullopt);
    const Json message = describe_message();
    const double http = seconds([&] {
        for (int i = 0; i < 200; ++i) (void)channel.exchange(message);
    });
    HttpRequest request{url, {{"Content-Type", "application/json"}, {"Accept", "application/json"}}, message.dump(), HttpMethod::Post};
    const fs::path config = dir / "plain.cfg";
    // The temporary stream closes at the end of the statement, so the file is complete before curl
    // reads it.
    std::ofstream(config) << curl_config_text(transport, request).value();
    // The baseline starts a shell and a curl for each request. The message sits in single quotes,
    // so it too must stay free of them.
    const std::string command = "curl --config " + config.string() + " --data-binary '" + message.dump() + "' > /dev/null";
    const double plain_curl = seconds([&] {
        for (int i = 0; i < 200; ++i)
            if (std::system(command.c_str()) != 0) break;
    });
    // Stopping comes first because the worker returns only once listening ends; joining before
    // that would wait forever.
    server.stop();
    worker.join();

    const fs::path script = dir / "provider";
    // The script answers one line for each line read, so one process can serve the whole direct
    // loop.
    std::ofstream(script) << "#!/bin/sh\nwhile IFS= read -r line; do printf '%s\\n' '" << kAnswer << "'; done\n";
    ::chmod(script.c_str(), 0700);
    ProcessChannel process({script.string()}, std::nullopt);
    const double through_channel = seconds([&] {
        for (int i = 0; i < 2000; ++i) (void)process.exchange(message);
    });
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return 1;
    int pid = -1;
    if (spawn_program(pid, {script.string()}, environment_with({}), in[0], out[1], -1) != 0) return 1;
    ::close(in[0]);
    ::close(out[1]);
    const std::string line = message.dump() + "\n";
    const double direct = seconds([&] {
        char buffer[4096];
        for (int i = 0; i < 2000; ++i) {
            if (::write(in[1], line.data(), line.size()) < 0) break;
            std::string got;
            // A read from a pipe may return part of an answer, so pieces are gathered until the
            // newline; end of file or an error ends the wait.
            while (got.find('\n') == std::string::npos) {
                ssize_t n = ::read(out[0], buffer, sizeof buffer);
                if (n <= 0) break;
                got.append(buffer, static_cast<std::size_t>(n));
            }
        }
    });
    ::close(in[1]);
    ::close(out[0]);

    std::mt19937_64 rng(16);
    std::string text(std::size_t{16} << 20, 'a');
    // The filler uses only a, b and c, so no secret can appear in it by chance.
    for (auto& c : text) c = static_cast<char>('a' + rng() % 3);
    const std::vector<std::string> secrets = {"K7pNr6Qv2Ag0Vj1M", "another-secret-1", "third-secret-text", "4th-secret-value"};
    // The margin of 20 exceeds the longest secret, 17 characters, and each replacement keeps the
    // length, so the text stays at 16 MiB.
    for (std::size_t at = 1000; at + 20 < text.size(); at += 1 << 20) text.replace(at, secrets[at % 4].size(), secrets[at % 4]);
    std::string redacted;
    const double redaction = seconds([&] { redacted = redact_secrets(text, secrets); });
    std::size_t found = 0;
    const double scans = seconds([&] {
        // The baseline makes one full pass over the text for each secret, and only counts.
        for (const auto& s : secrets)
            for (auto at = std::string_view(text).find(s); at != std::string_view::npos; at = std::string_view(text).find(s, at + 1))
                ++found;
    });
    fs::remove_all(dir);

    Json report = Json::object();
    report["http_channel_s"] = http;
    report["plain_curl_s"] = plain_curl;
    report["http_ratio"] = http / plain_curl;
    report["process_channel_s"] = through_channel;
    report["direct_pipes_s"] = direct;
    report["process_ratio"] = through_channel / direct;
    report["redact_s"] = redaction;
    report["find_scans_s"] = scans;
    report["redact_ratio"] = redaction / scans;
    report["found"] = found;
    const Json cloud = cloud_bench_figures();
    // Both sets of figures share one flat object, so a name used twice would keep the cloud value.
    for (const auto& [name, value] : cloud.items()) report[name] = value;
    std::printf("%s\n", report.dump().c_str());
    return 0;
}
