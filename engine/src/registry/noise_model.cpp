/*
 * Turns the "noise" member of a job request into a NoiseModel, stopping at the first refusal.
 * read_model rejects unknown channel names, then goes through the channel list in order:
 * parameter_values turns the JSON into numbers, channels whose values are all zero are skipped,
 * and check_operators tests the rest numerically. Messages about operators arrive with their code
 * already attached, so a flag passed by reference tells read_noise_model whether it still has to
 * add one.
 */
#include "registry/noise_model.hpp"

#include <cmath>

#include "core/double_text.hpp"
#include "qasm/unroll/coded_message.hpp"

namespace vop::noise {

namespace {

using registry::Complex;

std::string range_text(const ChannelParameter& p) {
    return p.description + ", " + double_plain_text(p.least) + " to " + double_plain_text(p.greatest);
}

std::string names_of(const std::vector<ChannelParameter>& params) {
    std::string out;
    for (std::size_t i = 0; i < params.size(); ++i) out += (i ? ", " : "") + params[i].name;
    return out;
}

// A NaN fails both comparisons and so counts as out of range.
bool in_range(double x, const ChannelParameter& p) { return p.least <= x && x <= p.greatest; }

// On success there is one value per declared parameter, in declared order whatever the order in
// the JSON. A bare number is accepted only for a channel with a single parameter.
Result<std::vector<double>> parameter_values(const std::string& channel, const std::vector<ChannelParameter>& params,
                                             const Json& v) {
    const std::size_t n = params.size();
    // These zeros skip the range check, so leaving a channel out is accepted even where its range
    // excludes zero.
    if (v.is_null()) return std::vector<double>(n, 0.0);
    if (v.is_object()) {
        // Unknown members are looked for first, so a misspelled parameter is named as such and not
        // reported as a missing one.
        for (const auto& [member, _] : v.items()) {
            bool declared = false;
            for (const ChannelParameter& p : params) declared = declared || p.name == member;
            if (!declared) {
                return fail("noise " + channel + ": no parameter " + member + "; its parameters are " +
                            names_of(params));
            }
        }
        std::vector<double> values;
        for (const ChannelParameter& p : params) {
            auto it = v.find(p.name);
            // There are no defaults inside an object: leaving out one declared parameter refuses
            // the whole channel.
            if (it == v.end() || !it->is_number()) {
                return fail("noise " + channel + ": give " + p.name + " (" + range_text(p) + ")");
            }
            const double x = it->get<double>();
            if (!in_range(x, p)) return fail("noise " + channel + "." + p.name + " is " + range_text(p));
            values.push_back(x);
        }
        return values;
    }
    if (n == 1) {
        if (!v.is_number()) return fail("noise " + channel + " is a number: " + range_text(params[0]));
        const double x = v.get<double>();
        if (!in_range(x, params[0])) return fail("noise " + channel + " is " + range_text(params[0]));
        return std::vector<double>{x};
    }
    return fail("noise " + channel + " is an object of its parameters: " + names_of(params));
}

// The checks of a channel's own operators; the message is the part after "noise {channel}: ".
Status check_operators(const NoiseChannel& channel, const std::vector<double>& values, const std::string& name) {
    const std::uint32_t arity = channel.arity();
    // The cap keeps the shift defined for any arity a channel reports; one qubit gives 2, two give
    // 4.
    const std::uint32_t d = 1u << std::min<std::uint32_t>(arity, 16);
    const auto ops = channel.kraus(values);
    bool shaped = !ops.empty();
    for (const KrausOperator& k : ops) {
        if (k.size() != static_cast<std::size_t>(d) * d) shaped = false;
        for (const Complex& z : k) shaped = shaped && std::isfinite(z.real()) && std::isfinite(z.imag());
    }
    // Has to return before the sums below, which index d * d entries of each operator without
    // looking at its size.
    if (!shaped) {
        const std::string dim = std::to_string(d);
        return fail(registry::channel_operator_error(
            name, "its Kraus operators are one or more " + dim + "\u00d7" + dim + " matrices of finite entries"));
    }
    // Largest distance of any entry of the summed K†K from the identity. Entry (i, j) multiplies
    // the conjugate of column i by column j, over all rows and operators.
    double deviation = 0.0;
    for (std::uint32_t i = 0; i < d; ++i) {
        for (std::uint32_t j = 0; j < d; ++j) {
            Complex s(0.0, 0.0);
            for (const KrausOperator& k : ops) {
                for (std::uint32_t r = 0; r < d; ++r) s += std::conj(k[r * d + i]) * k[r * d + j];
            }
            deviation = std::max(deviation, std::abs(s - Complex(i == j ? 1.0 : 0.0, 0.0)));
        }
    }
    if (deviation > 1e-9) {
        return fail(registry::channel_operator_error(
            name, "its Kraus operators are not trace preserving: their sum of K\u2020K is " + exponent_text3(deviation) +
                      " from the identity (at most 1e-9)"));
    }
    const auto form = channel.pauli_form(values);
    // A channel without a Pauli form has nothing more to compare; its Kraus operators stand alone.
    if (!form) return {};
    double sum = 0.0;
    for (const PauliTerm& term : *form) {
        // Values down to -1e-9 pass as rounding, the same tolerance as for the sum below.
        if (!std::isfinite(term.probability) || term.probability < -1e-9) {
            return fail(registry::channel_operator_error(name, "its Pauli form gives " + term.label +
                                                                   " the probability " +
                                                                   double_plain_text(term.probability) +
                                                                   ", below zero"));
        }
        // Length and letters must both be checked before the matrices are built: pauli_term_matrix
        // silently drops lengths it does not know, and pauli_matrix reads a strange letter as the
        // identity.
        if (term.label.size() != arity) {
            return fail(registry::channel_operator_error(
                name, "its Pauli form names " + registry::quoted(term.label) + ", not a Pauli string on its " +
                          std::to_string(arity) + " qubits"));
        }
        for (char c : term.label) {
            if (c != 'I' && c != 'X' && c != 'Y' && c != 'Z') return fail(registry::pauli_letters_error(name, term.label));
        }
        sum += term.probability;
    }
    if (std::fabs(sum - 1.0) > 1e-9) {
        return fail(registry::channel_operator_error(
            name, "its Pauli form's probabilities sum to " + double_plain_text(sum) + ", not 1"));
    }
    std::vector<registry::WeightedOperator> pauli_terms;
    for (const PauliTerm& term : *form) {
        // The term's matrix at weight 1, weighed by its probability.
        auto unit = pauli_term_matrix({PauliTerm{1.0, term.label}});
        pauli_terms.push_back({term.probability, unit.empty() ? KrausOperator{} : unit.front()});
    }
    // Different sets of Kraus operators can describe the same channel, so the two sides are
    // compared as superoperators and not operator by operator.
    const auto kraus_side = registry::superoperator_of_terms(d, registry::kraus_terms_of_matrices(ops));
    const auto pauli_side = registry::superoperator_of_terms(d, pauli_terms);
    const double difference = registry::superoperator_distance(kraus_side, pauli_side);
    if (difference > 1e-9) {
        return fail(registry::channel_operator_error(
            name, "its Pauli form is not the channel its Kraus operators make: their superoperators differ by " +
                      exponent_text3(difference)));
    }
    return {};
}

Result<NoiseModel> read_model(const std::vector<registry::Component>& channels, const Json& request, bool& coded) {
    NoiseModel model;
    // With no object, no member or a null, the model goes back with given still false.
    if (!request.is_object()) return model;
    auto it = request.find("noise");
    if (it == request.end() || it->is_null()) return model;
    const Json& noise = *it;
    if (!noise.is_object()) return fail("\"noise\" is an object");
    // Runs over the request, not the channel list; the loop below looks up only known names and
    // would pass over a misspelled one without a word.
    for (const auto& [member, _] : noise.items()) {
        bool known = false;
        for (const registry::Component& c : channels) known = known || c.name == member;
        if (!known) {
            std::string names;
            for (std::size_t i = 0; i < channels.size(); ++i) names += (i ? ", " : "") + channels[i].name;
            return fail("noise " + member + ": no such channel; the channels are " + names);
        }
    }
    for (std::size_t index = 0; index < channels.size(); ++index) {
        const registry::Component& entry = channels[index];
        const NoiseChannel& channel = *entry.channel;
        auto member = noise.find(entry.name);
        const Json v = member == noise.end() ? Json(nullptr) : *member;
        auto values = parameter_values(entry.name, channel.parameters(), v);
        if (!values) return std::move(values).take_error();
        // All zeros means inactive: the channel's operators are not checked and it is not listed.
        // A single nonzero value among several is enough to keep it.
        bool active = false;
        for (double x : *values) active = active || x != 0.0;
        if (!active) continue;
        if (auto checked = check_operators(channel, *values, entry.name); !checked) {
            // These messages already end in their own code, and read_noise_model must not add a
            // second.
            coded = true;
            return std::move(checked).take_error();
        }
        // Channels of other origin are found only in model.channels. An active channel has at
        // least one value, so front() has something to read, and it is read before the values are
        // moved away below.
        if (entry.origin == registry::ComponentOrigin::BuiltIn) {
            const double first = values->front();
            if (entry.name == "readout") model.readout = first;
            if (entry.name == "depolarizing_1q") model.depolarizing_1q = first;
            if (entry.name == "depolarizing_2q") model.depolarizing_2q = first;
            if (entry.name == "dephasing") model.dephasing = first;
            if (entry.name == "amplitude_damping") model.amplitude_damping = first;
        }
        model.channels.push_back({index, std::move(*values)});
    }
    // Set even when no channel turned out active: {"dephasing": 0} gives a model that is given but
    // has an empty channel list.
    model.given = true;
    return model;
}

}  // namespace

std::string exponent_text3(double value) { return double_exponent_text(value, 3); }

Result<NoiseModel> read_noise_model(const std::vector<registry::Component>& channels, const Json& request) {
    bool coded = false;
    auto model = read_model(channels, request, coded);
    if (!model && !coded) return fail(qasm::with_code("J003", model.error()));
    return model;
}

}  // namespace vop::noise
