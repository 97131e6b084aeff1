// Certified compilation at size, each figure beside the limit it is held to, measured in the
// same run: the compile of a program (per pass and in total) beside one read and one write of
// the same program, the synthesis share of a Clifford+T compile beside synthesising its distinct
// angles directly, and the T and CNOT counts each level leaves.
#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "compile/circuit.hpp"
#include "compile/circuit_qasm.hpp"
#include "compile/program_text.hpp"
#include "core/splitmix.hpp"
#include "pipeline/job.hpp"
#include "registry/registry.hpp"
#include "synth/rz/synthesize.hpp"
#include "synth/steps.hpp"
#include "pipeline/compile_support.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::ordered_json;

// The steady clock never runs backwards, so a change of the system time during a run cannot
// distort a figure.
double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }



// h, s, t, cx and rz at `angles` distinct angles, seeded.
std::string random_program(unsigned n, std::size_t gates, unsigned angles, std::uint64_t seed) {
    // The text depends only on the arguments. Each draw advances this state, so adding, dropping
    // or reordering draws changes every later gate and makes figures incomparable with earlier
    // runs.
    std::uint64_t state = seed;
    std::vector<double> table;
    // Strictly increasing, so no two entries are equal: at 200 angles the step is 0.031 +
    // 0.001414, running from 0.001 to about 6.451.
    for (unsigned i = 0; i < angles; ++i) table.push_back(0.001 + 6.2 * static_cast<double>(i) / angles + 1e-3 * std::sqrt(2.0) * i);
    std::string text = "OPENQASM 3.0;\nqubit[" + std::to_string(n) + "] q;\n";
    text.reserve(gates * 24);
    auto q = [&](std::uint64_t i) { return "q[" + std::to_string(i) + "]"; };
    for (std::size_t g = 0; g < gates; ++g) {
        const std::uint64_t a = vop::splitmix64_next(state) % n;
        switch (vop::splitmix64_next(state) % 5) {
            case 0: text += "h " + q(a) + ";\n"; break;
            case 1: text += "s " + q(a) + ";\n"; break;
            case 2: text += "t " + q(a) + ";\n"; break;
            case 3: {
                // The offset from a is 1 to n - 1, so target and control always differ; with n =
                // 20, a = 19 and an offset of 19, b is 18. This needs n of at least 2, since n = 1
                // would take a remainder by zero.
                const std::uint64_t b = (a + 1 + vop::splitmix64_next(state) % (n - 1)) % n;
                text += "cx " + q(a) + ", " + q(b) + ";\n";
                break;
            }
            // About a fifth of the gates land here, so 10000 gates over 200 angles use each angle
            // some ten times. That repetition is what separates the rotation count from the
            // distinct angle count.
            default: text += "rz(" + vop::testing::number_text(table[vop::splitmix64_next(state) % angles]) + ") " + q(a) + ";\n"; break;
        }
    }
    return text;
}

struct Run {
    vop::CompileOutcome outcome;
    double total = 0.0;      // the whole compile, reading and writing included
    double reference = 0.0;  // one read and one write of the same program
};

// Times one read and write first, then starts the clock again for a fresh read and the compile, so
// both figures come from the same text and process. A failed compile ends the program with status
// 1, so callers only ever receive a finished outcome.
Run compile(const std::string& text, vop::CompileBasis basis, unsigned level, double epsilon, bool stages = false) {
    Run run;
    {
        const auto start = Clock::now();
        auto program = vop::program_from_qasm(text);
        const std::string written = vop::write_circuit_qasm(program->ops, program->num_qubits, program->measurements,
                                                            program->num_bits);
        run.reference = seconds_since(start);
        // Checked after the time is taken; it also uses the written text, so the write being
        // measured has a visible result.
        if (written.empty()) std::abort();
    }
    vop::CompileOptions options;
    options.basis = basis;
    options.level = static_cast<std::uint8_t>(level);
    options.epsilon = epsilon;
    options.stages = stages;
    const auto start = Clock::now();
    // Parsed again rather than reusing the program above, so that the total carries its own read.
    auto program = vop::program_from_qasm(text);
    if (!program) {
        std::fprintf(stderr, "%s\n", program.error().c_str());
        std::exit(1);
    }
    auto outcome = vop::compile_program(vop::registry::builtin_registry().passes, *program, options, {});
    run.total = seconds_since(start);
    if (!outcome) {
        std::fprintf(stderr, "compile: %s\n", outcome.error().c_str());
        std::exit(1);
    }
    run.outcome = std::move(outcome).value();
    return run;
}

