/*
 * Turns operations and observables into the numbers that mitigation results are made of. Two paths
 * share one conversion of observables to Pauli terms: ideal values come from running the bare
 * operations on a state vector, noisy ones from a density matrix built out of steps such as those
 * noisy_steps makes. The coefficient enters once, in observable_record, so a caller that applied
 * it earlier would count it twice.
 */
#include "mitigate/evaluations.hpp"

#include <cmath>

#include "mitigate/tables.hpp"
#include "sim/statevector/readouts.hpp"
#include "sim/statevector/runs.hpp"

namespace vop::mitigate {

namespace {

std::vector<PauliTerm> pauli_terms(const Observable& observable) {
    std::vector<PauliTerm> terms;
    for (const run::PauliFactor& f : observable.factors) terms.push_back({f.qubit, static_cast<char32_t>(f.letter)});
    return terms;
}

}  // namespace

// JSON has no form for infinity or NaN, so both become an explicit null.
nlohmann::ordered_json number_or_null(double value) {
    return std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json(nullptr);
}

Result<std::vector<double>> ideal_expectations(std::uint32_t n, std::span<const SvOp> ops,
                                               std::span<const Observable> observables) {
    auto state = state_vector_new(n);
    if (!state) return std::move(state).take_error();
    const SvRunStatus status = sv_run(*state, ops, 4);
    // A rejected gate is named by its index; any other failure passes on the status text.
    if (!status) return fail(status.bad_gate ? "BadGate(" + std::to_string(status.bad_gate->index) + ")" : status.message());
    std::vector<double> values;
    values.reserve(observables.size());
    for (const Observable& observable : observables) {
        const std::vector<PauliTerm> terms = pauli_terms(observable);
        auto value = sv_pauli_expectation(*state, terms);
        if (!value) return std::move(value).take_error();
        // Adding 0.0 turns a negative zero into plain zero and leaves other values unchanged.
        values.push_back(*value + 0.0);
    }
    return values;
}

std::vector<noisy::NoisyStep> noisy_steps(std::span<const SvOp> ops, const noisy::NoiseStrengths& noise) {
    std::vector<noisy::NoisyStep> steps;
    // Room for an operation and two one-qubit channels. This is only a capacity, so the vector can
    // still grow.
    steps.reserve(3 * ops.size());
    for (const SvOp& op : ops) {
        steps.emplace_back(op);
        push_pauli_channels(twirled_fidelities(noise, op.qubits.size()), op.qubits, steps);
    }
    return steps;
}

double density_expectation(const DensityMatrix& rho, const Observable& observable) {
    vop::Observable weighted;
    weighted.coeff = 1.0;
    weighted.pauli = pauli_terms(observable);
    return dm_pauli_expectation(rho, weighted);
}

Result<std::vector<double>> noisy_expectations(std::uint32_t n, std::span<const noisy::NoisyStep> steps,
                                               std::span<const Observable> observables) {
    auto rho = noisy::density_from_noisy_ops(n, steps);
    if (!rho) return fail(rho.error().text());
    std::vector<double> values;
    values.reserve(observables.size());
    for (const Observable& observable : observables) values.push_back(density_expectation(*rho, observable));
    return values;
}

nlohmann::ordered_json observable_record(const Observable& observable, double raw, double raw_stderr, double mitigated,
                                         double stderr_, double ideal) {
    // Error bars take the coefficient's magnitude because a spread cannot be negative: with
    // coefficient −2, a raw value of 0.5 with error 0.1 is written as −1 and 0.2.
    const double c = observable.coefficient;
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["observable"] = observable.text;
    out["coeff"] = number_or_null(c);
    out["raw"] = number_or_null(raw * c);
    out["raw_stderr"] = number_or_null(raw_stderr * std::fabs(c));
    out["mitigated"] = number_or_null(mitigated * c);
    out["stderr"] = number_or_null(stderr_ * std::fabs(c));
    out["ideal"] = number_or_null(ideal * c);
    return out;
}

}  // namespace vop::mitigate
