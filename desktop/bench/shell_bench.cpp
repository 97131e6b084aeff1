// The shell's costs beside their references, measured in the same run:
//   - dispatch and argument reading of `lint` on a 20-line program against the lint body alone
//     (limit: at most 5% over);
//   - the bridge's round trip of `signer`, median and p99, against a bare cpp-httplib echo
//     server (limit: at most 1.5x);
//   - `run_job` of the Bell pair through the bridge against `worker` plus seal_job_result
//     (limit: at most 1.1x).
// Run by hand: build/desktop/shell_bench
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include <httplib.h>

#include "job/seal.hpp"
#include "json/json_write.hpp"
#include "main/dispatcher.hpp"
#include "main/worker_plan.hpp"
#include "qasm/lint.hpp"
#include "shell/child.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using vop::desktop::Json;

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Per-call times of `runs` calls after `warm` unmeasured ones.
std::vector<double> timings(int warm, int runs, const std::function<void()>& call) {
    for (int i = 0; i < warm; ++i) call();
    std::vector<double> out;
    out.reserve(static_cast<std::size_t>(runs));
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        call();
        out.push_back(micros(Clock::now() - start));
    }
    // Sorted for quantile, so the order of the calls is lost.
    std::sort(out.begin(), out.end());
    return out;
}

// Needs an ascending list with at least one time in it. The index is q times the size, cut down to
// a whole number: 2000 times at 0.5 give index 1000. The upper bound matters for q = 1, which
// would otherwise land one past the end.
double quantile(const std::vector<double>& sorted, double q) {
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * static_cast<double>(sorted.size())))];
}

// A ratio over the limit only prints OVER; the exit status of the program stays 0.
void report(const char* what, double figure, const char* reference_name, double reference, double limit) {
    const double ratio = figure / reference;
    std::printf("%-34s %10.1f us   %-30s %10.1f us   ratio %.3f (limit %.2f) %s\n", what, figure, reference_name,
                reference, ratio, limit, ratio <= limit ? "ok" : "OVER");
}

// Four lines of header, 15 gates and the measurement make the 20 lines. i % 3 runs through 0, 1, 2
// and the second operand is one higher, so the gates cycle over the pairs 0-1, 1-2 and 2-3 and
// stay within the four qubits.
std::string lint_program_text() {
    std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[4] q;\nbit[4] c;\n";
    for (int i = 0; i < 15; ++i) text += "cx q[" + std::to_string(i % 3) + "], q[" + std::to_string(i % 3 + 1) + "];\n";
    return text + "c = measure q;\n";
}

void bench_lint_dispatch() {
    vop::desktop::Caldra caldra;
    const std::string program = lint_program_text();
    Json args = Json::object();
    args["qasm"] = program;
    // Written out once, so that making the payload is not part of the timed call.
    const std::string payload = args.dump();
    std::string sink;
    const vop::shell::ReplyFn keep = [&](vop::shell::CommandReply r) { sink = std::move(r.text); };
    auto dispatch = [&] { vop::desktop::dispatch_command(caldra, "lint", payload, keep); };
    // Writing the JSON text is counted here too, because the dispatched command also ends in a
    // text reply; otherwise that cost would be charged to the dispatch.
    auto body = [&] { sink = vop::compact_json_text(vop::qasm::lint_program(program, {})); };
    // Blocks of the two taken in turn, so a busy machine weighs on both alike.
    std::vector<double> dispatched, alone;
    // 60 rounds of 100 calls give 6000 times a side. The 20 unmeasured calls at each switch let
    // the caches settle on the code about to be timed.
    for (int round = 0; round < 60; ++round) {
        for (double t : timings(20, 100, dispatch)) dispatched.push_back(t);
        for (double t : timings(20, 100, body)) alone.push_back(t);
    }
    // timings sorts only its own block, so the joined list has to be sorted again before a
    // quantile is taken.
    std::sort(dispatched.begin(), dispatched.end());
    std::sort(alone.begin(), alone.end());
    report("lint: dispatch + arguments, median", quantile(dispatched, 0.5), "lint body alone", quantile(alone, 0.5), 1.05);
}

// The program headless with its bridge, in a folder of its own.
struct Headless {
    std::string home;
    pid_t pid = -1;
    int port = 0;
    std::string token;

    // Starts the program with an environment of just three variables, waits until its bridge file
    // appears, and takes the port and the token from it. With HOME in a fresh folder, the user's
    // own settings stay out of the figures.
    Headless() {
        char pattern[] = "/tmp/caldra-bench-XXXXXX";
        home = mkdtemp(pattern);
        const std::string bridge = home + "/bridge.json";
        std::vector<std::string> env = {"HOME=" + home, "VOP_DESKTOP_BRIDGE=" + bridge, "VOP_DESKTOP_HEADLESS=1"};
        std::vector<char*> envp;
        // envp points into the strings of env, so env must not grow or change between here and the
        // spawn. The list has to end in a null pointer.
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string exe = VOP_DESKTOP_EXE;
        char* argv[] = {exe.data(), nullptr};
        posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data());
        while (!std::filesystem::exists(bridge)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The file exists from the moment it is created, which may be before its text is written,
        // so a short pause precedes the read.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(bridge);
        std::stringstream text;
        text << in.rdbuf();
        Json published = Json::parse(text.str());
        token = published["token"];
        const std::string url = published["url"];
        port = std::stoi(url.substr(url.rfind(':') + 1));
    }
    ~Headless() {
        kill(pid, SIGTERM);
        // Waits for the process to end, so that it is no longer using the folder when that is
        // removed, and leaves no zombie.
        waitpid(pid, nullptr, 0);
        std::filesystem::remove_all(home);
    }
};

