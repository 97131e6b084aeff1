// Intents and verdicts at the sizes a Run and the page ask for. Each figure is printed beside
// its reference, measured in the same run:
// - the worker's road of a 20-qubit, 2,000-gate program at 10,000 shots with "verdict": true:
//   at most 1.1 times the same job without it (every Run asks);
// - the exact-distribution check of a 24-qubit random circuit, every qubit measured, against a
//   uniform map: at most 1.3 times the plain state-vector run of its operations, its peak
//   resident growth within the 520 MiB the check admits;
// - a sampled check of a 16-qubit uniform program at 1,000,000 shots: at most 1.2 times the
//   plain re-run job;
// - locks "check" of a 20,000-line program with 200 changed lines: at most 2 times GNU diff
//   (Myers' algorithm) on the same two files; two unrelated 4,000-line texts (past the 2,000
//   steps of the search) in at most 0.3 s, as it runs on the window's thread.
#include "timing.hpp"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "core/splitmix.hpp"
#include "planner/planner.hpp"
#include "process_support.hpp"
#include "qasm/elab.hpp"
#include "registry/registry.hpp"
#include "sim/statevector/runs.hpp"
#include "sim/statevector/state.hpp"
#include "verdict/distribution.hpp"
#include "verdict/job_check.hpp"
#include "verdict/job_services.hpp"
#include "verdict/locks.hpp"
#include "job/intent_rerun.hpp"
#include "verdict/sampled.hpp"

