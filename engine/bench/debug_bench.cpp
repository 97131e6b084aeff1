// The step debugger against its references, each measured in the same run (median of five):
//   - "to": "end" on 16 qubits and 2,000 gates by the statevector method, with and without
//     "length", against the same operations applied one by one with the state-vector kernels
//     (limits 1.3 and 2.6 times);
//   - the exact method on a dyadic circuit of the same size against the bit-exact simulator
//     (limit 1.3 times);
//   - the 8-qubit density matrix under four gate channels, 200 gates, against numpy applying
//     the same Kraus sums (limit: no slower; needs /usr/bin/python3 with numpy);
//   - "branches" with 1024 leaves on 16 qubits, with its peak memory, against 1.5 times the
//     state copies and gate work of the same walk.
// Prints one table; run by hand.
#include "timing.hpp"
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/splitmix.hpp"
#include "debug/command.hpp"
#include "qasm/elab.hpp"
#include "forms/dyadic.hpp"
#include "run/dynamic.hpp"
#include "sim/exact/bitexact.hpp"
#include "sim/statevector/apply.hpp"
#include "sim/statevector/state.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using vop::debug::Json;

// Callers keep parsing and argument building outside `work`, so only what the lambda runs is
// timed. The branches row passes 3 repeats.
double seconds(const std::function<void()>& work, int repeats = 5) { return vop_bench::median_seconds(work, repeats); }

