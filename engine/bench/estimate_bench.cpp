// The resource estimate by hand: `run < REQUEST` prints the estimate run's document body for the
// request on standard input, or {"error": message}. With no arguments it prints the speed tables:
// the chosen estimate's distance and algorithm qubits beside the published surface-code law
// computed here, the factoring counts beside the 2019 paper's machine, and the times of an
// estimate, of its angles' synthesis alone and of checking a sealed estimate again.
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/double_text.hpp"
#include "core/splitmix.hpp"
#include "estimate/command.hpp"
#include "estimate/run.hpp"
#include "estimate/verify.hpp"
#include "json/json_text.hpp"
#include "json/json_write.hpp"
#include "receipt/did_key.hpp"
#include "synth/rz/synthesize.hpp"

namespace {

using Json = nlohmann::ordered_json;
using vop::estimate::EstimateRecord;
using vop::estimate::EstimateRun;

constexpr double pi = 3.141592653589793;

// Returns 0 for an error answer too, so a caller of run mode must look for the "error" key and not
// at the exit status.
int print(const Json& answer) {
    std::cout << answer.dump() << '\n';
    return 0;
}

int run_mode() {
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function instead of reading all of standard input.
    const std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    auto request = vop::read_json_text(text);
    if (!request) return print(Json{{"error", request.error()}});
    auto run = vop::estimate::run_estimate(*request);
    if (!run) return print(Json{{"error", run.error()}});
    return print(run->body);
}

// ---- speed ----

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The least of `rounds` timings of `work`.
template <typename Work>
double best_seconds(int rounds, Work&& work) {
    // Infinity lets the first round replace it; with no rounds it would be returned as it is.
    double best = INFINITY;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, seconds_since(start));
    }
    return best;
}

// Keeps the top 53 bits, as many as a double's significand holds, and scales them by 2^-53. The
// result is exact and lies in [0, 1), at most 1 - 2^-53.
double unit_random(std::uint64_t& state) { return static_cast<double>(vop::splitmix64_next(state) >> 11) * 0x1p-53; }

const char* const bell =
    "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nh q[0];\ncx q[0], q[1];\nmeasure q;\n";

// 100 qubits, 4,000 gates drawn from h, s, t and cx.
std::string random_clifford_t() {
    // A fixed seed gives the same program at each call, so the law table and the sealing times
    // below describe the same circuit.
    std::uint64_t state = 43;
    std::string out = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[100] q;\n";
    for (int i = 0; i < 4000; ++i) {
        const std::uint64_t a = vop::splitmix64_next(state) % 100;
        switch (vop::splitmix64_next(state) % 4) {
            case 0: out += "h q[" + std::to_string(a) + "];\n"; break;
            case 1: out += "s q[" + std::to_string(a) + "];\n"; break;
            case 2: out += "t q[" + std::to_string(a) + "];\n"; break;
            default: {
                // The offset from a runs from 1 to 99, so modulo 100 it cannot come back to a.
                // With a = 99 and a draw of 0, b is 0; with a = 5 and a draw of 98, b is 4.
                const std::uint64_t b = (a + 1 + vop::splitmix64_next(state) % 99) % 100;
                out += "cx q[" + std::to_string(a) + "], q[" + std::to_string(b) + "];\n";
            }
        }
    }
    return out + "measure q;\n";
}

// Gidney and Ekerå (2019), RSA-2048: 6,189 logical qubits and 2.7e9 CCZ; about 2e7 physical qubits
// and 8 hours on a 1 µs surface-code cycle with a 10 µs reaction time.
const Json factoring = {{"numQubits", 6189}, {"cczCount", 2700000000ull}, {"measurementCount", 0}};
constexpr double paper_qubits = 2e7;
constexpr double paper_hours = 8;

// Angles in [0, 2 pi) from a fixed seed. Nothing checks for repeats; among 2^53 possible draws a
// repeat in a few thousand is very unlikely.
std::vector<double> distinct_angles(std::size_t n) {
    std::uint64_t state = 4096;
    std::vector<double> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(2 * pi * unit_random(state));
    return out;
}

std::string rotations_program(const std::vector<double>& angles) {
    std::string out = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[64] q;\n";
    for (std::size_t i = 0; i < angles.size(); ++i) {
        // The qubits are reused in turn, so angle 64 lands on q[0] again and the 4,096 angles put
        // 64 rotations on each qubit.
        out += "rz(" + vop::double_plain_text(angles[i]) + ") q[" + std::to_string(i % 64) + "];\n";
    }
    return out + "measure q;\n";
}