namespace {

using Json = nlohmann::ordered_json;
using namespace vop;

double seconds(const std::function<void()>& work, int repeats = 3) { return vop_bench::best_seconds(work, repeats); }

// The uniform map over the 2^16 outcomes whose bits above the lowest 16 of `width` are 0, its
// members appended directly (an insertion-ordered object looks every name up otherwise).
Json uniform_map(std::uint32_t width) {
    Json map = Json::object();
    auto& members = static_cast<std::vector<std::pair<const std::string, Json>>&>(*map.get_ptr<Json::object_t*>());
    for (std::uint64_t k = 0; k < 65536; ++k) {
        std::string outcome(width, '0');
        for (std::uint32_t b = 0; b < 16; ++b) {
            if ((k >> b) & 1) outcome[width - 1 - b] = '1';
        }
        members.emplace_back(std::move(outcome), 1.0 / 65536.0);
    }
    return map;
}

void line(const char* what, double took, double reference, double limit, const char* unit = "s") {
    std::printf("%-58s %9.4f %s  ref %9.4f %s  ratio %6.3f  limit %4.2f  %s\n", what, took, unit, reference, unit,
                took / reference, limit, took / reference <= limit ? "ok" : "OVER");
}

// h, t, rz and cx on random qubits, every qubit measured.
std::string random_circuit(std::uint32_t n, std::uint32_t gates, std::uint64_t seed) {
    std::uint64_t state = seed;
    auto draw = [&](std::uint64_t below) { return splitmix64_next(state) % below; };
    std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" + std::to_string(n) + "] q;\nbit[" +
                       std::to_string(n) + "] c;\n";
    for (std::uint32_t g = 0; g < gates; ++g) {
        const auto a = draw(n);
        switch (draw(4)) {
            case 0: text += "h q[" + std::to_string(a) + "];\n"; break;
            case 1: text += "t q[" + std::to_string(a) + "];\n"; break;
            case 2: text += "rz(" + std::to_string(0.001 * static_cast<double>(draw(6283))) + ") q[" + std::to_string(a) + "];\n"; break;
            default: {
                auto b = draw(n - 1);
                if (b >= a) ++b;
                text += "cx q[" + std::to_string(a) + "], q[" + std::to_string(b) + "];\n";
            }
        }
    }
    return text + "c = measure q;\n";
}

void worker_road() {
    Json request{{"qasm", random_circuit(20, 2000, 20)}, {"shots", 10000}, {"seed", 1}};
    request = Json::parse(request.dump());
    const std::uint64_t budget = std::uint64_t{16} << 30;
    Json asked = request;
    asked["verdict"] = true;
    double plain = 1e300;
    double with = 1e300;
    for (int r = 0; r < 5; ++r) {
        plain = std::min(plain, seconds([&] { (void)planner::run_planned_job(request, budget); }, 1));
        with = std::min(with, seconds([&] { (void)planner::run_planned_job(asked, budget); }, 1));
    }
    line("worker road, 20 qubits, 2000 gates, 10^4 shots, verdict", with, plain, 1.1);
    auto ran = planner::run_planned_job(request, budget);
    if (ran) {
        const double alone = seconds([&] { (void)verdict::check_intent_for(asked, ran->result, budget); });
        std::printf("%-58s %9.4f s  (the verdict alone)\n", "", alone);
    }
}

void exact_distribution() {
    const std::uint32_t n = 24;
    auto program = qasm::qasm_read_with_inputs(random_circuit(n, 240, 24), {});
    if (!program) {
        std::printf("exact distribution: %s\n", program.error().c_str());
        return;
    }
    // A uniform map over 2^16 outcomes of the 24 bits (the whole 2^24 as JSON would outweigh the check).
    Json intent = Json::object();
    intent["distribution"] = uniform_map(n);
    intent["tolerance"] = 0.5;
    auto ops = program->sv_ops();
    {
        std::ofstream out("/proc/self/clear_refs");
        out << "5";
    }
    const long before = vop_test::status_kb("VmRSS");
    auto record = verdict::check_distribution(intent, *program, nullptr, std::uint64_t{16} << 30);
    const double grew = static_cast<double>(vop_test::status_kb("VmHWM") - before) / 1024.0;
    if (!record || (*record)["outcome"] == "unchecked") std::printf("  the check did not run\n");
    // Alternately, so that a busy machine weighs on both alike.
    double plain = 1e300;
    double check = 1e300;
    for (int r = 0; r < 5; ++r) {
        plain = std::min(plain, seconds([&] {
            auto state = state_vector_new(n);
            (void)sv_run(*state, *ops, 3);
        }, 1));
        check = std::min(check, seconds([&] { (void)verdict::check_distribution(intent, *program, nullptr, std::uint64_t{16} << 30); }, 1));
    }
    line("exact distribution, 24 qubits, 240 gates, uniform map", check, plain, 1.3);
    std::printf("%-58s %9.1f MiB peak resident growth, limit 520 MiB  %s\n", "", grew, grew <= 520.0 ? "ok" : "OVER");
}

void sampled_check() {
    std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[16] q;\nbit[16] c;\n";
    for (int q = 0; q < 16; ++q) text += "h q[" + std::to_string(q) + "];\n";
    text += "c = measure q;\n";
    Json intent = Json::object();
    intent["sampled"] = uniform_map(16);
    intent["test"] = "chi_squared";
    intent["alpha"] = 0.01;
    intent["shots"] = std::uint64_t{1000000};
    intent["seed"] = std::uint64_t{5};
    const Json base = Json::parse(Json{{"qasm", text}, {"method", "statevector"}}.dump());
    const std::uint64_t budget = std::uint64_t{16} << 30;
    const Json rerun = verdict::rerun_request(intent, base, text);
    auto plan = planner::plan_request(registry::builtin_registry(), rerun, budget);
    if (!plan) {
        std::printf("sampled check: %s\n", plan.error().c_str());
        return;
    }
    double plain = 1e300;
    double check = 1e300;
    for (int r = 0; r < 3; ++r) {
        plain = std::min(plain, seconds([&] { (void)verdict::run_planned_request(rerun, *plan); }, 1));
        check = std::min(check, seconds([&] { (void)verdict::check_sampled_intent(intent, base, 16, budget); }, 1));
    }
    line("sampled check, 16 qubits uniform, 10^6 shots", check, plain, 1.2);
}

std::string program_lines(std::size_t count, std::uint64_t seed, const char* mark) {
    std::uint64_t state = seed;
    std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[8] q;\n";
    for (std::size_t i = 3; i < count; ++i) {
        text += std::string(mark) + " q[" + std::to_string(splitmix64_next(state) % 8) + "]; // " + std::to_string(i) + "\n";
    }
    return text;
}

void locks_check() {
    const std::string base = program_lines(20000, 1, "h");
    std::string proposed;
    {
        // 200 lines changed, spread evenly.
        std::size_t line_number = 0;
        std::size_t start = 0;
        while (start < base.size()) {
            const std::size_t end = base.find('\n', start);
            std::string piece = base.substr(start, end - start);
            if (line_number % 100 == 50 && !piece.empty()) piece[0] = 'x';
            proposed += piece + "\n";
            ++line_number;
            start = end + 1;
        }
    }
    const std::string args = Json{{"base", base}, {"proposed", proposed}}.dump();
    const char* a_path = "/tmp/verdict_bench_base.qasm";
    const char* b_path = "/tmp/verdict_bench_proposed.qasm";
    std::ofstream(a_path) << base;
    std::ofstream(b_path) << proposed;
    const std::string command = std::string("diff ") + a_path + " " + b_path + " > /dev/null";
    const double gnu = seconds([&] { (void)std::system(command.c_str()); }, 5);
    const double check = seconds([&] { (void)verdict::locks("check", args); }, 5);
    line("locks check, 20000 lines, 200 changed (GNU diff)", check, gnu, 2.0);

    const std::string unrelated = Json{{"base", program_lines(4000, 2, "h")}, {"proposed", program_lines(4000, 3, "x")}}.dump();
    const double apart = seconds([&] { (void)verdict::locks("check", unrelated); });
    std::printf("%-58s %9.4f s  limit 0.3 s  %s\n", "locks check, two unrelated 4000-line texts", apart, apart <= 0.3 ? "ok" : "OVER");
    std::remove(a_path);
    std::remove(b_path);
}

}  // namespace

// One section by name (road, distribution, sampled, locks), or all of them.
int main(int argc, char** argv) {
    const std::string only = argc > 1 ? argv[1] : "";
    vop::verdict::install_job_services();
    std::printf("load %.2f\n", vop_test::one_minute_load());
    if (only.empty() || only == "road") worker_road();
    if (only.empty() || only == "distribution") exact_distribution();
    if (only.empty() || only == "sampled") sampled_check();
    if (only.empty() || only == "locks") locks_check();
    return 0;
}
