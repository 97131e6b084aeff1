/*
 * Gathers the one-qubit gates of each qubit into runs, looks for a cheaper equivalent of each run
 * of two or more, and splices the accepted ones back into the list. A run whose gates all have
 * Clifford+T words goes through exact synthesis, any other through its 2×2 matrix and a measured
 * distance. Both paths draw on one Allowance in run order, and a run that fails a test keeps its
 * gates. Rewrites are collected in a table first, so positions refer to the input list throughout.
 */
#include "pipeline/pass/resynth_1q.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "compile/circuit.hpp"
#include "core/allowance.hpp"
#include "compile/splice.hpp"
#include "synth/kak.hpp"
#include "synth/mat.hpp"
#include "synth/ring/exact_synthesis.hpp"
#include "synth/steps.hpp"

namespace vop {

namespace {

using qasm::GateKind;
using qasm::Op;
using Run = std::vector<std::size_t>;

constexpr double kHalfPi = std::numbers::pi / 2;

// Collects gate positions per qubit and closes a qubit's run when a gate on several qubits touches
// it. Gates on other qubits may stand between a run's positions; they act elsewhere, so the run
// can still be treated as one product. One-qubit gates at or above `qubits` join no run.
std::vector<Run> one_qubit_runs(std::uint32_t qubits, std::span<const Op> ops) {
    std::vector<Run> open(qubits);
    std::vector<Run> runs;
    auto close = [&](std::uint32_t q) {
        if (q < open.size() && !open[q].empty()) {
            runs.push_back(std::move(open[q]));
            open[q].clear();
        }
    };
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const Op& op = ops[i];
        if (op.qubits.size() == 1) {
            if (op.qubits[0] < open.size()) open[op.qubits[0]].push_back(i);
        } else {
            for (const std::uint32_t q : op.qubits) close(q);
        }
    }
    for (std::uint32_t q = 0; q < qubits; ++q) close(q);
    // Runs close in the order their qubits are blocked, not the order they start: with h on 0, h
    // on 1, then cx on 1 and 2, run {1} closes before run {0}. Sorting restores list order, which
    // decides who spends the allowance first.
    std::sort(runs.begin(), runs.end());
    return runs;
}

std::uint64_t t_gates(std::span<const Op> ops) {
    return static_cast<std::uint64_t>(std::count_if(ops.begin(), ops.end(), [](const Op& op) {
        return op.kind == GateKind::T || op.kind == GateKind::Tdg;
    }));
}

// The normal form of a Clifford+T run when it has fewer T gates, or as many and fewer gates.
std::optional<std::vector<Op>> exact_rewrite(const std::vector<Op>& run, const synth::GateWord& word, std::uint32_t q) {
    const auto normal = synth::exact_synthesis(synth::word_matrix_exact(word));
    if (!normal.ok()) return std::nullopt;
    std::vector<Op> replacement;
    for (const GateKind kind : normal->word) replacement.push_back(Op{kind, {q}, {}});
    const std::uint64_t t_new = t_gates(replacement);
    const std::uint64_t t_old = t_gates(run);
    // T count decides before length: 5 gates with 1 T replace 3 gates with 2 T, while equal T
    // counts need a strictly shorter word. An rz or p in the old run counts as one gate and no T.
    if (t_new < t_old || (t_new == t_old && replacement.size() < run.size())) return replacement;
    return std::nullopt;
}

void append(std::vector<Op>& out, std::vector<Op> steps) {
    for (Op& step : steps) out.push_back(std::move(step));
}

// Builds the gates on qubit 0; the caller moves them to the real qubit. Outside the Standard basis
// the y rotation of the Euler form is made from rz and h: h rz(θ) h turns about x, and the quarter
// turns -π/2 before and +π/2 after carry that axis to y. They are folded into the neighbouring rz
// angles, which leaves three rz and two h.
std::vector<Op> from_matrix(const qasm::Matrix2& m, CompileBasis basis) {
    if (basis == CompileBasis::Standard) return synth::one_qubit_steps(m, 0);
    const synth::EulerAngles e = synth::euler_angles(m);
    const auto turns = synth::quarter_turns(e.theta);
    // A θ of 8·π/4 = 2π, or a multiple of it, is the identity up to sign, so the two outer z
    // rotations meet and become one.
    if (turns.whole && turns.low_bits(3) == 0) return synth::rz_steps(e.alpha + e.gamma, 0);
    std::vector<Op> out;
    append(out, synth::rz_steps(e.gamma - kHalfPi, 0));
    out.push_back(Op{GateKind::H, {0}, {}});
    append(out, synth::rz_steps(e.theta, 0));
    out.push_back(Op{GateKind::H, {0}, {}});
    append(out, synth::rz_steps(e.alpha + kHalfPi, 0));
    return out;
}

}  // namespace

