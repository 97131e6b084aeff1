/*
 * Carries Pauli channels between two forms, one fidelity per Pauli and one probability per Pauli,
 * and turns them into simulator steps. Tables come from noise strengths or learned rates and are
 * composed by multiply_tables. push_pauli_channels hands a table to pauli_channel_terms, which
 * gets its weights from fidelities_to_probabilities. No state is kept between calls; what has to
 * agree throughout is the index order, with the first qubit in the high base-4 digit.
 */
#include "mitigate/tables.hpp"

#include <cmath>

#include "core/portable_math.hpp"
#include "mitigate/pauli_index.hpp"
#include "sim/statevector/state.hpp"

namespace vop::mitigate {

namespace {

SvOp identity_2x2(std::uint32_t q) { return one_qubit_op(q, {1, 0}, {0, 0}, {0, 0}, {1, 0}); }

}  // namespace

FidelityTable twirled_fidelities(const noisy::NoiseStrengths& s, std::size_t arity) {
    const double gamma = s.amplitude_damping;
    if (arity != 2) {
        // Depolarizing shrinks X, Y and Z alike: a strength of 0.03 with no other noise gives c =
        // 0.96 and the table 1, 0.96, 0.96, 0.96. Dephasing leaves Z alone, so it enters h but not
        // the last entry.
        const double c = (-4.0 * s.depolarizing_1q) / 3.0 + 1.0;
        const double h = std::sqrt(1.0 - gamma) * ((1.0 - 2.0 * s.dephasing) * c);
        return {false, {1.0, h, h, (1.0 - gamma) * c}};
    }
    const double d = (-16.0 * s.depolarizing_2q) / 15.0 + 1.0;
    const double h = std::sqrt(1.0 - gamma) * (1.0 - 2.0 * s.dephasing);
    const double a = 1.0 - gamma;
    const double e = h * d;
    const double da = d * a;
    // Four rows by the first qubit's code. The joint factor d enters each entry but the first
    // exactly once, while h comes in for each qubit carrying X or Y and a for each carrying Z.
    return {true,
            {1.0, e, e, da, e, h * e, h * e, a * e, e, h * e, h * e, a * e, da, h * da, h * da, da * a}};
}

std::vector<double> spl_fidelities(std::uint32_t qubits, std::span<const double> rates) {
    const unsigned size = 1u << (2 * qubits);
    std::vector<double> out(size, 1.0);
    for (unsigned i = 1; i < size; ++i) {
        double sum = -0.0;
        // Starting at 1 leaves rates[0] unread, and rates missing at the end count as zero.
        for (unsigned j = 1; j < size && j < rates.size(); ++j) {
            if (pauli_indices_anticommute(qubits, i, j)) sum = sum + rates[j];
        }
        out[i] = portable_exp(-2.0 * sum);
    }
    return out;
}

std::vector<double> fidelities_to_probabilities(std::uint32_t qubits, std::span<const double> fidelities) {
    const unsigned size = 1u << (2 * qubits);
    std::vector<double> out(size, 0.0);
    for (unsigned j = 0; j < size; ++j) {
        double x = -0.0;
        for (unsigned i = 0; i < size && i < fidelities.size(); ++i) {
            x = pauli_indices_anticommute(qubits, i, j) ? x - fidelities[i] : x + fidelities[i];
        }
        out[j] = x / static_cast<double>(size);
    }
    return out;
}

std::vector<double> inverse_quasi_probabilities(const LearnedNoiseModel& model) {
    std::vector<double> f = spl_fidelities(model.qubits, model.learned_rates);
    for (std::size_t i = 1; i < f.size(); ++i) f[i] = 1.0 / f[i];
    f[0] = 1.0;
    return fidelities_to_probabilities(model.qubits, f);
}

Result<FidelityTable> multiply_tables(const FidelityTable& a, const FidelityTable& b) {
    if (a.two_qubit != b.two_qubit) {
        return fail("internal error: entered unreachable code: a gate's tables have one shape");
    }
    FidelityTable out{a.two_qubit, {}};
    const std::size_t n = std::min(a.values.size(), b.values.size());
    // Pauli channels applied one after the other multiply their fidelities, so the order of a and
    // b does not matter.
    for (std::size_t i = 0; i < n; ++i) out.values.push_back(a.values[i] * b.values[i]);
    return out;
}

SvOp two_qubit_pauli_op(std::uint32_t q0, std::uint32_t q1, unsigned index) {
    return noisy::kron_2x2(pauli_op(q0, static_cast<std::uint8_t>(index / 4)),
                           pauli_op(q1, static_cast<std::uint8_t>(index % 4)));
}

std::vector<noisy::KrausTerm> pauli_channel_terms(std::uint32_t qubits, std::span<const double> fidelities,
                                                  std::span<const std::uint32_t> gate_qubits) {
    const std::vector<double> p = fidelities_to_probabilities(qubits, fidelities);
    const bool two = qubits == 2;
    std::vector<noisy::KrausTerm> terms;
    terms.push_back({p[0], two ? two_qubit_pauli_op(gate_qubits[0], gate_qubits[1], 0) : identity_2x2(gate_qubits[0])});
    for (unsigned i = 1; i < p.size(); ++i) {
        // An all-ones table cancels to exact zeros here, so a noiseless gate gets the identity
        // term alone.
        if (p[i] == 0.0) continue;
        terms.push_back({p[i], two ? two_qubit_pauli_op(gate_qubits[0], gate_qubits[1], i)
                                   : pauli_op(gate_qubits[0], static_cast<std::uint8_t>(i))});
    }
    return terms;
}

void push_pauli_channels(const FidelityTable& table, std::span<const std::uint32_t> gate_qubits,
                         std::vector<noisy::NoisyStep>& steps) {
    if (table.two_qubit) {
        steps.emplace_back(pauli_channel_terms(2, table.values, gate_qubits.first(2)));
        return;
    }
    for (std::size_t i = 0; i < gate_qubits.size(); ++i) {
        steps.emplace_back(pauli_channel_terms(1, table.values, gate_qubits.subspan(i, 1)));
    }
}

}  // namespace vop::mitigate
