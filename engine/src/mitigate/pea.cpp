// Probabilistic error amplification: the learned model's rates scaled by each factor after
// every gate, each scale run exactly with shot noise, the values taken back to noise zero.
#include <optional>

#include "mitigate/arms.hpp"
#include "mitigate/learning_text.hpp"
#include "mitigate/shots.hpp"
#include "mitigate/tables.hpp"

namespace vop::mitigate {

namespace {

std::vector<double> scaled_rates(const LearnedNoiseModel& model, double factor) {
    std::vector<double> r = model.learned_rates;
    for (double& rate : r) rate = rate * (factor - 1.0);
    return r;
}

}  // namespace

Result<std::uint64_t> run_pea(const ArmInput& in, Json& mitigation) {
    const MitigateOptions& options = *in.options;
    bool has_one = false;
    bool has_two = false;
    for (const SvOp& op : in.ops) (op.qubits.size() == 2 ? has_two : has_one) = true;
    std::optional<LearnedNoiseModel> one, two;
    if (has_one) {
        one = learn_noise_model(twirled_fidelities(in.noise, 1).values, 1, options.learn_shots, options.seed ^ 1);
    }
    if (has_two) {
        two = learn_noise_model(twirled_fidelities(in.noise, 2).values, 2, options.learn_shots, options.seed ^ 2);
    }

    for (const std::optional<LearnedNoiseModel>* model : {&one, &two}) {
        if (*model && (*model)->unseen) return fail(unseen_noise_message(**model, options.learn_shots));
    }

    const std::uint64_t mixed = mixed_seed(options.seed);
    std::uint64_t circuits = 0;
    std::uint64_t j = 0;
    std::vector<std::vector<ScalePoint>> points(in.observables.size());
    Json scales = Json::array();
    for (const double factor : options.factors) {
        const FidelityTable extra_one{false, one ? spl_fidelities(1, scaled_rates(*one, factor)) : std::vector<double>{}};
        const FidelityTable extra_two{true, two ? spl_fidelities(2, scaled_rates(*two, factor)) : std::vector<double>{}};
        std::vector<noisy::NoisyStep> steps;
        steps.reserve(3 * in.ops.size());
        for (const SvOp& op : in.ops) {
            steps.emplace_back(op);
            const FidelityTable table = twirled_fidelities(in.noise, op.qubits.size());
            if (table.two_qubit ? !two : !one) return fail(table.two_qubit ? "a pair's model" : "a qubit's model");
            auto amplified = multiply_tables(table, table.two_qubit ? extra_two : extra_one);
            if (!amplified) return std::move(amplified).take_error();
            push_pauli_channels(*amplified, op.qubits, steps);
        }
        auto values = noisy_expectations(in.n, steps, in.observables);
        if (!values) return std::move(values).take_error();
        ++circuits;
        Json scale_values = Json::array();
        for (std::size_t k = 0; k < in.observables.size(); ++k) {
            const auto [v, stderr_] = shot_estimate((*values)[k], options.shots, mixed, ++j);
            points[k].push_back({factor, v, stderr_});
            scale_values.push_back(Json{{"value", number_or_null(v)}, {"stderr", number_or_null(stderr_)}});
        }
        scales.push_back(Json{{"factor", number_or_null(factor)}, {"values", std::move(scale_values)}});
    }

    auto records = extrapolated_records(in, points);
    if (!records) return std::move(records).take_error();
    mitigation["observables"] = std::move(*records);
    Json learned = Json::array();
    if (one) learned.push_back(model_json(*one));
    if (two) learned.push_back(model_json(*two));
    Json details = Json::object();
    details["scales"] = std::move(scales);
    details["learned"] = std::move(learned);
    details["learning"] = learning_text;
    mitigation["details"] = std::move(details);
    return circuits;
}

}  // namespace vop::mitigate
