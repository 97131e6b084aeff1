// Probabilistic error amplification: the learned model's rates scaled by each factor after
// every gate, each scale run exactly with shot noise, the values taken back to noise zero.
#include <cmath>
#include <optional>
#include <string>

#include "core/double_text.hpp"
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

// Factors close together make the fit's weights huge: its value or error bar then leaves what a
// double holds (an exponential fit's value underflowing to 0 among them), and such a value is
// no answer. Refused with the factors named.
Status check_fits_usable(const ArmInput& in, std::span<const std::vector<ScalePoint>> points) {
    // points[k] holds the scales of observable k, so the two lists must have the same order and
    // length.
    const Extrapolation fit = in.options->extrapolation;
    for (std::size_t k = 0; k < in.observables.size(); ++k) {
        auto made = extrapolate_to_zero(fit, points[k]);
        // The fit's own refusal, such as values that change sign under an exponential, is passed
        // on unchanged.
        if (!made) return fail(made.error());
        const auto [value, bar] = *made;
        // An exponential fit refuses points that are zero, so a result of exactly 0 can only be an
        // underflow. For the other fits 0 is an ordinary answer.
        const bool underflow = fit == Extrapolation::exponential && value == 0.0;
        if (std::isfinite(value) && std::isfinite(bar) && !underflow) continue;
        std::string factors;
        for (const double f : in.options->factors) factors += (factors.empty() ? "" : ", ") + double_plain_text(f);
        return fail(run::mitigate_message(
            "the factors " + factors + " lie too close for the " + std::string(extrapolation_word(fit)) +
            " extrapolation of " + in.observables[k].text +
            " to noise zero: its weights carry the shot noise past what a double holds; give factors further "
            "apart, such as 1, 1.5, 2"));
    }
    return {};
}

}  // namespace

// Learns one noise model for each gate size in use, runs the circuit once per factor and fits each
// observable back to zero noise. Returns the number of circuits run, which is the number of
// factors. The mitigation object is written only after every check has passed, so a failure leaves
// it as it was.
Result<std::uint64_t> run_pea(const ArmInput& in, Json& mitigation) {
    const MitigateOptions& options = *in.options;
    bool has_one = false;
    bool has_two = false;
    // Any operation not on exactly two qubits counts as one-qubit; a size that does not occur is
    // not learned and is left out of the details.
    for (const SvOp& op : in.ops) (op.qubits.size() == 2 ? has_two : has_one) = true;
    std::optional<LearnedNoiseModel> one, two;
    if (has_one) {
        // The seed is changed by 1 here and by 2 for pairs so that the two learnings do not start
        // from the same seed. run_pec uses the same two values.
        one = learn_noise_model(twirled_fidelities(in.noise, 1).values, 1, options.learn_shots, options.seed ^ 1);
    }
    if (has_two) {
        two = learn_noise_model(twirled_fidelities(in.noise, 2).values, 2, options.learn_shots, options.seed ^ 2);
    }

    for (const std::optional<LearnedNoiseModel>* model : {&one, &two}) {
        // A model that missed noise would amplify the wrong channel, so the job stops before any
        // circuit runs.
        if (*model && (*model)->unseen) return fail(unseen_noise_message(**model, options.learn_shots));
    }

    const std::uint64_t mixed = mixed_seed(options.seed);
    std::uint64_t circuits = 0;
    // Numbers the shot streams across all factors and observables, so no two estimates share one:
    // with two observables the first factor uses streams 1 and 2, the second 3 and 4.
    std::uint64_t j = 0;
    std::vector<std::vector<ScalePoint>> points(in.observables.size());
    Json scales = Json::array();
    for (const double factor : options.factors) {
        // A size without a model gets an empty table, and the check inside the gate loop returns
        // before such a table could be used.
        const FidelityTable extra_one{false, one ? spl_fidelities(1, scaled_rates(*one, factor)) : std::vector<double>{}};
        const FidelityTable extra_two{true, two ? spl_fidelities(2, scaled_rates(*two, factor)) : std::vector<double>{}};
        std::vector<noisy::NoisyStep> steps;
        steps.reserve(3 * in.ops.size());
        for (const SvOp& op : in.ops) {
            steps.emplace_back(op);
            const FidelityTable table = twirled_fidelities(in.noise, op.qubits.size());
            if (table.two_qubit ? !two : !one) return fail(table.two_qubit ? "a pair's model" : "a qubit's model");
            // Pauli channels applied in turn multiply their fidelities, so one table carries both
            // the gate's own noise and the extra.
            auto amplified = multiply_tables(table, table.two_qubit ? extra_two : extra_one);
            if (!amplified) return std::move(amplified).take_error();
            push_pauli_channels(*amplified, op.qubits, steps);
        }
        auto values = noisy_expectations(in.n, steps, in.observables);
        if (!values) return std::move(values).take_error();
        ++circuits;
        Json scale_values = Json::array();
        for (std::size_t k = 0; k < in.observables.size(); ++k) {
            // The estimate carries shot noise, and the fit later weighs its standard error along
            // with it.
            const auto [v, stderr_] = shot_estimate((*values)[k], options.shots, mixed, ++j);
            points[k].push_back({factor, v, stderr_});
            scale_values.push_back(Json{{"value", number_or_null(v)}, {"stderr", number_or_null(stderr_)}});
        }
        scales.push_back(Json{{"factor", number_or_null(factor)}, {"values", std::move(scale_values)}});
    }

    // Judged after all scales have run, because the fit needs every factor's point.
    if (auto usable = check_fits_usable(in, points); !usable) return std::move(usable).take_error();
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