// The published law by its own loop: the least odd d with
// n X 0.03 (p / 0.01)^((d + 1) / 2) <= the logical share, X the run's code cycles at distance d
// (its steps and, on the reaction-limited clock, the waits counted in cycles of that distance).
struct LawFigures {
    // Stays 0 when no distance in the searched range meets the budget; law_row tests for that
    // before dividing.
    std::uint32_t distance = 0;
    std::uint64_t qubits = 0;  // tiles x 2 d^2
};

// Takes the tiles, steps, runtime and error budget from the estimate but finds the distance
// independently, so the comparison tests the estimate's choice of distance and not its counts.
LawFigures published_law(const EstimateRecord& record, const Json& qubit) {
    const auto& e = record.estimate;
    const double gate_ns = qubit["gate_ns"].get<double>(), meas_ns = qubit["meas_ns"].get<double>();
    const double p = qubit["clifford_error"].get<double>();
    // What the runtime holds beyond its steps. It is zero when the steps alone set the clock, and
    // the cycles below are then just the steps.
    const double wait_ns = e.runtime_ns - static_cast<double>(e.steps) * e.step_ns;
    const double n = static_cast<double>(e.isa.tiles);
    for (std::uint32_t d = 1; d <= 51; d += 2) {
        // One logical cycle is d rounds of four gates and two measurements. Gates of 50 ns and
        // measurements of 100 ns make a round of 400 ns, so 4,400 ns at d = 11. The wait is a
        // fixed time, so it counts as fewer cycles as d grows and has to be converted again for
        // each distance.
        const double cycle_ns = d * (4.0 * gate_ns + 2.0 * meas_ns);
        const double cycles = static_cast<double>(e.steps) + (wait_ns > 0 ? wait_ns / cycle_ns : 0.0);
        // The integer division is exact because d is odd. At p = 0.001 and d = 3 the power is
        // 0.1^2, giving 0.0003 per tile and cycle, and each further step of d divides that by ten.
        // The first d that fits is therefore the least.
        if (n * cycles * 0.03 * std::pow(p / 0.01, (d + 1) / 2) <= e.budget[0]) {
            return {d, e.isa.tiles * 2 * std::uint64_t{d} * d};
        }
    }
    return {};
}

// Prints one row, or the error in its place, so a failed request does not stop the rows after it.
void law_row(const char* name, const Json& request) {
    auto run = vop::estimate::run_estimate(request);
    if (!run) {
        std::printf("%-28s %s\n", name, run.error().c_str());
        return;
    }
    const EstimateRecord& chosen = run->frontier[run->chosen];
    const auto& e = chosen.estimate;
    // The qubit is read from the answer's options because the request holds only a name such as
    // "ns-e3", while the law needs the gate times and error rate as numbers.
    const LawFigures law = published_law(chosen, run->body["options"]["qubit"]);
    // A law distance of 0 prints nan in both ratio columns instead of dividing by zero.
    std::printf("%-28s %6u %6u %8.3f %16llu %16llu %8.3f %16llu\n", name, e.distance, law.distance,
                law.distance == 0 ? NAN : static_cast<double>(e.distance) / law.distance,
                static_cast<unsigned long long>(e.algorithm_qubits), static_cast<unsigned long long>(law.qubits),
                law.qubits == 0 ? NAN : static_cast<double>(e.algorithm_qubits) / static_cast<double>(law.qubits),
                static_cast<unsigned long long>(e.physical_qubits));
}

// A constant seed gives the same key in each run. It serves only to time sealing and checking.
vop::SigningKey bench_key() {
    std::array<std::uint8_t, 32> seed{};
    seed.fill(43);
    return vop::signing_key_from_seed(seed);
}