// Pairs the document's passes with pass_seconds by index, so the two lists must have the same
// order and length.
void print_passes(const Run& run) {
    const Json& passes = run.outcome.document["passes"];
    for (std::size_t i = 0; i < passes.size(); ++i) {
        std::printf("    %-12s %9.4f s  %s\n", passes[i]["pass"].get<std::string>().c_str(), run.outcome.pass_seconds[i],
                    passes[i]["check"]["verdict"].get<std::string>().c_str());
    }
}

// Each count is printed as its JSON text, so no number type has to be assumed here.
std::string counts_text(const Json& counts) {
    return "gates " + counts["gates"].dump() + ", t_count " + counts["t_count"].dump() + ", cnots " +
           counts["cnots"].dump() + ", rotations " + counts["rotations"].dump() + ", depth " + counts["depth"].dump();
}

}  // namespace

// Runs three workloads in turn and prints each figure beside its limit. A missed limit only adds
// OVER to its line; the exit status stays 0, so the output has to be read. The registry is fetched
// before any clock starts, which keeps any first-call set-up out of the timings.
int main() {
    (void)vop::registry::builtin_registry();
    // QFT-16 at every level in both bases.
    std::printf("QFT-16, epsilon 1e-6\n");
    // Built once and shared by all six compiles, two bases by three levels, so their differences
    // come from the options alone.
    const std::string q16 = vop::testing::qft_program(16);
    for (const auto basis : {vop::CompileBasis::Standard, vop::CompileBasis::CliffordT}) {
        vop::GateCost cost_by_level[3];
        for (unsigned level = 0; level <= 2; ++level) {
            const Run run = compile(q16, basis, level, 1e-6);
            std::printf("  %s level %u: %.4f s in all, beside %.4f s to read and write it once\n",
                        vop::compile_basis_name(basis), level, run.total, run.reference);
            print_passes(run);
            std::printf("    output: %s; bound %s\n", counts_text(run.outcome.document["output"]["counts"]).c_str(),
                        run.outcome.document["epsilon"]["bound"].dump().c_str());
            // Costs are taken under the basis just compiled for, so they are compared between
            // levels of one basis and not across bases.
            cost_by_level[level] = vop::gate_cost(run.outcome.program.ops, basis);
        }
        // Strictly greater, so equal costs are reported as "costs no more than".
        const bool costlier = cost_by_level[2] > cost_by_level[1];
        std::printf("  %s: level 2 %s level 1 by gate_cost%s\n", vop::compile_basis_name(basis),
                    costlier ? "ends COSTLIER than" : "costs no more than", costlier ? ": QFT-16 named" : "");
    }

    // 20 qubits, 10,000 gates, 200 distinct angles, level 1 Clifford+T.
    {
        std::printf("\n20 qubits, 10000 gates (h s t cx rz at 200 angles), level 1 clifford_t, epsilon 1e-6\n");
        const std::string text = random_program(20, 10000, 200, 7);
        const Run run = compile(text, vop::CompileBasis::CliffordT, 1, 1e-6);
        // Again with stages, to read the angles that reach the approximation (not timed).
        const Run staged = compile(text, vop::CompileBasis::CliffordT, 1, 1e-6, true);
        print_passes(run);
        double synthesis = 0.0;
        const Json& passes = run.outcome.document["passes"];
        double share = 0.0;
        std::uint64_t rotations = 0;
        for (std::size_t i = 0; i < passes.size(); ++i) {
            if (passes[i]["pass"] == "approximate") {
                // Seconds are summed over the passes of this name, while the share and the
                // rotation count are those of the latest one.
                synthesis += run.outcome.pass_seconds[i];
                share = passes[i]["check"]["epsilon_each"];
                rotations = passes[i]["check"]["rotations"];
            }
        }
        // The distinct angles that reach the approximation, synthesised directly at the same share.
        std::map<std::uint64_t, double> angles;
        // The program entering pass i is the stage left by pass i - 1, hence the start at 1.
        // Indexing the staged run by the timed run's passes relies on both having the same pass
        // list; they differ only in the stages option.
        for (std::size_t i = 1; i < passes.size(); ++i) {
            if (passes[i]["pass"] != "approximate") continue;
            auto before = vop::program_from_qasm(staged.outcome.stages[i - 1].second);
            for (const auto& op : before->ops) {
                // Angles that quarter_turns reports as whole are left out, so they do not enlarge
                // the count that both per-angle figures are divided by.
                if (op.kind == vop::qasm::GateKind::Rz && !vop::synth::quarter_turns(op.params[0]).whole) {
                    // Keyed by the bit pattern, so two angles merge only when their doubles are
                    // identical to the last bit; a repeat just stores the same value again.
                    angles[std::bit_cast<std::uint64_t>(op.params[0])] = op.params[0];
                }
            }
        }
        const auto start = Clock::now();
        // Each distinct angle is synthesised once, so the direct time holds no repeats. A compile
        // that synthesised every rotation anew would show up against it.
        for (const auto& [bits, theta] : angles) {
            auto word = vop::synth::synthesize_rz(theta, share);
            // A failed synthesis stops the run, since its time would otherwise count towards the
            // limit without a result behind it.
            if (!word) std::abort();
        }
        const double direct = seconds_since(start);
        // What remains after taking out synthesis is reading plus all other passes: a total of 3.0
        // s with 1.4 s of synthesis leaves 1.6 s, within the limit.
        std::printf("  besides synthesis: %.4f s (limit 2 s)%s\n", run.total - synthesis,
                    run.total - synthesis <= 2.0 ? "" : "  OVER");
        // Both per-angle figures share one divisor, so comparing the totals is enough. The 5%
        // allowance absorbs timing noise: against 1.00 s direct, 1.05 s still passes.
        std::printf("  synthesis: %.4f s for %zu distinct angles (%llu rotations) at share %.3e: %.5f s an angle, "
                    "beside %.5f s an angle synthesised directly (limit)%s\n",
                    synthesis, angles.size(), static_cast<unsigned long long>(rotations), share,
                    synthesis / static_cast<double>(angles.size()), direct / static_cast<double>(angles.size()),
                    synthesis <= direct * 1.05 ? "" : "  OVER");
        std::printf("  source: %s\n", counts_text(run.outcome.document["source"]["counts"]).c_str());
        std::printf("  output: %s\n", counts_text(run.outcome.document["output"]["counts"]).c_str());
    }

    // 50 qubits, 200,000 gates, level 0 standard.
    {
        std::printf("\n50 qubits, 200000 gates, level 0 standard\n");
        const std::string text = random_program(50, 200000, 200, 11);
        const Run run = compile(text, vop::CompileBasis::Standard, 0, 1e-6);
        print_passes(run);
        // The limit scales with the machine because the reference comes from the same run: a
        // reference of 0.05 s allows 0.20 s in all.
        std::printf("  %.4f s in all, beside 4 x %.4f s = %.4f s to read and write it once (limit)%s\n", run.total,
                    run.reference, 4 * run.reference, run.total <= 4 * run.reference ? "" : "  OVER");
        std::printf("  output: %s\n", counts_text(run.outcome.document["output"]["counts"]).c_str());
    }
    return 0;
}