std::optional<synth::GateWord> op_gate_word(const Op& op) {
    if (op.qubits.size() != 1) return std::nullopt;
    // Relies on the numbering of the kinds: whatever has a code up to Tdg's is taken as its own
    // one-letter word, so a new kind must not be numbered into that range unless it is a
    // Clifford+T gate.
    if (qasm::gate_kind_code(op.kind) <= qasm::gate_kind_code(GateKind::Tdg)) return synth::GateWord{op.kind};
    if ((op.kind == GateKind::Rz || op.kind == GateKind::P) && !op.params.empty()) {
        const auto turns = synth::quarter_turns(op.params[0]);
        if (!turns.whole) return std::nullopt;
        synth::GateWord word;
        // The low three bits take the count of π/4 turns modulo 8, so π/4 and 9π/4 give the same
        // word; they differ only by a global phase, as do rz and p of one angle.
        for (const Op& step : synth::rz_exact_word(turns.low_bits(3), 0)) word.push_back(step.kind);
        return word;
    }
    return std::nullopt;
}

PassResult prove_one_qubit_runs(std::uint32_t qubits, std::span<const Op> ops, CompileBasis basis, double allowance) {
    ReplacementTable table;
    std::uint64_t exact_runs = 0;
    std::uint64_t measured_runs = 0;
    // The largest measured run, what the measured runs add up to, and the rounding of rotations.
    double distance = 0.0;
    double measured = 0.0;
    double rounded = 0.0;
    // Runs in order; one whose rewrite would not fit stays as it is.
    Allowance spending(allowance);
    for (const Run& positions : one_qubit_runs(qubits, ops)) {
        if (positions.size() < 2) continue;
        const std::uint32_t q = ops[positions.front()].qubits[0];
        std::vector<Op> run;
        for (const std::size_t i : positions) run.push_back(ops[i]);
        synth::GateWord word;
        bool clifford_t = true;
        for (const Op& op : run) {
            const auto piece = op_gate_word(op);
            if (!piece) {
                clifford_t = false;
                break;
            }
            word.insert(word.end(), piece->begin(), piece->end());
        }
        // A Clifford+T run never falls through to the matrix path, even when its normal form is no
        // better.
        if (clifford_t) {
            if (auto replacement = exact_rewrite(run, word, q)) {
                // The normal form is exact for the words; rotations near the grid were rounded to them.
                double run_rounding = 0.0;
                for (const Op& op : run) {
                    if (!op.params.empty()) run_rounding += synth::rz_rounding_distance(op.params[0]);
                }
                // Asked only once a better word exists, so a run that stays as it is spends
                // nothing.
                if (!spending.take(run_rounding)) continue;
                table.emplace(positions.front(), Replacement{positions, std::move(*replacement)});
                ++exact_runs;
                rounded += run_rounding;
            }
            continue;
        }
        std::vector<Op> local = run;
        for (Op& op : local) op.qubits = {0};
        const auto before = synth::circuit_unitary(1, local);
        if (!before.ok() || before->entries.size() != 4) continue;
        const qasm::Matrix2 m = {before->entries[0], before->entries[1], before->entries[2], before->entries[3]};
        std::vector<Op> replacement = from_matrix(m, basis);
        if (!(gate_cost(replacement, basis) < gate_cost(local, basis))) continue;
        const auto after = synth::circuit_unitary(1, replacement);
        if (!after.ok()) continue;
        const double d = synth::distance_up_to_phase(*after, *before);
        // The fixed limit is tested before take, so a rewrite beyond 1e-12 uses up none of the
        // allowance.
        if (d > 1e-12 || !spending.take(d)) continue;
        for (Op& op : replacement) op.qubits = {q};
        table.emplace(positions.front(), Replacement{positions, std::move(replacement)});
        ++measured_runs;
        if (!std::isnan(d)) {
            distance = std::max(distance, d);
            measured += d;
        }
    }
    PassResult out;
    out.ops = splice_replacements(ops, table);
    out.check["how"] =
        "Clifford+T runs multiplied out in ring arithmetic against their normal form; other runs compared on their "
        "2×2 matrices";
    // Rounded angles outrank the rest; without them, a single measured run lowers "proof" to
    // "exact". A list with nothing rewritten also reports "proof".
    out.check["verdict"] = rounded > 0.0 ? "approximate" : measured_runs == 0 ? "proof" : "exact";
    out.check["exact_runs"] = exact_runs;
    out.check["measured_runs"] = measured_runs;
    out.check["distance"] = std::isfinite(distance) ? nlohmann::ordered_json(distance) : nlohmann::ordered_json();
    if (rounded != 0.0) {
        out.check["rounded"] = std::isfinite(rounded) ? nlohmann::ordered_json(rounded) : nlohmann::ordered_json();
    }
    // Runs stand in different places, so their distances add.
    out.distance = measured + rounded;
    return out;
}

}  // namespace vop
