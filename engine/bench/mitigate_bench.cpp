// The mitigation methods' cost and accuracy, measured in one run, on GHZ-2 to GHZ-8 (Z…Z and
// X…X), two-qubit randomized-benchmarking sequences of 50 Cliffords and mirror circuits of 4 to
// 8 qubits, all under depolarizing noise of 0.005:
//   circuits  each method's circuits beside the published method's count;
//   time      each method's time beside a plain density_matrix run of the program, scaled by
//             the operations the method evaluates (target at most 1.5x);
//   learning  one learned model at 60000 shots (target at most 100 ms);
//   accuracy  over 20 seeds, |mitigated − ideal| / |raw − ideal| and the coverage of ±2 error bars.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/splitmix.hpp"
#include "mitigate/driver.hpp"
#include "mitigate/job_services.hpp"
#include "mitigate/learned.hpp"
#include "mitigate/tables.hpp"
#include "planner/planner.hpp"
#include "qasm/elab.hpp"
#include "sim/noisy/density.hpp"
#include "sim/statevector/readouts.hpp"

namespace {

using namespace vop;
using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

// Turns small OpenQASM texts into mitigated results and prints tables of circuit counts, times,
// learning times and errors. A Case carries the text and its observables; mitigate_case parses
// both, adds the fixed noise and the options, and hands them to the mitigation driver, whose JSON
// the row functions read. plain_density_seconds gives the time that the time table divides by, and
// learning_seconds the part it takes off first. Nothing is cached between calls here, so a Case is
// parsed again on every use. The readout rows go through the planner instead, and need the job
// services installed before their first job.
double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The text holds gates only, with no classical bits or measurement, so accuracy_rows can append
// its own. Observables are strings such as "Z0 Z1", one Pauli letter and qubit number per factor.
struct Case {
    std::string name;
    std::string qasm;
    std::vector<std::string> observables;
};

std::string header(std::uint32_t n) {
    // The trailing space lets callers append gates directly.
    return "OPENQASM 3.0; include \"stdgates.inc\"; qubit[" + std::to_string(n) + "] q; ";
}

// One factor per qubit: letters('Z', 3) gives "Z0 Z1 Z2".
std::string letters(char letter, std::uint32_t n) {
    std::string out;
    for (std::uint32_t q = 0; q < n; ++q) {
        if (q) out.push_back(' ');
        out.append(1, letter).append(std::to_string(q));
    }
    return out;
}

// The h and the cx chain leave an equal superposition of all zeros and all ones. X…X is then
// ideally 1, and so is Z…Z for an even n, which covers the sizes used here.
Case ghz(std::uint32_t n) {
    std::string text = header(n) + "h q[0]; ";
    // Writing the bound as q + 1 < n keeps the unsigned arithmetic from wrapping at n = 0; one
    // qubit gets no cx.
    for (std::uint32_t q = 0; q + 1 < n; ++q) text += "cx q[" + std::to_string(q) + "], q[" + std::to_string(q + 1) + "]; ";
    return {"GHZ-" + std::to_string(n), text, {letters('Z', n), letters('X', n)}};
}

// 50 random two-qubit Cliffords (one-qubit h and s layers and a cx), then their inverse.
Case benchmarking(std::uint64_t seed) {
    // One entry is one unit to invert. The "h; s" pair shares an entry, so the backward walk below
    // has to turn that entry round itself.
    std::vector<std::string> gates;
    std::uint64_t s = seed;
    for (int c = 0; c < 50; ++c) {
        for (int q = 0; q < 2; ++q) {
            // Four equally weighted choices: 0 leaves the qubit alone, 1 is h, 2 is s and 3 is h
            // then s.
            const std::uint64_t pick = splitmix64_next(s) % 4;
            if (pick == 1) gates.push_back("h q[" + std::to_string(q) + "];");
            if (pick == 2) gates.push_back("s q[" + std::to_string(q) + "];");
            if (pick == 3) gates.push_back("h q[" + std::to_string(q) + "]; s q[" + std::to_string(q) + "];");
        }
        // A cx closes each of the 50 steps, its direction drawn from the same generator, so the
        // text with its inverse holds 100 cx.
        gates.push_back(splitmix64_next(s) % 2 ? "cx q[0], q[1];" : "cx q[1], q[0];");
    }
    std::string text = header(2);
    for (const std::string& g : gates) text += g + " ";
    // The inverse of a product is the product of the inverses in the opposite order, hence the
    // walk from the last entry to the first.
    for (auto it = gates.rbegin(); it != gates.rend(); ++it) {
        std::string g = *it;
        // The inverse of "h; s" is "sdg; h"; s becomes sdg; h and cx are their own.
        if (g.find("h q") == 0 && g.find("s q") != std::string::npos) {
            // In "h q[0]; s q[0];" the four characters from position 2 are "q[0]". This holds for
            // one-digit qubit numbers, which is all that two qubits need.
            const std::string q = g.substr(2, 4);
            g = "sdg " + q + "; h " + q + ";";
        } else if (g.find("s q") == 0) {
            // Replaces the leading letter only: "s q[1];" becomes "sdg q[1];".
            g = "sdg" + g.substr(1);
        }
        text += g + " ";
    }
    // The sequence ends where it began, in |00⟩, so both observables are ideally 1.
    return {"RB-50", text, {"Z0 Z1", "Z0"}};
}

// Layers of rz(θ) and h on every qubit and a cx ladder, then the mirror image: ideally |0…0⟩.
Case mirror(std::uint32_t n, std::uint64_t seed) {
    std::vector<std::string> gates;
    std::uint64_t s = seed;
    for (int layer = 0; layer < 2; ++layer) {
        for (std::uint32_t q = 0; q < n; ++q) {
            // The draw is 0 to 999, so θ runs from 0.1 to 2.5975; a draw of 500 gives 1.35. It is
            // always positive, which the sign change below depends on.
            const double theta = 0.1 + static_cast<double>(splitmix64_next(s) % 1000) / 400.0;
            gates.push_back("h q[" + std::to_string(q) + "];");
            // The angle is rounded to six decimals here, and the mirrored half reuses this same
            // text, so the two rotations cancel exactly.
            gates.push_back("rz(" + std::to_string(theta) + ") q[" + std::to_string(q) + "];");
        }
        // The ladder shifts by one qubit from layer to layer: with four qubits the first layer
        // joins 0-1 and 2-3, the second 1-2.
        for (std::uint32_t q = layer % 2; q + 1 < n; q += 2) {
            gates.push_back("cx q[" + std::to_string(q) + "], q[" + std::to_string(q + 1) + "];");
        }
    }
    std::string text = header(n);
    for (const std::string& g : gates) text += g + " ";
    for (auto it = gates.rbegin(); it != gates.rend(); ++it) {
        std::string g = *it;
        // Puts a minus after the bracket, so "rz(1.350000) q[0];" becomes "rz(-1.350000) q[0];".
        // The h and cx entries are their own inverses and pass unchanged.
        if (g.rfind("rz(", 0) == 0) g = "rz(-" + g.substr(3);
        text += g + " ";
    }
    return {"mirror-" + std::to_string(n), text, {letters('Z', n)}};
}

// A text that does not parse prints its diagnostic and yields a default-constructed program; the
// caller gets no error value.
qasm::Program program_of(const Case& c) {
    auto program = qasm::qasm_front_end(c.qasm, {}, false);
    if (!program) {
        std::printf("  %s does not read: %s\n", c.name.c_str(), qasm::diagnostic_text(program.diagnostic()).c_str());
        return {};
    }
    return std::move(program).value();
}

// The strings are wrapped in a JSON array because that is the form the job reader takes. A list it
// refuses comes back empty.
std::vector<run::Observable> observables_of(const Case& c, std::uint32_t n) {
    Json list = Json::array();
    for (const std::string& o : c.observables) list.push_back(o);
    auto read = run::read_observables(list, n);
    return read ? std::move(read).value() : std::vector<run::Observable>{};
}

// Shared by the plain runs, the mitigated runs and the learned models, so their figures compare
// like with like. Only the readout rows use another noise.
noisy::NoiseStrengths noise() {
    noisy::NoiseStrengths s;
    s.depolarizing_1q = 0.005;
    s.depolarizing_2q = 0.005;
    return s;
}

// The options are either a bare method name or an object with a "method" key. Options that do not
// read return as an error in the same Result as a failed run, so callers test once. Parsing
// happens inside, and so counts in the times taken around this call.
Result<Json> mitigate_case(const Case& c, const Json& options) {
    const qasm::Program program = program_of(c);
    const auto observables = observables_of(c, program.num_qubits);
    auto read = mitigate::read_mitigate_options(options, 1);
    if (!read) return std::move(read).take_error();
    return mitigate::run_mitigation(program, noise(), observables, *read, nullptr);
}

// One plain density_matrix evaluation: the program under the built-in noise and one Pauli
// expectation per observable.
double plain_density_seconds(const Case& c) {
    const qasm::Program program = program_of(c);
    auto ops = program.sv_ops();
    const auto observables = observables_of(c, program.num_qubits);
    double best = 1e30;
    // The fastest of five is kept, since other load on the machine can only add time. Parsing and
    // lowering were done above, outside the clock.
    for (int r = 0; r < 5; ++r) {
        const auto start = Clock::now();
        auto rho = noisy::density_under_noise(*ops, program.num_qubits, noise());
        for (const run::Observable& o : observables) {
            // The density-matrix routine takes its own observable type, so the factors are copied
            // into one of weight 1. The copy is inside the timed part.
            vop::Observable weighted{1.0, {}};
            for (const run::PauliFactor& f : o.factors) weighted.pauli.push_back({f.qubit, static_cast<char32_t>(f.letter)});
            (void)dm_pauli_expectation(*rho, weighted);
        }
        best = std::min(best, seconds(start));
    }
    return best;
}

// These are the names the driver is given, and their order is the column order of the time and
// accuracy tables. Readout is absent because it corrects a job's counts, and has its own rows.
const char* methods[] = {"zne", "pea", "pec", "cdr", "vd"};

// The published method's circuit count for the default options.
double textbook_circuits(const std::string& method, const Json& details) {
    // One circuit per noise factor, with three factors.
    if (method == "zne" || method == "pea") return 3;
    // The sample and training counts come from the details the run reported, so the comparison
    // follows the defaults actually used.
    if (method == "pec") return details["samples"].get<double>();
    if (method == "cdr") return details["training"].get<double>() + 1;
    return 2;
}

void circuit_rows() {
    std::printf("circuits: each method with its defaults on GHZ-4 (cdr on mirror-4, GHZ being Clifford), beside the "
                "published method's count\n");
    for (const char* method : methods) {
        // The name is compared as a std::string, because comparing two char pointers would compare
        // addresses.
        auto m = mitigate_case(method == std::string("cdr") ? mirror(4, 5) : ghz(4), Json(method));
        if (!m) {
            std::printf("  %-7s %s\n", method, m.error().c_str());
            continue;
        }
        const double ran = (*m)["cost"]["circuits"].get<double>();
        const double book = textbook_circuits(method, (*m)["details"]);
        const char* how = std::string(method) == "zne"   ? "global folding: one per factor"
                          : std::string(method) == "pea" ? "learned sparse Pauli-Lindblad model: one per factor"
                          : std::string(method) == "pec" ? "learned sparse Pauli-Lindblad model: the samples"
                          : std::string(method) == "cdr" ? "the training circuits plus one"
                                                         : "two copies";
        // A ratio of 1.00 means as many circuits as the published method; below 1 means fewer.
        std::printf("  %-7s %5.0f circuits  published %5.0f (%s)  ratio %.2f\n", method, ran, book, how, ran / book);
    }
    // A fixed row: nothing is run for it.
    std::printf("  readout     0 circuits  published     0 (none: the job's own counts)\n");
}

// The operations a method evaluates, in density-matrix gate applications of the program.
double evaluated_programs(const std::string& method, const Json& m) {
    const Json& d = m["details"];
    // Folding by a factor lengthens the circuit by that factor, so the factors are summed: factors
    // of 1, 3 and 5 would count as 9 programs.
    if (method == "zne") {
        double sum = 0;
        for (const Json& s : d["scales"]) sum += s["factor"].get<double>();
        return sum;
    }
    // Here each scale counts as one program, whatever its factor.
    if (method == "pea") return static_cast<double>(d["scales"].size());
    if (method == "pec") return d["samples"].get<double>() + 2;
    if (method == "cdr") return d["training"].get<double>() + 1;
    return 1;
}

// The best of three runs of both learned models at the default shots.
double learning_seconds() {
    double best = 1e30;
    // The last argument changes with the repeat, so no two repeats make the same call.
    for (int r = 0; r < 3; ++r) {
        const auto start = Clock::now();
        (void)mitigate::learn_noise_model(mitigate::twirled_fidelities(noise(), 1).values, 1, 60000, 2 + r);
        (void)mitigate::learn_noise_model(mitigate::twirled_fidelities(noise(), 2).values, 2, 60000, 3 + r);
        best = std::min(best, seconds(start));
    }
    return best;
}

void time_rows() {
    std::printf("time: each method (best of 3) beside a plain density_matrix run of the program, scaled by the "
                "programs it evaluates (target at most 1.5x; pea and pec less their learning, timed below; pec with "
                "50 samples)\n");
    std::vector<Case> cases;
    for (std::uint32_t n = 2; n <= 8; n += 2) cases.push_back(ghz(n));
    cases.push_back(benchmarking(11));
    for (std::uint32_t n = 4; n <= 8; n += 2) cases.push_back(mirror(n, 5));
    // Measured once, ahead of the rows, and subtracted from the pea and pec times of every case.
    const double learning = learning_seconds();
    for (const Case& c : cases) {
        const double plain = plain_density_seconds(c);
        std::printf("  %-9s plain %.2e s:", c.name.c_str(), plain);
        for (const char* method : methods) {
            Json options = {{"method", method}};
            if (std::string(method) == "pec") options["samples"] = 50;
            double t = 1e30;
            // Holds an error until the first repeat overwrites it, because m is read after the
            // loop.
            Result<Json> m = fail("not run");
            for (int r = 0; r < 3; ++r) {
                const auto start = Clock::now();
                m = mitigate_case(c, options);
                t = std::min(t, seconds(start));
            }
            if (!m) {
                std::printf("  %s refused", method);
                continue;
            }
            // The learning time comes from separate runs and can exceed what this run spent, so
            // the difference stops at zero.
            if (std::string(method) == "pea" || std::string(method) == "pec") t = std::max(t - learning, 0.0);
            // With a plain time of 1 ms, pec at 50 samples counts as 52 programs, so 78 ms would
            // print as 1.50x.
            std::printf("  %s %.2fx", method, t / (plain * evaluated_programs(method, *m)));
        }
        std::printf("\n");
    }
}

void learning_rows() {
    std::printf("learning: one model at the default 60000 shots (target at most 100 ms)\n");
    for (std::uint32_t qubits : {1u, 2u}) {
        double best = 1e30;
        Json summary;
        for (int r = 0; r < 3; ++r) {
            const auto start = Clock::now();
            const auto model = mitigate::learn_noise_model(mitigate::twirled_fidelities(noise(), qubits).values, qubits,
                                                           60000, 7 + r);
            best = std::min(best, seconds(start));
            // The rates printed are those of the last repeat, while the time is that of the
            // fastest. Writing the model as JSON falls outside the clock.
            summary = mitigate::model_json(model);
        }
        std::printf("  %s model  %.1f ms  total rate %.5f (true %.5f)\n", qubits == 1 ? "qubit's" : "pair's ",
                    best * 1e3, summary["total_rate"].get<double>(), summary["true_total_rate"].get<double>());
    }
}

void accuracy_rows() {
    std::printf("accuracy over 20 seeds: mean |mitigated - ideal| / |raw - ideal|, and the share within 2 error bars\n");
    const std::vector<Case> cases = {ghz(4), benchmarking(11), mirror(4, 5)};
    for (const Case& c : cases) {
        std::printf("  %-9s", c.name.c_str());
        for (const char* method : methods) {
            double ratio = 0;
            int ratios = 0, covered = 0, values = 0;
            bool refused = false;
            for (int seed = 1; seed <= 20 && !refused; ++seed) {
                // Only the seed changes between the 20 runs; the circuit and the noise stay the
                // same.
                auto m = mitigate_case(c, Json{{"method", method}, {"seed", seed}});
                if (!m) {
                    refused = true;
                    break;
                }
                for (const Json& r : (*m)["observables"]) {
                    const double ideal = r["ideal"].get<double>();
                    const double raw_error = std::fabs(r["raw"].get<double>() - ideal);
                    const double error = std::fabs(r["mitigated"].get<double>() - ideal);
                    // A raw value within 0.001 of the ideal would make the quotient huge, so it is
                    // left out of the mean and ratios counts the rest. Otherwise an error of 0.01
                    // against a raw 0.05 adds 0.2.
                    if (raw_error > 1e-3) ratio += error / raw_error, ++ratios;
                    // Coverage counts every value, including those the ratio leaves out.
                    covered += error <= 2 * r["stderr"].get<double>() ? 1 : 0;
                    ++values;
                }
            }
            // One refused seed drops the whole cell, including what earlier seeds had added.
            if (refused) {
                std::printf("  %s refused", method);
            } else {
                std::printf("  %s %.2f / %.0f%%", method, ratios ? ratio / ratios : 0.0, 100.0 * covered / values);
            }
        }
        std::printf("\n");
    }
    // Readout on GHZ-4's counts under a readout flip of 0.02: the distance to the ideal GHZ
    // distribution (half on 0000, half on 1111) of the inverted and of the raw frequencies.
    mitigate::install_job_services();
    double ratio = 0;
    int covered = 0, entries = 0;
    for (int seed = 1; seed <= 20; ++seed) {
        // The GHZ text has no classical bits, so the register and the measurement are appended
        // before it goes in as a job.
        Json request = {{"qasm", ghz(4).qasm + "bit[4] c; c = measure q;"},
                        {"shots", 10000},
                        {"seed", seed},
                        {"noise", {{"readout", 0.02}}},
                        {"mitigate", "readout"}};
        auto ran = planner::run_planned_job(request, std::uint64_t{1} << 30);
        if (!ran) {
            std::printf("  readout refused: %s\n", ran.error().c_str());
            return;
        }
        double raw_distance = 0, distance = 0;
        // Only the outcomes listed in the result enter the sums; an outcome that is not listed
        // adds nothing to either distance.
        for (const Json& e : ran->result["mitigation"]["distribution"]) {
            const std::string bits = e["bits"];
            const double ideal = bits == "0000" || bits == "1111" ? 0.5 : 0.0;
            raw_distance += std::fabs(e["raw"].get<double>() - ideal);
            distance += std::fabs(e["mitigated"].get<double>() - ideal);
            covered += std::fabs(e["mitigated"].get<double>() - ideal) <= 2 * e["stderr"].get<double>() ? 1 : 0;
            ++entries;
        }
        // One quotient of summed distances per seed, averaged over the 20 seeds when printed.
        // Below 1, the inversion brought the frequencies nearer the ideal.
        ratio += distance / raw_distance;
    }
    std::printf("  GHZ-4 counts, readout flip 0.02: readout %.2f / %.0f%% of the listed outcomes\n", ratio / 20,
                100.0 * covered / entries);
}

}  // namespace

// With no argument every table; with circuits, time, learning or accuracy only that one.
int main(int argc, char** argv) {
    // Output is unbuffered, so a row shows up piece by piece while the slow measurements behind it
    // are still running.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // A word that matches no table prints nothing and still exits with 0.
    const std::string only = argc > 1 ? argv[1] : "";
    if (only.empty() || only == "circuits") circuit_rows();
    if (only.empty() || only == "time") time_rows();
    if (only.empty() || only == "learning") learning_rows();
    if (only.empty() || only == "accuracy") accuracy_rows();
    return 0;
}
