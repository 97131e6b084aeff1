// Probabilistic error cancellation: each gate's learned channel inverted as quasi-probabilities
// and sampled, every sampled circuit run exactly under the twirled noise with shot noise, its
// value signed and scaled by γ; "converges_to" is the limit with the whole inverse in place.
#include <algorithm>
#include <cmath>
#include <limits>

#include "mitigate/arms.hpp"
#include "mitigate/learning_text.hpp"
#include "mitigate/shots.hpp"
#include "mitigate/tables.hpp"

namespace vop::mitigate {

namespace {

// This is the sampling cost γ of a quasi-probability list: 1.02, -0.01, -0.01, 0 gives 1.04, and a
// list without negative entries that sums to 1 gives 1.
double one_norm(const std::vector<double>& q) {
    double sum = -0.0;
    for (const double v : q) sum = sum + std::fabs(v);
    return sum;
}

// The first index whose running sum of |q| exceeds u·γ (the last when none does), and its sign.
std::pair<unsigned, double> sampled_pauli(const std::vector<double>& q, double gamma, double u) {
    // With the list 1.02, -0.01, -0.01, 0 and u = 0.99, r is 1.0296; the running sum passes it at
    // 1.03, so index 1 is chosen with sign -1.
    const double r = u * gamma;
    double running = -0.0;
    unsigned chosen = static_cast<unsigned>(q.size() - 1);
    for (unsigned i = 0; i < q.size(); ++i) {
        running = running + std::fabs(q[i]);
        if (running > r) {
            chosen = i;
            break;
        }
    }
    const double v = q[chosen];
    // A NaN entry gives a NaN sign, which then shows in the result and is not mistaken for a plain
    // plus or minus.
    const double sign = std::isnan(v) ? std::numeric_limits<double>::quiet_NaN() : std::signbit(v) ? -1.0 : 1.0;
    return {chosen, sign};
}

}  // namespace

// Learns both models, inverts them, and averages signed samples of the inverse. Two circuits are
// run besides the samples, the converging one and the raw one, so 200 samples return a count of
// 202.
Result<std::uint64_t> run_pec(const ArmInput& in, Json& mitigation) {
    const MitigateOptions& options = *in.options;
    // Both sizes are learned whatever the program holds, since both are reported in the details.
    // The loop below refuses an unseen model only when some gate uses it.
    const LearnedNoiseModel one =
        learn_noise_model(twirled_fidelities(in.noise, 1).values, 1, options.learn_shots, options.seed ^ 1);
    const LearnedNoiseModel two =
        learn_noise_model(twirled_fidelities(in.noise, 2).values, 2, options.learn_shots, options.seed ^ 2);
    for (const SvOp& op : in.ops) {
        const LearnedNoiseModel& model = op.qubits.size() == 2 ? two : one;
        if (model.unseen) return fail(unseen_noise_message(model, options.learn_shots));
    }
    const std::vector<double> q1 = inverse_quasi_probabilities(one);
    const std::vector<double> q2 = inverse_quasi_probabilities(two);
    const double gamma1 = one_norm(q1);
    const double gamma2 = one_norm(q2);

    // The converging circuit: the whole inverse after every gate's noise.
    std::vector<noisy::NoisyStep> converging;
    // The factors multiply over the whole program, once per pair gate and once per qubit of the
    // others. Ten one-qubit gates at 1.02 and two pairs at 1.1 make about 1.47, and the spread of
    // the samples grows with it.
    double gamma = 1.0;
    for (const SvOp& op : in.ops) {
        converging.emplace_back(op);
        push_pauli_channels(twirled_fidelities(in.noise, op.qubits.size()), op.qubits, converging);
        if (op.qubits.size() == 2) {
            std::vector<noisy::KrausTerm> terms;
            // The weights may be negative, so this step is the mathematical inverse and not a
            // channel a device could apply. The exact simulation can still take it whole, without
            // sampling.
            for (unsigned i = 0; i < 16; ++i) terms.push_back({q2[i], two_qubit_pauli_op(op.qubits[0], op.qubits[1], i)});
            converging.emplace_back(std::move(terms));
            gamma = gamma * gamma2;
        } else {
            for (const std::uint32_t q : op.qubits) {
                std::vector<noisy::KrausTerm> terms;
                for (unsigned i = 0; i < 4; ++i) terms.push_back({q1[i], pauli_op(q, static_cast<std::uint8_t>(i))});
                converging.emplace_back(std::move(terms));
                gamma = gamma * gamma1;
            }
        }
    }
    auto limit = noisy_expectations(in.n, converging, in.observables);
    if (!limit) return std::move(limit).take_error();

    const std::uint64_t mixed = mixed_seed(options.seed);
    const std::size_t count = in.observables.size();
    std::vector<double> sum(count, 0.0), squares(count, 0.0);
    std::uint64_t circuits = 1;
    for (std::uint64_t s = 0; s < options.samples; ++s) {
        // Samples take streams 1 up to the number of samples, and the raw estimates take the
        // streams after those, so none is shared.
        ShotStream stream(mixed, s + 1);
        double sign = 1.0;
        std::vector<noisy::NoisyStep> steps;
        steps.reserve(4 * in.ops.size());
        for (const SvOp& op : in.ops) {
            steps.emplace_back(op);
            push_pauli_channels(twirled_fidelities(in.noise, op.qubits.size()), op.qubits, steps);
            if (op.qubits.size() == 2) {
                // One draw is spent per pair here, or per qubit below, before the shot draws come
                // from the same stream. Changing this order changes the results for a given seed.
                const auto [i, s_i] = sampled_pauli(q2, gamma2, stream.uniform());
                sign = sign * s_i;
                // Index 0 is the identity: its sign counts but no operation is needed.
                if (i != 0) steps.emplace_back(two_qubit_pauli_op(op.qubits[0], op.qubits[1], i));
            } else {
                for (const std::uint32_t q : op.qubits) {
                    const auto [i, s_i] = sampled_pauli(q1, gamma1, stream.uniform());
                    sign = sign * s_i;
                    if (i != 0) steps.emplace_back(pauli_op(q, static_cast<std::uint8_t>(i)));
                }
            }
        }
        auto values = noisy_expectations(in.n, steps, in.observables);
        if (!values) return std::move(values).take_error();
        // Scaling by γ makes up for drawing from |q|/γ in place of q. With γ = 1.5 and sign -1, an
        // estimate of 0.4 counts as -0.6.
        const double w = sign * gamma;
        for (std::size_t k = 0; k < count; ++k) {
            const double v = stream.estimate((*values)[k], options.shots) * w;
            sum[k] = sum[k] + v;
            squares[k] = squares[k] + v * v;
        }
        ++circuits;
    }
    // The unmitigated value comes from the plain noisy circuit and gets as many shots as all the
    // samples together, so its error bar compares at equal cost.
    auto raw = noisy_expectations(in.n, noisy_steps(in.ops, in.noise), in.observables);
    if (!raw) return std::move(raw).take_error();
    ++circuits;

    const double samples = static_cast<double>(options.samples);
    const std::uint64_t raw_shots = options.shots * options.samples;
    Json records = Json::array();
    Json converges = Json::array();
    for (std::size_t k = 0; k < count; ++k) {
        ShotStream raw_stream(mixed, options.samples + 1 + k);
        const double raw_value = raw_stream.estimate((*raw)[k], raw_shots);
        const double mean = sum[k] / samples;
        // The mean square less the squared mean, corrected by n / (n - 1). Two samples 1 and 3
        // have mean 2 and give (5 - 4) · 2 / 1 = 2, so the standard error is 1.
        const double variance = (squares[k] / samples - mean * mean) * samples / (samples - 1.0);
        // Rounding can leave a variance slightly below zero when the samples nearly agree; the
        // clamp keeps the root real.
        const double stderr_ = std::sqrt(std::max(variance, 0.0) / samples);
        records.push_back(observable_record(in.observables[k], raw_value, shot_stderr(raw_value, raw_shots), mean, stderr_,
                                            in.ideal[k]));
        converges.push_back(Json{{"observable", in.observables[k].text},
                                 {"converges_to", number_or_null(in.observables[k].coefficient * (*limit)[k])}});
    }
    mitigation["observables"] = std::move(records);
    Json details = Json::object();
    details["gamma"] = number_or_null(gamma);
    details["gamma_per_gate"] = Json{{"one_qubit", number_or_null(gamma1)}, {"two_qubit", number_or_null(gamma2)}};
    details["samples"] = options.samples;
    details["converges_to"] = std::move(converges);
    details["learned"] = Json::array({model_json(one), model_json(two)});
    details["learning"] = learning_text;
    mitigation["details"] = std::move(details);
    return circuits;
}

}  // namespace vop::mitigate
