// The density_matrix arm: the exact noisy state of the program under the job's noise model,
// counts drawn from its outcome distribution (readout flips included) and exact expectation
// values. Built-in channels are placed by the density routine itself; registered channels make
// the arm build the noisy step list.
#include "forms/outcome_text.hpp"
#include "registry/registry.hpp"
#include "run/arms.hpp"
#include "run/counts.hpp"
#include "sim/noisy/density.hpp"
#include "sim/statevector/readouts.hpp"

namespace vop::run {

namespace {

// Pairs one registered channel with the parameter values its operators are built from. The pointer
// is borrowed from the registry, so the registry must outlive the list.
struct RegisteredUse {
    const noise::NoiseChannel* channel = nullptr;
    std::vector<double> values;
};

std::vector<RegisteredUse> registered_uses(const RunInput& input, const CircuitJob& job) {
    const registry::Registry& registry = input.registry != nullptr ? *input.registry : registry::builtin_registry();
    // Uses given with the input replace the job's own list as a whole; the two are not merged.
    const std::vector<NoiseChannelUse>& uses = input.noise_channel_uses.empty() ? job.noise_channel_uses
                                                                                : input.noise_channel_uses;
    std::vector<RegisteredUse> out;
    for (const NoiseChannelUse& use : uses) {
        // An index past the registry's end is skipped without an error and adds no noise.
        if (use.index >= registry.channels.size()) continue;
        const registry::Component& component = registry.channels[use.index];
        // Built-in channels reach the state through the noise strengths, so keeping them here
        // would apply them twice. If nothing passes this filter, run_density_matrix takes its
        // shorter path.
        if (component.origin == registry::ComponentOrigin::BuiltIn || component.channel == nullptr) continue;
        out.push_back({component.channel, use.values});
    }
    return out;
}

// The registered channel's operators as one channel on `qubits`, each term of weight 1.
std::vector<noisy::KrausTerm> registered_channel(const RegisteredUse& use, const std::vector<std::uint32_t>& qubits) {
    std::vector<noisy::KrausTerm> terms;
    for (const noise::KrausOperator& k : use.channel->kraus(use.values)) {
        SvOp op;
        op.qubits = qubits;
        // Entries keep the order in which the channel lists them, so each operator must already
        // have the matrix layout that SvOp expects for `qubits`.
        for (const std::complex<double>& c : k) op.matrix.push_back({c.real(), c.imag()});
        terms.push_back({1.0, std::move(op)});
    }
    return terms;
}

}  // namespace

// Writes to `result` only once the density matrix exists, so a failure leaves it as it was.
Status run_density_matrix(const RunInput& input, const CircuitJob& job, const Plan&, Json& result) {
    if (!job.noise) return fail("no noise model");
    const noise::NoiseModel& model = *job.noise;
    const noisy::NoiseStrengths strengths{model.depolarizing_1q, model.depolarizing_2q, model.amplitude_damping,
                                          model.dephasing, model.readout};
    const std::uint32_t n = job.program.num_qubits;
    auto ops = job.program.sv_ops();
    if (!ops) return std::move(ops).take_error();

    const std::vector<RegisteredUse> registered = registered_uses(input, job);
    // The error only gives the variable a starting value; both branches below overwrite it before
    // it is read.
    noisy::DensityResult density = noisy::DensityError{};
    if (registered.empty()) {
        density = noisy::density_under_noise(*ops, n, strengths);
    } else {
        std::vector<noisy::NoisyStep> steps;
        // Order matters, since channels need not commute with gates: each gate comes first, then
        // its built-in channels, then the registered ones in list order.
        for (const SvOp& gate : *ops) {
            steps.emplace_back(gate);
            for (auto& channel : noisy::builtin_channels_after(gate, strengths)) steps.emplace_back(std::move(channel));
            for (const RegisteredUse& use : registered) {
                // After a two-qubit gate on 0 and 1, a channel of arity 1 adds two steps, on {0}
                // and on {1}, while one of arity 2 adds a single step on {0, 1}. After a one-qubit
                // gate the arity 2 channel adds nothing.
                if (use.channel->arity() == 1) {
                    for (std::uint32_t q : gate.qubits) steps.emplace_back(registered_channel(use, {q}));
                } else if (gate.qubits.size() == 2) {
                    steps.emplace_back(registered_channel(use, gate.qubits));
                }
            }
        }
        density = noisy::density_from_noisy_ops(n, steps);
    }
    if (!density) return fail(density.error().text());
    const DensityMatrix& rho = *density;

    Json accuracy = Json::object();
    accuracy["class"] = "exact";
    accuracy["note"] = "the noisy state itself, under the model; counts are seeded samples of its distribution";
    set_member(result, "accuracy", std::move(accuracy));
    if (job.shots > 0) {
        // Readout flips enter here alone; the expectation values below are taken from `rho`
        // without them.
        const std::vector<double> probabilities = dm_readout_probabilities(rho, model.readout);
        CountsMap counts;
        for (const std::uint64_t index : sample_counts(probabilities, job.shots, job.seed)) {
            ++counts[qasm::outcome_text_big_endian(job.program, index, n)];
        }
        write_counts(result, counts_json(std::move(counts)));
    }
    if (!job.observables.empty()) {
        Json entries = Json::array();
        for (const Observable& observable : job.observables) {
            vop::Observable weighted;
            // The unit weight keeps the coefficient out of the expectation, because it is
            // multiplied in once below: coefficient 0.5 and expectation 0.8 give 0.4.
            weighted.coeff = 1.0;
            for (const PauliFactor& f : observable.factors) weighted.pauli.push_back({f.qubit, static_cast<char32_t>(f.letter)});
            Json entry = Json::object();
            entry["observable"] = observable.text;
            entry["coeff"] = json_number(observable.coefficient);
            entry["value"] = json_number(observable.coefficient * dm_pauli_expectation(rho, weighted));
            entries.push_back(std::move(entry));
        }
        set_member(result, "expectations", std::move(entries));
    }
    return {};
}

}  // namespace vop::run