// The targets are printed for the reader and not enforced: a missed ratio still returns 0. Only a
// failure of the 4,096-angle estimate returns 1, since the rows after it need its figures.
int speed_tables() {
    const Json factoring_request = {
        {"counts", factoring}, {"qubit", "ns-e3"}, {"clock", {{"reaction_us", 10}}}, {"calibration", "assumed"}};

    std::printf("The chosen estimate beside the published surface-code law (assumed surface code, ns-e3)\n");
    std::printf("%-28s %6s %6s %8s %16s %16s %8s %16s\n", "program", "d", "law d", "ratio", "algorithm qubits",
                "law n 2d^2", "ratio", "physical qubits");
    law_row("Bell pair", Json{{"qasm", bell}, {"qubit", "ns-e3"}, {"calibration", "assumed"}});
    law_row("random Clifford+T, 100 q", Json{{"qasm", random_clifford_t()}, {"qubit", "ns-e3"}, {"calibration", "assumed"}});
    law_row("RSA-2048 counts", factoring_request);

    std::printf("\nRSA-2048 counts beside Gidney and Ekera (2019), target ratio 0.1 to 10\n");
    std::printf("%-16s %16s %10s %12s %10s %4s %10s\n", "calibration", "physical qubits", "ratio", "runtime (h)", "ratio",
                "d", "factories");
    std::printf("%-16s %16.4g %10s %12.4g %10s\n", "paper", paper_qubits, "", paper_hours, "");
    for (const char* calibration : {"assumed", "exact_matching", "union_find"}) {
        // A fresh copy for each round, in which the assignment replaces the "assumed" calibration
        // already present; the other settings stay equal between rows.
        Json request = factoring_request;
        request["calibration"] = calibration;
        auto factored = vop::estimate::run_estimate(request);
        if (!factored) {
            std::printf("%-16s %s\n", calibration, factored.error().c_str());
            continue;
        }
        const auto& e = factored->frontier[factored->chosen].estimate;
        // There are 3.6e12 nanoseconds in an hour, so a runtime of 2.88e13 ns prints as 8 hours, a
        // ratio of 1 to the paper.
        const double qubits = static_cast<double>(e.physical_qubits), hours = e.runtime_ns / 3.6e12;
        std::printf("%-16s %16.4g %10.3f %12.4g %10.3f %4u %10llu\n", calibration, qubits, qubits / paper_qubits, hours,
                    hours / paper_hours, e.distance, static_cast<unsigned long long>(e.factories));
    }

    std::printf("\nTimes on one thread (the least of five runs; the 4,096 angles once each)\n");
    std::printf("%-44s %12s %12s %8s %8s\n", "work", "seconds", "peer", "ratio", "target");
    // The answer is dropped here; the same request has already been through law_row, which prints
    // its error if it fails.
    const double factoring_s = best_seconds(5, [&] { (void)vop::estimate::run_estimate(factoring_request); });
    std::printf("%-44s %12.6f %12s %8s %8s\n", "run_estimate, RSA-2048 counts", factoring_s, "", "", "<= 1 s");

    const std::vector<double> angles = distinct_angles(4096);
    const Json rotations_request = {{"qasm", rotations_program(angles)}, {"qubit", "ns-e3"}, {"calibration", "assumed"}};
    // Timed once, not as the best of five, and so is the synthesis it is divided by.
    const auto started = std::chrono::steady_clock::now();
    auto rotated = vop::estimate::run_estimate(rotations_request);
    const double estimate_s = seconds_since(started);
    if (!rotated) {
        std::printf("%s\n", rotated.error().c_str());
        return 1;
    }
    // The precision the estimate allotted to each rotation. Synthesis alone must use the same
    // value, or the ratio would compare work of different difficulty.
    const double each = rotated->body["epsilon"]["each"].get<double>();
    const auto synthesis_started = std::chrono::steady_clock::now();
    for (double theta : angles) (void)vop::synth::synthesize_rz(theta, each);
    const double synth_s = seconds_since(synthesis_started);
    std::printf("%-44s %12.6f %12.6f %8.3f %8s\n", "run_estimate, 4,096 angles / synthesize_rz", estimate_s, synth_s,
                estimate_s / synth_s, "<= 1.1");

    const vop::SigningKey key = bench_key();
    const Json request = {{"qasm", random_clifford_t()}, {"qubit", "ns-e3"}, {"calibration", "assumed"}};
    // Declared outside the lambda because the checking below reads the text left by the last
    // sealing round. Writing the text is part of the sealing time, as the check starts from text
    // too.
    std::string sealed;
    const double seal_s = best_seconds(5, [&] {
        auto answer = vop::estimate::seal_estimate(request, key);
        sealed = answer ? vop::compact_json_text(*answer) : std::string();
    });
    bool checked = false;
    const double verify_s = best_seconds(5, [&] {
        auto verdict = vop::estimate::verify_estimate(sealed);
        // Needs both an answer and a true "valid" in it. The last round's result decides whether
        // the row carries the note, which warns that the time is not that of a successful check.
        checked = verdict && (*verdict)["valid"] == true;
    });
    std::printf("%-44s %12.6f %12.6f %8.3f %8s%s\n", "estimate_verify / estimate, random Clifford+T", verify_s, seal_s,
                verify_s / seal_s, "<= 1.5", checked ? "" : "  (the verdict was not valid)");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Only the exact single argument "run" selects this mode. Anything else, such as "run"
    // followed by a file name, gets the usage line on standard error and exit status 2.
    if (argc == 2 && std::string(argv[1]) == "run") return run_mode();
    if (argc == 1) return speed_tables();
    std::fprintf(stderr, "usage: estimate_bench [run < REQUEST]\n");
    return 2;
}