// Both servers are called on the loopback address through the same client library with the same
// body, so the ratio shows what the bridge and the command add to a plain HTTP exchange.
void bench_bridge(Headless& program) {
    httplib::Server echo;
    echo.Post("/echo", [](const httplib::Request& req, httplib::Response& res) { res.set_content(req.body, "application/json"); });
    const int echo_port = echo.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { echo.listen_after_bind(); });

    httplib::Client bridge("127.0.0.1", program.port);
    httplib::Client bare("127.0.0.1", echo_port);
    const httplib::Headers headers = {{"X-Caldra-Token", program.token}};
    auto signer = timings(100, 2000, [&] { auto r = bridge.Post("/invoke/signer", headers, "{}", "application/json"); });
    auto echoed = timings(100, 2000, [&] { auto r = bare.Post("/echo", "{}", "application/json"); });
    report("bridge signer round trip, median", quantile(signer, 0.5), "bare echo server, median", quantile(echoed, 0.5), 1.5);
    // With 2000 times a side, p99 is index 1980, which leaves 19 slower calls above it.
    report("bridge signer round trip, p99", quantile(signer, 0.99), "bare echo server, p99", quantile(echoed, 0.99), 1.5);
    echo.stop();
    serving.join();
}

// Runs the same Bell job by two routes: one request to the program already running, and a worker
// started by hand whose result is sealed in this process.
void bench_run_job(Headless& program) {
    Json request = Json::object();
    request["qasm"] = "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";
    request["shots"] = 1000;
    request["observables"] = Json::array({"Z0 Z1"});
    Json args = Json::object();
    // The request goes in as a string, JSON text within JSON text, whereas the worker's job below
    // nests the same request as an object.
    args["request"] = request.dump();
    const std::string payload = args.dump();
    httplib::Client bridge("127.0.0.1", program.port);
    const httplib::Headers headers = {{"X-Caldra-Token", program.token}};
    auto bridge_run = [&] { auto r = bridge.Post("/invoke/run_job", headers, payload, "application/json"); };

    // Made once outside the timed call, so the reference does not pay for a new key on each run.
    const auto key = *vop::desktop::fresh_signing_key();
    Json job = Json::object();
    job["request"] = request;
    // 16 GiB in bytes. The 64-bit type is needed, since 16 << 30 does not fit in an int.
    job["job_bytes"] = std::uint64_t{16} << 30;
    const std::string job_text = job.dump();
    auto worker_run = [&] {
        auto child = vop::shell::spawn_worker(VOP_DESKTOP_EXE);
        vop::shell::write_fully(child->input, job_text);
        // Marks the end of the job. A worker that reads to the end of its input would otherwise
        // wait for more while read_to_end below waits for its answer.
        vop::shell::close_fd(child->input);
        std::string answer;
        vop::shell::read_to_end(child->output, answer, std::uint64_t{1} << 30);
        vop::shell::close_fd(child->output);
        // Comes after the output has been read to its end, because a child blocked on a full pipe
        // could not exit. The pidfd is closed last, as the wait still uses it.
        vop::shell::wait_child(child->pidfd);
        vop::shell::close_fd(child->pidfd);
        Json document = Json::parse(answer);
        auto plan = vop::desktop::read_plan(document["plan"]);
        const vop::SealPlan seal{plan->method, plan->why, plan->memory_bytes, plan->work};
        auto sealed = vop::seal_job_result(request, seal, document["result"], key.key(), vop::unmetered_energy());
        (void)vop::compact_json_text(*sealed);
    };
    // Taken in turn, as for lint.
    std::vector<double> through_bridge, worker_and_seal;
    // Eight rounds of 10 give 80 times a side, far fewer than for lint because each reference call
    // starts a process.
    for (int round = 0; round < 8; ++round) {
        for (double t : timings(2, 10, bridge_run)) through_bridge.push_back(t);
        for (double t : timings(2, 10, worker_run)) worker_and_seal.push_back(t);
    }
    std::sort(through_bridge.begin(), through_bridge.end());
    std::sort(worker_and_seal.begin(), worker_and_seal.end());
    report("run_job Bell through the bridge, median", quantile(through_bridge, 0.5), "worker + seal_job_result, median",
           quantile(worker_and_seal, 0.5), 1.1);
}

}  // namespace

int main() {
    vop::shell::ignore_broken_pipes();
    bench_lint_dispatch();
    // Started after the lint figure so that it does not compete with it for the processor. Both
    // benches below share this one instance, and its destructor stops it when main returns.
    Headless program;
    bench_bridge(program);
    bench_run_job(program);
    return 0;
}
