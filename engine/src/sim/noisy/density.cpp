/*
 * Evolves a density matrix of n qubits as a state vector of 2n, where qubits 0 to n - 1 index the
 * rows and n to 2n - 1 the columns. A gate becomes two operations, itself on the row copy and its
 * conjugate on the column copy, and a channel becomes one superoperator over both. The two entry
 * points differ in where noise comes from, explicit steps or strengths applied after each gate.
 * Both check the input, build the doubled list and pass it to run_doubled.
 */
#include "sim/noisy/density.hpp"

#include <cmath>

#include "sim/statevector/runs.hpp"

namespace vop::noisy {

namespace {

SvOp identity_op(std::uint32_t q) { return one_qubit_op(q, {1, 0}, {0, 0}, {0, 0}, {1, 0}); }

// The identity term is added even at weight 0, so the list is never empty and
// channel_superoperator can read the qubits from its first term.
std::vector<KrausTerm> one_qubit_pauli_mix(std::uint32_t q, double pi, double px, double py, double pz) {
    std::vector<KrausTerm> terms;
    terms.push_back({pi, identity_op(q)});
    if (px != 0.0 || py != 0.0) {
        terms.push_back({px, pauli_op(q, 1)});
        terms.push_back({py, pauli_op(q, 2)});
    }
    if (pz != 0.0) terms.push_back({pz, pauli_op(q, 3)});
    return terms;
}

SvOp pauli_number(std::uint32_t q, unsigned p) { return p == 0 ? identity_op(q) : pauli_op(q, static_cast<std::uint8_t>(p)); }

DensityResult run_doubled(std::uint32_t n, const std::vector<SvOp>& doubled) {
    auto state = state_vector_new(2 * n);
    if (!state) return DensityError{true, 0, n};
    const SvRunStatus status = sv_run(*state, doubled, 4);
    if (status.bad_gate) return DensityError{false, status.bad_gate->index};
    // A failing thread leaves no usable matrix; it is reported as the step list's first place.
    if (status.failure) return DensityError{false, 0};
    return DensityMatrix{std::move(state).value(), n};
}

// This has to be caught before doubling: with n = 2, qubit 2 exists in the doubled state as the
// column copy of qubit 0, so a later range check against 2n would accept it.
bool names_qubit_outside(const SvOp& op, std::uint32_t n) {
    for (std::uint32_t q : op.qubits) {
        if (q >= n) return true;
    }
    return false;
}

}  // namespace

std::string DensityError::text() const {
    if (!too_large) return "BadGate(" + std::to_string(index) + ")";
    // Tested before the byte count, so the shift below is reached only for sizes within the limit.
    // For 10 qubits that count is 16 * 2^20 = 16777216.
    if (qubits > density_max_qubits) {
        return "a density matrix holds at most " + std::to_string(density_max_qubits) + " qubits, not " +
               std::to_string(qubits) + "; run fewer qubits or another method";
    }
    // Held as a state of twice the qubits, 16 bytes an entry.
    return "a density matrix of " + std::to_string(qubits) + " qubits needs " +
           std::to_string(std::uint64_t{16} << (2 * qubits)) +
           " bytes of memory, which could not be allocated; run fewer qubits or another method";
}

// Besides moving the qubits it conjugates the matrix, which makes the operation the right-hand U†
// of U ρ U† when it acts on the column copy.
SvOp op_shifted(const SvOp& op, std::uint32_t offset) {
    SvOp out;
    out.qubits.reserve(op.qubits.size());
    for (std::uint32_t q : op.qubits) out.qubits.push_back(q + offset);
    out.matrix.reserve(op.matrix.size());
    for (const SvComplex& c : op.matrix) out.matrix.push_back({c.re, -c.im});
    return out;
}

// The order within the result is the order of application: two-qubit depolarizing first, then for
// each qubit in turn depolarizing, dephasing and damping. A strength that is 0, negative or NaN
// fails its test and adds no channel.
std::vector<std::vector<KrausTerm>> builtin_channels_after(const SvOp& gate, const NoiseStrengths& s) {
    std::vector<std::vector<KrausTerm>> channels;
    const bool two = gate.qubits.size() == 2;
    if (two && s.depolarizing_2q > 0.0) {
        std::vector<KrausTerm> terms;
        for (unsigned t = 0; t < 16; ++t) {
            // The weights add up to 1: a strength of 0.15 leaves 0.85 on the identity and 0.01 on
            // each of the 15 other pairs.
            const double w = t == 0 ? 1.0 - s.depolarizing_2q : s.depolarizing_2q / 15.0;
            // t counts in base 4, first qubit high: t = 7 is Pauli 1 on the first qubit and 3 on
            // the second.
            terms.push_back({w, kron_2x2(pauli_number(gate.qubits[0], t / 4), pauli_number(gate.qubits[1], t % 4))});
        }
        channels.push_back(std::move(terms));
    }
    for (std::uint32_t q : gate.qubits) {
        if (!two && s.depolarizing_1q > 0.0) {
            const double third = s.depolarizing_1q / 3.0;
            channels.push_back(one_qubit_pauli_mix(q, 1.0 - s.depolarizing_1q, third, third, third));
        }
        if (s.dephasing > 0.0) channels.push_back(one_qubit_pauli_mix(q, 1.0 - s.dephasing, 0.0, 0.0, s.dephasing));
        if (s.amplitude_damping > 0.0) {
            std::vector<KrausTerm> terms;
            // Weight 1, because the strength is already passed into the operators themselves.
            for (SvOp& k : amplitude_damping_ops(q, s.amplitude_damping)) terms.push_back({1.0, std::move(k)});
            channels.push_back(std::move(terms));
        }
    }
    return channels;
}

DensityResult density_from_noisy_ops(std::uint32_t n, std::span<const NoisyStep> steps) {
    if (n > density_max_qubits) return DensityError{true, 0, n};
    std::vector<SvOp> doubled;
    doubled.reserve(2 * steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (const auto* gate = std::get_if<SvOp>(&steps[i])) {
            if (names_qubit_outside(*gate, n)) return DensityError{false, i};
            doubled.push_back(*gate);
            doubled.push_back(op_shifted(*gate, n));
            continue;
        }
        const auto& terms = std::get<std::vector<KrausTerm>>(steps[i]);
        if (terms.empty()) return DensityError{false, i};
        for (const KrausTerm& term : terms) {
            const std::size_t dim = std::size_t{1} << term.op.qubits.size();
            // channel_superoperator takes qubits and dimension from the first term and indexes
            // every matrix by them, so each term must list the same qubits in the same order and
            // have a full square matrix.
            if (!std::isfinite(term.weight) || names_qubit_outside(term.op, n) ||
                term.op.qubits != terms.front().op.qubits || term.op.matrix.size() != dim * dim ||
                term.op.qubits.empty() || term.op.qubits.size() > 8) {
                return DensityError{false, i};
            }
        }
        doubled.push_back(channel_superoperator(n, terms));
    }
    return run_doubled(n, doubled);
}

DensityResult density_under_noise(std::span<const SvOp> ops, std::uint32_t n, const NoiseStrengths& strengths) {
    if (n > density_max_qubits) return DensityError{true, 0, n};
    std::vector<SvOp> doubled;
    doubled.reserve(4 * ops.size());
    for (std::size_t i = 0; i < ops.size(); ++i) {
        if (names_qubit_outside(ops[i], n)) return DensityError{false, i};
        doubled.push_back(ops[i]);
        doubled.push_back(op_shifted(ops[i], n));
        // The channels go in after both halves of the gate, so noise acts on the gate's complete
        // result.
        for (const auto& channel : builtin_channels_after(ops[i], strengths)) {
            doubled.push_back(channel_superoperator(n, channel));
        }
    }
    return run_doubled(n, doubled);
}

}  // namespace vop::noisy
