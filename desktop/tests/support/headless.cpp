/*
 * Runs the built desktop program without a window in a temporary home and talks to it over
 * loopback HTTP. The constructor starts it and waits for the bridge file, which gives the address
 * and token that later calls use. Each call opens its own client and throws if no answer comes.
 * Stopping sends a signal and waits for the process to end, and the destructor does this with
 * SIGKILL if nobody has yet.
 */
#include "support/headless.hpp"

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

namespace vop::testing {

// Ranges in OpenQASM include their end, so the outer loop makes 3001 passes of 20 H, 20 T and 19
// CX gates: 177,059 gates on 2^20 amplitudes.
std::string long_run_request() {
    nlohmann::json slow = nlohmann::json::object();
    slow["qasm"] =
        "OPENQASM 3.0; include \"stdgates.inc\"; qubit[20] q; bit[20] c; for uint i in [0:3000] { h q; t q; "
        "for uint j in [0:18] { cx q[j], q[j+1]; } } c = measure q;";
    slow["method"] = "statevector";
    slow["shots"] = 10;
    return slow.dump();
}

HeadlessProgram::HeadlessProgram(Environment extra) {
    Environment env = {{"HOME", home_.path()},
                       {"VOP_DESKTOP_BRIDGE", home_.file("bridge.json")},
                       {"VOP_DESKTOP_HEADLESS", "1"},
                       {"PATH", "/usr/bin:/bin"}};
    // An entry in `extra` replaces the default of the same name.
    for (auto& [k, v] : extra) env[k] = v;
    pid_ = start_program({desktop_exe()}, env);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(home_.file("bridge.json"))) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the bridge file did not appear");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The file is read as soon as it exists, so the program must put it in place whole.
    auto published = nlohmann::json::parse(read_file(home_.file("bridge.json")));
    url_ = published["url"];
    token_ = published["token"];
    port_ = std::stoi(url_.substr(url_.rfind(':') + 1));
}

HeadlessProgram::~HeadlessProgram() {
    if (pid_ > 0) stop(SIGKILL);
}

int HeadlessProgram::stop(int signal) {
    ::kill(pid_, signal);
    const int status = wait_program(pid_);
    // Marks the program as gone, so the destructor does not signal it again; kill with -1 would
    // reach every process the user may signal.
    pid_ = -1;
    return status;
}

Answer HeadlessProgram::invoke(const std::string& name, const std::string& body, const httplib::Headers& headers,
                               bool with_token) const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(60, 0);
    httplib::Headers all = headers;
    // A token the caller put in `headers` wins over the real one, and `with_token` false adds
    // none, so tests can send a wrong token or no token.
    if (with_token && !all.count("X-Caldra-Token")) all.emplace("X-Caldra-Token", token_);
    auto result = client.Post(("/invoke/" + name).c_str(), all, body, "application/json");
    if (!result) throw std::runtime_error("no answer from the bridge");
    return Answer{result->status, result->body, result->headers};
}

Answer HeadlessProgram::get(const std::string& path) const {
    httplib::Client client("127.0.0.1", port_);
    auto result = client.Get(path.c_str());
    if (!result) throw std::runtime_error("no answer from the bridge");
    return Answer{result->status, result->body, result->headers};
}

bool HeadlessProgram::has_child() const { return !children().empty(); }

std::vector<pid_t> HeadlessProgram::children() const {
    namespace fs = std::filesystem;
    std::vector<pid_t> pids;
    std::error_code ignored;
    // The kernel lists children under the thread that started them, so every thread's list is
    // read. If the process is gone, the error is dropped and the result is empty.
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid_) + "/task", ignored)) {
        std::istringstream listed(read_file(task.path().string() + "/children"));
        for (pid_t pid = 0; listed >> pid;) pids.push_back(pid);
    }
    return pids;
}

}  // namespace vop::testing
