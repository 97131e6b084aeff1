// The worker road's figures beside their limits, each measured in this run: a CX on the state
// vector against one in-place read+write pass of the same state, and the stabilizer method on a
// 1,000-qubit random Clifford circuit of 10,000 gates, 100,000 shots, noisy and noiseless. Best of
// three each. The stabilizer rows run in this process (no start-up, no file read), so they bound
// the whole-process figures from below; pin to one core (taskset -c 0) for the one-thread figure.
//
//   worker_road_bench [--qubits=24,26] [--threads=1,8] [--shots=100000]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/splitmix.hpp"
#include "qasm/elab.hpp"
#include "qasm/forms/gate_matrices.hpp"
#include "run/run.hpp"
#include "sim/statevector/apply.hpp"
#include "sim/statevector/drivers.hpp"
#include "sim/statevector/state.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

std::vector<std::uint64_t> read_list(const char* arg, const char* name, std::vector<std::uint64_t> fallback) {
    const std::size_t len = std::strlen(name);
    if (std::strncmp(arg, name, len) != 0 || arg[len] != '=') return fallback;
    std::vector<std::uint64_t> out;
    std::string v = arg + len + 1;
    std::size_t at = 0;
    while (at < v.size()) {
        std::size_t comma = v.find(',', at);
        if (comma == std::string::npos) comma = v.size();
        out.push_back(std::stoull(v.substr(at, comma - at)));
        at = comma + 1;
    }
    return out;
}

template <typename F>
double best_of_three(F&& run) {
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = Clock::now();
        run();
        best = std::min(best, seconds_since(t0));
    }
    return best;
}

// Every amplitude read and written once, one range per thread.
void negate_pass(vop::StateVector& s, std::uint64_t threads) {
    const std::uint64_t len = s.re.size();
    const std::uint64_t piece = (len + threads - 1) / threads;
    (void)vop::sv_scoped_threads(threads, [&](std::uint64_t t) {
        const std::uint64_t end = std::min(len, (t + 1) * piece);
        for (std::uint64_t i = t * piece; i < end; ++i) {
            s.re[i] = -s.re[i];
            s.im[i] = -s.im[i];
        }
    });
}

void cx_rows(const std::vector<std::uint64_t>& qubits, const std::vector<std::uint64_t>& threads) {
    std::printf("%-34s %10s %10s %8s %6s\n", "cx / in-place pass", "cx_ms", "pass_ms", "ratio", "limit");
    for (std::uint64_t n64 : qubits) {
        const auto n = static_cast<std::uint32_t>(n64);
        auto made = vop::state_vector_new(n);
        if (!made) {
            std::printf("%u qubits: %s\n", n, made.error().c_str());
            continue;
        }
        vop::StateVector s = std::move(made).value();
        std::uint64_t stream = n;
        for (std::size_t i = 0; i < s.re.size(); ++i) {
            s.re[i] = static_cast<double>(vop::splitmix64_next(stream) >> 11) * 0x1p-53;
            s.im[i] = -s.re[i];
        }
        // Control low, target high: the pairs are far apart, the worst case for a two-qubit pass.
        const vop::SvOp cx = vop::qasm::gate_dense_matrix(vop::qasm::Op{vop::qasm::GateKind::Cx, {n - 2, 1}, {}}).value();
        for (std::uint64_t t : threads) {
            vop::SvProcessorOverride cpus(t);
            const double gate = best_of_three([&] { (void)vop::sv_apply_op(s, cx); });
            const double pass = best_of_three([&] { negate_pass(s, t); });
            char label[64];
            std::snprintf(label, sizeof label, "%u qubits, %llu threads", n, static_cast<unsigned long long>(t));
            std::printf("%-34s %10.2f %10.2f %8.3f %6.2f\n", label, gate * 1e3, pass * 1e3, gate / pass, 1.0);
        }
    }
}

// 1,000 qubits, 10,000 random h, s, sdg, x, z, cx, cz gates, every qubit measured.
std::string clifford_program(std::uint32_t n, std::uint32_t gates, std::uint64_t seed) {
    static const char* const one[] = {"h", "s", "sdg", "x", "z"};
    static const char* const two[] = {"cx", "cz"};
    std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" + std::to_string(n) + "] q;\nbit[" +
                       std::to_string(n) + "] c;\n";
    std::uint64_t s = seed;
    for (std::uint32_t g = 0; g < gates; ++g) {
        const std::uint64_t pick = vop::splitmix64_next(s) % 7;
        const auto a = static_cast<std::uint32_t>(vop::splitmix64_next(s) % n);
        if (pick < 5) {
            text += std::string(one[pick]) + " q[" + std::to_string(a) + "];\n";
        } else {
            const auto b = (a + 1 + static_cast<std::uint32_t>(vop::splitmix64_next(s) % (n - 1))) % n;
            text += std::string(two[pick - 5]) + " q[" + std::to_string(a) + "], q[" + std::to_string(b) + "];\n";
        }
    }
    return text + "c = measure q;\n";
}

void stabilizer_rows(std::uint64_t shots) {
    std::printf("\n%-34s %10s %10s %8s\n", "stabilizer, 1000 qubits, 10000 gates", "seconds", "limit", "distinct");
    const std::string text = clifford_program(1000, 10000, 20);
    auto program = vop::qasm::qasm_front_end(text, {}, false);
    if (!program) {
        std::printf("the program does not read: %s\n", vop::qasm::diagnostic_text(program.diagnostic()).c_str());
        return;
    }
    const vop::run::CircuitMethod* method = vop::run::find_circuit_method("stabilizer");
    for (bool noisy : {true, false}) {
        vop::run::CircuitJob job;
        job.program = *program;
        job.shots = shots;
        job.seed = 11;
        if (noisy) {
            job.noise = vop::run::NoiseModel{};
            job.noise->depolarizing_1q = 0.001;
            job.noise->depolarizing_2q = 0.001;
        }
        vop::Json result;
        const double seconds = best_of_three([&] {
            result = vop::Json::object();
            vop::run::RunInput input;
            input.job = &job;
            (void)method->run(input, vop::run::Plan{}, result);
        });
        const std::uint64_t distinct = result.contains("distinct_outcomes") ? result["distinct_outcomes"].get<std::uint64_t>() : 0;
        char label[64];
        std::snprintf(label, sizeof label, "%s, %llu shots", noisy ? "depolarizing 0.001" : "noiseless",
                      static_cast<unsigned long long>(shots));
        std::printf("%-34s %10.3f %10.2f %8llu\n", label, seconds, noisy ? 0.27 : 0.14,
                    static_cast<unsigned long long>(distinct));
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::uint64_t> qubits = {24, 26};
    std::vector<std::uint64_t> threads = {1, 8};
    std::vector<std::uint64_t> shots = {100000};
    for (int i = 1; i < argc; ++i) {
        qubits = read_list(argv[i], "--qubits", qubits);
        threads = read_list(argv[i], "--threads", threads);
        shots = read_list(argv[i], "--shots", shots);
    }
    cx_rows(qubits, threads);
    stabilizer_rows(shots.empty() ? 100000 : shots.front());
    return 0;
}
