// The noisy and wide-expectation methods beside their references, measured in one run:
// Pauli propagation's terms x gates per second on 1 and 8 workers; the density matrix's step
// list beside a state-vector run of twice the qubits with the same operation count; noisy
// trajectories' gate applications per second beside the plain state-vector gate rate.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/splitmix.hpp"
#include "sim/noisy/density.hpp"
#include "sim/noisy/trajectories.hpp"
#include "sim/pauli/propagate.hpp"
#include "sim/statevector/apply.hpp"
#include "sim/statevector/runs.hpp"

namespace {

using namespace vop;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Layers of rotations about random axes on every qubit, each followed by a ladder of CX: the
// observable's light cone widens layer by layer and its sum grows until the threshold holds it.
spd::SpdProgram layered_pauli_program(std::uint32_t n, int layers, std::uint64_t seed) {
    // The same n, layers and seed give the same program, which lets the caller time one program at
    // two worker counts.
    spd::SpdProgram p{n, {}};
    std::uint64_t s = seed;
    for (int l = 0; l < layers; ++l) {
        for (std::uint32_t q = 0; q < n; ++q) {
            // Braces evaluate left to right, so the angle takes the first draw and the axis the
            // second; swapping the fields would change the program for a given seed. Angles run
            // from 0.2 to 0.695 in steps of 0.005.
            p.steps.push_back({11, 0, 0, 0.2 + static_cast<double>(splitmix64_next(s) % 100) / 200.0, 0,
                               {{q, static_cast<std::uint8_t>(splitmix64_next(s) % 3)}}});
        }
        // Even layers pair (0,1), (2,3) and so on, odd layers (1,2), (3,4), so neighbouring pairs
        // get linked over two layers. Testing q + 1 < n drops a last qubit without a partner.
        for (std::uint32_t q = l % 2; q + 1 < n; q += 2) p.steps.push_back({8, q, q + 1, 0, 0, {}});
    }
    return p;
}

void pauli_rows() {
    std::printf("pauli (threshold 1e-4): terms x gates per second\n");
    for (std::uint32_t n : {100u, 1000u}) {
        const spd::SpdProgram p = layered_pauli_program(n, 8, 7);
        // Both factors sit mid-chain, on qubits 50 and 51 for n = 100, so eight layers of
        // nearest-neighbour CX cannot carry the sum to either end.
        std::vector<spd::SpdObservable> o{{1.0, {{n / 2, 2}, {n / 2 + 1, 2}}}};
        double rate[2] = {0, 0};
        std::uint64_t peak = 0;
        bool same = true;
        double values[2] = {0, 0};
        const std::size_t workers[2] = {1, 8};
        for (int i = 0; i < 2; ++i) {
            const auto start = Clock::now();
            auto r = spd::spd_propagate(workers[i], p, o, {std::nullopt, 1e-4}, 1u << 20);
            const double t = seconds(start);
            // A failed propagation ends the whole table, larger n included, without printing a
            // row.
            if (!r) return;
            rate[i] = static_cast<double>(r->work) / t;
            peak = r->peak_terms;
            values[i] = r->value;
        }
        // Exact equality on purpose: the worker count must not change even the last bit of the
        // value.
        same = values[0] == values[1];
        std::printf("  n %4u  peak terms %9llu  1 worker %.3e  8 workers %.3e  speed-up %.2fx (target 5x from 32768 terms)  %s\n",
                    n, static_cast<unsigned long long>(peak), rate[0], rate[1], rate[1] / rate[0],
                    same ? "identical" : "DIFFERENT");
    }
}

// Takes two draws from s per gate, the qubit and then the kind, so equal seeds and n rebuild the
// same list. Needs n of at least 2, or the CX would name one qubit twice.
SvOp random_gate(std::uint32_t n, std::uint64_t& s) {
    const auto q = static_cast<std::uint32_t>(splitmix64_next(s) % n);
    const double h = 1 / std::sqrt(2.0);
    if (splitmix64_next(s) % 2 == 0) return one_qubit_op(q, {h, 0}, {h, 0}, {h, 0}, {-h, 0});
    SvOp cx;
    cx.qubits = {q, (q + 1) % n};
    cx.matrix.assign(16, {0, 0});
    // Ones at (0,0), (1,1), (2,3) and (3,2) of the 4x4 matrix: basis states 2 and 3 swap, 0 and 1
    // stay.
    cx.matrix[0] = cx.matrix[5] = cx.matrix[11] = cx.matrix[14] = {1, 0};
    return cx;
}

void density_rows() {
    std::printf("density_matrix: noisy step list beside a state vector of 2n qubits with as many operations\n");
    for (std::uint32_t n : {8u, 10u, 12u}) {
        std::uint64_t s = 3;
        std::vector<SvOp> ops;
        for (int g = 0; g < 200; ++g) ops.push_back(random_gate(n, s));
        const noisy::NoiseStrengths strengths{0.001, 0.01, 0.002, 0.001, 0};
        auto start = Clock::now();
        auto rho = noisy::density_under_noise(ops, n, strengths);
        const double dm = seconds(start);
        std::size_t doubled = 0;
        // A density matrix on n qubits has 4^n entries, as many as a 2n-qubit state vector. Each
        // gate counts twice, once for each side of the matrix, plus one for each channel after it:
        // a gate with two channels adds 4.
        for (const SvOp& op : ops) doubled += 2 + noisy::builtin_channels_after(op, strengths).size();
        std::uint64_t s2 = 5;
        std::vector<SvOp> plain;
        for (std::size_t i = 0; i < doubled; ++i) plain.push_back(random_gate(2 * n, s2));
        auto psi = state_vector_new(2 * n);
        // The clock restarts here so that building the gates and allocating the state stay out of
        // the time.
        start = Clock::now();
        (void)sv_run(*psi, plain, 4);
        const double sv = seconds(start);
        std::printf("  n %2u  %zu operations  density %.3f s  state vector %.3f s  ratio %.2f (target at most 1.5)%s\n", n,
                    doubled, dm, sv, dm / sv, rho ? "" : " (failed)");
    }
}

void trajectory_rows() {
    std::printf("trajectories: gate applications per second beside the plain state-vector gate rate\n");
    for (std::uint32_t n : {10u, 20u}) {
        for (double p : {0.001, 0.01}) {
            // Reseeding for each p gives both noise strengths the same gates.
            std::uint64_t s = 9;
            std::vector<SvOp> gates;
            std::vector<noisy::NoiseEvent> events;
            for (int g = 0; g < 200; ++g) {
                gates.push_back(random_gate(n, s));
                // The event refers to its gate by index, so the gate must be pushed first.
                // One-qubit gates add two events in all, a CX three.
                events.push_back({0, gates.size() - 1, 0.0});
                for (std::uint32_t q : gates.back().qubits) events.push_back({2, q, p});
            }
            const std::uint64_t shots = 1000;
            auto start = Clock::now();
            auto r = noisy::noisy_run_trees(gates, n, events, {}, {}, shots, 1, 16, 8);
            const double t = seconds(start);
            if (!r) return;
            auto psi = state_vector_new(n);
            start = Clock::now();
            for (int rep = 0; rep < 5; ++rep) {
                for (const SvOp& g : gates) (void)sv_apply_op(*psi, g);
            }
            // Five passes over 200 gates make 1000 applications; this is the mean seconds for one.
            const double plain = seconds(start) / (5.0 * gates.size());
            const double per = t / static_cast<double>(r->gate_applications);
            // Sharing is shots per distinct history: 1000 shots over 250 leaves print 4.0. The
            // ratio divides seconds per application, so above 1 means slower than the plain run.
            std::printf("  n %2u p %.3f  %llu histories (sharing %.1f)  %.3e gate applications/s  plain %.3e/s  ratio %.2f "
                        "(target at most 1.5)\n",
                        n, p, static_cast<unsigned long long>(r->leaves), static_cast<double>(shots) / r->leaves,
                        1.0 / per, 1.0 / plain, per / plain);
        }
    }
}

}  // namespace

// With no argument every table; with pauli, density or trajectories only that one.
int main(int argc, char** argv) {
    // Unbuffered, so each row shows as soon as it is measured, even when piped.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // An unknown word matches no table: nothing is printed and the exit code is still 0.
    const std::string only = argc > 1 ? argv[1] : "";
    if (only.empty() || only == "pauli") pauli_rows();
    if (only.empty() || only == "density") density_rows();
    if (only.empty() || only == "trajectories") trajectory_rows();
    return 0;
}