// A SplitMix64 step. It advances the caller's state through the reference, so one seed gives the
// same sequence of draws, and so the same program, in every run.
std::uint64_t next(std::uint64_t& state) {
    state += 0x9e3779b97f4a7c15ull;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// `gates` random gates on n qubits; `dyadic` keeps every angle a dyadic fraction of a turn.
std::string random_program(std::uint32_t n, std::uint32_t gates, bool dyadic, std::uint64_t seed) {
    std::string text = "OPENQASM 3.0;\nqubit[" + std::to_string(n) + "] q;\n";
    const char* one[] = {"h", "s", "t", "x", "sx"};
    for (std::uint32_t g = 0; g < gates; ++g) {
        // Each pass draws both qubits even when the gate uses one. The order and number of draws
        // fix the circuit a seed stands for, so changing them changes what is measured.
        const std::uint32_t a = static_cast<std::uint32_t>(next(seed) % n);
        // Drawing from n - 1 values and stepping over `a` gives a second qubit that differs from
        // the first. With n = 16 and a = 5, a draw of 4 stays 4, 5 becomes 6 and 14 becomes 15. It
        // needs n of at least 2, as n = 1 would divide by zero.
        std::uint32_t b = static_cast<std::uint32_t>(next(seed) % (n - 1));
        if (b >= a) ++b;
        const std::string qa = "q[" + std::to_string(a) + "]";
        const std::string qb = "q[" + std::to_string(b) + "]";
        switch (next(seed) % 4) {
            case 0: text += std::string(one[next(seed) % 5]) + " " + qa + ";\n"; break;
            case 1: text += "cx " + qa + ", " + qb + ";\n"; break;
            case 2: text += (dyadic ? "rz(pi/8) " : "rx(0.3) ") + qa + ";\n"; break;
            // The dyadic variant is a two-qubit gate and the other a one-qubit gate, so about half
            // of a dyadic program's gates touch two qubits, against about a quarter otherwise.
            default: text += (dyadic ? "cp(pi/4) " : "ry(0.7) ") + qa + (dyadic ? ", " + qb : "") + ";\n"; break;
        }
    }
    return text;
}

// A failed operation ends the process with status 1, so an early error return can't enter the
// table as a fast time.
Json run(const Json& args, const char* op = "step") {
    auto answer = vop::debug::run_debug_op(op, args);
    if (!answer) {
        std::fprintf(stderr, "debug failed: %s\n", answer.error().c_str());
        std::exit(1);
    }
    return *answer;
}

// Takes seconds and prints milliseconds. The ratio is ours over theirs, and a ratio equal to the
// limit still passes. The verdict is only printed and does not reach the exit status.
void row(const char* what, double ours, const char* peer, double theirs, double limit) {
    const double ratio = ours / theirs;
    std::printf("%-44s %9.2f ms  %-34s %9.2f ms  ratio %5.2f  limit %4.2f  %s\n", what, ours * 1e3, peer, theirs * 1e3,
                ratio, limit, ratio <= limit ? "ok" : "OVER");
}

void statevector_rows() {
    const std::string text = random_program(16, 2000, false, 7);
    Json args = Json::object();
    args["qasm"] = text;
    args["method"] = "statevector";
    args["to"] = "end";
    const double debugger = seconds([&] { run(args); });
    Json with_length = args;
    with_length["length"] = true;
    const double length = seconds([&] { run(with_length); });

    // The program is read and turned into operations before the clock starts, so the reference is
    // gate work alone, while the debugger is handed the text and whatever it does with it counts
    // in its time.
    auto program = vop::qasm::qasm_read_with_inputs(text, {});
    auto ops = program->sv_ops();
    const double kernels = seconds([&] {
        // The kernels change the state in place, so each repeat begins with a new one.
        auto state = vop::state_vector_new(16);
        for (const vop::SvOp& op : *ops) {
            // The check's result is true when the operation is refused, while the apply's is true
            // on success, hence the one negation. Both run inside the timed loop.
            if (vop::sv_check_op(16, op, 0) || !vop::sv_apply_op(*state, op)) std::exit(1);
        }
    });
    row("statevector, 16 qubits, 2000 gates, to end", debugger, "kernels one by one", kernels, 1.3);
    // Both rows share one kernel time; the limit with length is twice the plain one.
    row("statevector, the same with length", length, "kernels one by one", kernels, 2.6);
}

void exact_row() {
    const std::string text = random_program(16, 2000, true, 11);
    Json args = Json::object();
    args["qasm"] = text;
    args["method"] = "exact";
    args["to"] = "end";
    const double debugger = seconds([&] { run(args); });
    auto program = vop::qasm::qasm_read_with_inputs(text, {});
    // Converted outside the timer, so the simulator's figure is the simulation alone.
    auto circuit = vop::qasm::to_dyadic_circuit(*program);
    const double simulator = seconds([&] { (void)vop::exact_statevector(*circuit); });
    row("exact, 16 qubits, 2000 gates, to end", debugger, "bit-exact simulator", simulator, 1.3);
}

// numpy applying the same operations and the same Kraus sums to a 256 x 256 matrix.
const char* numpy_script = R"PY(
import json, sys, time
import numpy as np
spec = json.load(open(sys.argv[1]))
n = spec["n"]; p1, p2, g, l = spec["rates"]
I = np.eye(2, dtype=complex); X = np.array([[0, 1], [1, 0]], dtype=complex)
Y = np.array([[0, -1j], [1j, 0]]); Z = np.array([[1, 0], [0, -1]], dtype=complex)
P = [I, X, Y, Z]
def conj(rho, u, qs):
    k = len(qs); t = u.reshape([2] * (2 * k))
    rho = np.moveaxis(np.tensordot(t, rho, axes=(list(range(k, 2 * k)), qs)), list(range(k)), qs)
    cols = [q + n for q in qs]
    return np.moveaxis(np.tensordot(t.conj(), rho, axes=(list(range(k, 2 * k)), cols)), list(range(k)), cols)
def mix(rho, terms):
    return sum(w * conj(rho, k, qs) for w, k, qs in terms)
ops = [(np.array(o["m"], dtype=float).view(complex).reshape(2 ** len(o["q"]), -1), o["q"]) for o in spec["ops"]]
start = time.perf_counter()
rho = np.zeros([2] * (2 * n), dtype=complex); rho[(0,) * (2 * n)] = 1
for u, qs in ops:
    rho = conj(rho, u, qs)
    if len(qs) == 2 and p2 > 0:
        rho = mix(rho, [((1 - p2) if j == 0 else p2 / 15, np.kron(P[j // 4], P[j % 4]), qs) for j in range(16)])
    for q in qs:
        if len(qs) != 2 and p1 > 0:
            rho = mix(rho, [(1 - p1, I, [q]), (p1 / 3, X, [q]), (p1 / 3, Y, [q]), (p1 / 3, Z, [q])])
        if l > 0:
            rho = mix(rho, [(1 - l, I, [q]), (l, Z, [q])])
        if g > 0:
            rho = mix(rho, [(1, np.array([[1, 0], [0, (1 - g) ** 0.5]], dtype=complex), [q]),
                            (1, np.array([[0, g ** 0.5], [0, 0]], dtype=complex), [q])])
print(time.perf_counter() - start)
)PY";

// Returns the median in seconds, or -1 when a run gives no time. The script reads its own clock
// after loading the operations, so interpreter start-up, the numpy import and JSON parsing are
// left out. It unpacks `rates` by position: one-qubit depolarizing, two-qubit depolarizing,
// amplitude damping, dephasing.
double numpy_seconds(const std::string& text, std::uint32_t n, const double (&rates)[4]) {
    auto program = vop::qasm::qasm_read_with_inputs(text, {});
    auto ops = program->sv_ops();
    Json spec = Json::object();
    spec["n"] = n;
    spec["rates"] = Json::array({rates[0], rates[1], rates[2], rates[3]});
    spec["ops"] = Json::array();
    for (const vop::SvOp& op : *ops) {
        Json entry = Json::object();
        entry["q"] = op.qubits;
        Json m = Json::array();
        // Entries go out flat as real, imaginary pairs, which the script views as complex numbers:
        // a two-qubit gate's 32 numbers become 16 entries, reshaped to 4 x 4.
        for (const vop::SvComplex& c : op.matrix) {
            m.push_back(c.re);
            m.push_back(c.im);
        }
        entry["m"] = std::move(m);
        spec["ops"].push_back(std::move(entry));
    }
    const std::string base = "/tmp/vop-debug-bench-" + std::to_string(getpid());
    // Each stream is a temporary destroyed at the end of its statement, so both files are flushed
    // and closed before Python opens them.
    std::ofstream(base + ".json") << spec.dump();
    std::ofstream(base + ".py") << numpy_script;
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        FILE* pipe = popen(("/usr/bin/python3 " + base + ".py " + base + ".json").c_str(), "r");
        double t = -1.0;
        // The pipe opens even if the shell can't find the interpreter; the failure shows as no
        // number to read.
        if (pipe == nullptr || std::fscanf(pipe, "%lf", &t) != 1) t = -1.0;
        if (pipe != nullptr) pclose(pipe);
        if (t < 0) return -1.0;
        times.push_back(t);
    }
    std::remove((base + ".json").c_str());
    std::remove((base + ".py").c_str());
    std::sort(times.begin(), times.end());
    // The middle of the five sorted times; the index must follow the loop's count.
    return times[2];
}

void density_row() {
    const std::string text = random_program(8, 200, false, 13);
    // These must match the noise object below, or the two sides would apply different channels.
    const double rates[4] = {0.01, 0.02, 0.01, 0.01};
    Json args = Json::object();
    args["qasm"] = text;
    args["noise"] = Json::parse(R"({"depolarizing_1q": 0.01, "depolarizing_2q": 0.02, "amplitude_damping": 0.01,
                                    "dephasing": 0.01})");
    args["to"] = "end";
    const double debugger = seconds([&] { run(args); });
    const double numpy = numpy_seconds(text, 8, rates);
    if (numpy < 0) {
        std::printf("%-44s %9.2f ms  (no numpy reference: /usr/bin/python3 with numpy is missing)\n",
                    "density matrix, 8 qubits, 200 gates", debugger * 1e3);
        return;
    }
    row("density matrix, 8 qubits, 200 gates, to end", debugger, "numpy, the same Kraus sums", numpy, 1.0);
}

void branches_row() {
    // Ten measured qubits branch 1024 ways; six more make the state 2^16.
    std::string text = "OPENQASM 3.0;\nqubit[16] q;\nbit[16] c;\n";
    for (int i = 0; i < 16; ++i) text += "h q[" + std::to_string(i) + "];\n";
    for (int i = 0; i < 10; ++i) text += "c[" + std::to_string(i) + "] = measure q[" + std::to_string(i) + "];\n";
    for (int i = 0; i < 10; ++i) text += "x q[" + std::to_string(i) + "];\n";
    Json args = Json::object();
    args["qasm"] = text;
    args["method"] = "statevector";
    Json tree;
    const double walk = seconds([&] { tree = run(args, "branches"); }, 3);
    // The row's limit assumes the full tree of 2^10 leaves, so a walk with any other count ends
    // the run.
    if (tree["leaves"].size() != 1024) std::exit(1);
    struct rusage usage {};
    // Read before the reference runs, so its copies stay out of the figure. The peak is the
    // process's high-water mark, so rows run earlier count too; the argument `branches` runs this
    // row alone.
    getrusage(RUSAGE_SELF, &usage);

    // The same walk's work done directly: a copy at each of the 1023 nodes that explores both
    // outcomes, the 16 opening gates, 2046 projections and the 10 closing gates of each leaf.
    auto program = vop::qasm::qasm_read_with_inputs(text, {});
    auto ops = program->sv_ops();
    const double reference = seconds(
        [&] {
            auto state = vop::state_vector_new(16);
            // The indexing counts on the operations holding the 16 h gates first and the 10 x
            // gates at 16 to 25.
            for (int i = 0; i < 16; ++i) (void)vop::sv_apply_op(*state, (*ops)[i]);
            // Ten levels of two-way splits have 1 + 2 + ... + 512 = 1023 inner nodes. Two
            // projections on each copy make the 2046, on different qubits so the second does not
            // repeat the first.
            for (int c = 0; c < 1023; ++c) {
                vop::StateVector copy = *state;
                (void)vop::dynamic::collapse_sv_qubit(copy, static_cast<std::uint32_t>(c % 10), 0);
                (void)vop::dynamic::collapse_sv_qubit(copy, static_cast<std::uint32_t>((c + 1) % 10), 0);
            }
            // The gates go onto one shared state, since only their cost matters here: 1024 times
            // 10 applications.
            for (int leaf = 0; leaf < 1024; ++leaf) {
                for (int i = 16; i < 26; ++i) (void)vop::sv_apply_op(*state, (*ops)[i]);
            }
        },
        3);
    row("branches, 1024 leaves on 16 qubits", walk, "the same copies and gate work", reference, 1.5);
    std::printf("%-44s %9.1f MiB peak resident (whole run)\n", "", static_cast<double>(usage.ru_maxrss) / 1024.0);
}

}  // namespace

// With an argument, only the rows whose name starts with it: statevector, exact, density or
// branches.
int main(int argc, char** argv) {
    const std::string only = argc > 1 ? argv[1] : "";
    // A prefix test: `s` selects statevector, an empty argument selects every row, and a word that
    // begins no name prints nothing.
    const auto wanted = [&](const char* name) { return only.empty() || std::string(name).rfind(only, 0) == 0; };
    if (wanted("statevector")) statevector_rows();
    if (wanted("exact")) exact_row();
    if (wanted("density")) density_row();
    if (wanted("branches")) branches_row();
    // Reached even when a row says OVER, so a script has to read the table, not the status.
    return 0;
}
