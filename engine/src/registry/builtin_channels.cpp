// The five built-in noise channels: static records of name, title and description; everything
// else is decided by the name.
#include <cmath>

#include "registry/noise_channel.hpp"

namespace vop::noise {

namespace {

using C = std::complex<double>;

// Row-major: the entry at row r, column c is m[r * 2 + c].
struct Pauli2 {
    C m[4];
};

// Any letter other than X, Y or Z gives the identity, so labels have to be checked beforehand, as
// check_operators does.
Pauli2 pauli_matrix(char letter) {
    switch (letter) {
        case 'X': return {{C(0, 0), C(1, 0), C(1, 0), C(0, 0)}};
        case 'Y': return {{C(0, 0), C(0, -1), C(0, 1), C(0, 0)}};
        case 'Z': return {{C(1, 0), C(0, 0), C(0, 0), C(-1, 0)}};
        default: return {{C(1, 0), C(0, 0), C(0, 0), C(1, 0)}};
    }
}

struct Record {
    std::string_view name;
    std::string_view title;
    std::string_view description;
};

// The names are compared as text in BuiltinChannel, builtin_pauli_form and read_model, so renaming
// one here means changing it there too. The order is the order builtin_channels returns.
constexpr Record records[] = {
    {"depolarizing_1q", "one-qubit depolarizing noise",
     "X, Y and Z each with probability p/3 after each gate on other than two qubits, on each qubit it touched"},
    {"depolarizing_2q", "two-qubit depolarizing noise",
     "each of the 15 non-identity two-qubit Paulis with probability p/15 after each two-qubit gate"},
    {"amplitude_damping", "amplitude damping", "amplitude damping of strength p after each gate, on each qubit it touched"},
    {"dephasing", "dephasing", "Z with probability p after each gate, on each qubit it touched"},
    {"readout", "readout error", "each measured bit read flipped with probability p"},
};

// No values reads as p = 0, which makes the channel do nothing.
double first_value(const std::vector<double>& values) { return values.empty() ? 0.0 : values.front(); }

// One class serves all the records: its methods branch on the record's name, and a name without a
// branch falls to the defaults of one qubit, placed after gates, with no Pauli form.
class BuiltinChannel final : public NoiseChannel {
public:
    explicit BuiltinChannel(const Record& record) : record_(record) {}

    std::string name() const override { return std::string(record_.name); }
    std::string version() const override { return "0.9.0"; }
    std::string title() const override { return std::string(record_.title); }
    Json descriptor() const override { return Json{{"does", std::string(record_.description)}}; }
    // The range matters to kraus, which takes square roots of p and 1 - p; parameter_values
    // refuses a number outside it.
    std::vector<ChannelParameter> parameters() const override { return {{"p", "a probability", 0.0, 1.0}}; }
    std::uint32_t arity() const override { return record_.name == "depolarizing_2q" ? 2 : 1; }
    bool on_readout() const override { return record_.name == "readout"; }

    std::vector<KrausOperator> kraus(const std::vector<double>& values) const override {
        const double p = first_value(values);
        if (record_.name == "amplitude_damping") {
            // At p = 0.36 the operators hold 1 and 0.8 on the diagonal of the first and 0.6 in the
            // corner of the second; the second column's squares add to 0.64 + 0.36 = 1, which
            // keeps the trace.
            return {{C(1, 0), C(0, 0), C(0, 0), C(std::sqrt(1.0 - p), 0)},
                    {C(0, 0), C(std::sqrt(p), 0), C(0, 0), C(0, 0)}};
        }
        // The other channels get their operators from their Pauli form, so the two descriptions
        // cannot drift apart. A name without a form gives an empty list, which check_operators
        // refuses.
        auto form = builtin_pauli_form(record_.name, p);
        return form ? pauli_term_matrix(*form) : std::vector<KrausOperator>{};
    }

    std::optional<std::vector<PauliTerm>> pauli_form(const std::vector<double>& values) const override {
        return builtin_pauli_form(record_.name, first_value(values));
    }

    ChannelModel modelled_by(std::string_view method) const override {
        const bool readout = record_.name == "readout";
        const bool damping = record_.name == "amplitude_damping";
        if (method == "density_matrix") {
            if (readout) return {true, "exactly: each measured bit's flip applied to the measured distribution"};
            return {true, "exactly: its Kraus sum applied to the density matrix as one superoperator with each gate"};
        }
        if (method == "trajectories") {
            if (readout) return {true, "each measured bit flipped in each trajectory's sample"};
            if (damping) return {true, "as a jump drawn with the state's own probability, the state renormalised"};
            return {true, "a Pauli drawn in each trajectory, shots that draw the same sharing a state"};
        }
        if (method == "stabilizer") {
            if (readout) return {true, "each measured bit flipped in the Pauli frames' samples"};
            if (damping) {
                // This refusal goes with pauli_form returning nothing for this channel: damping is
                // not a mixture of Paulis.
                return {false, "stabilizer models Pauli noise (depolarizing, dephasing, readout), not amplitude damping"};
            }
            return {true, "as Pauli frames against a noiseless stabilizer tableau, each frame drawing its Paulis"};
        }
        return {false, std::string(method) + " does not model noise"};
    }

private:
    Record record_;
};

}  // namespace

// A term of probability q becomes sqrt(q) times its unitary, so its K†K is q times the identity
// and the whole set preserves the trace when the probabilities add to 1. Labels that are not one
// or two letters long yield no operator.
std::vector<KrausOperator> pauli_term_matrix(const std::vector<PauliTerm>& terms) {
    std::vector<KrausOperator> out;
    for (const PauliTerm& term : terms) {
        // Written as a negation so that a NaN is dropped along with zero and negative values.
        if (!(term.probability > 0.0)) continue;
        const double a = std::sqrt(term.probability);
        if (term.label.size() == 1) {
            const Pauli2 p = pauli_matrix(term.label[0]);
            out.push_back({a * p.m[0], a * p.m[1], a * p.m[2], a * p.m[3]});
        } else if (term.label.size() == 2) {
            const Pauli2 A = pauli_matrix(term.label[0]);
            const Pauli2 B = pauli_matrix(term.label[1]);
            KrausOperator m(16);
            // Kronecker product with the first letter as the high bit of row and column. For XI, r
            // = 0, s = 0, c = 1, t = 0 puts the factor a at m[2].
            for (int r = 0; r < 2; ++r)
                for (int s = 0; s < 2; ++s)
                    for (int c = 0; c < 2; ++c)
                        for (int t = 0; t < 2; ++t) m[(2 * r + s) * 4 + (2 * c + t)] = a * A.m[r * 2 + c] * B.m[s * 2 + t];
            out.push_back(std::move(m));
        }
    }
    return out;
}

// Takes p as given, without a range check; the probabilities add to 1 by construction because the
// identity term takes what the others leave.
std::optional<std::vector<PauliTerm>> builtin_pauli_form(std::string_view channel, double p) {
    if (channel == "readout") return std::vector<PauliTerm>{{1.0 - p, "I"}, {p, "X"}};
    if (channel == "dephasing") return std::vector<PauliTerm>{{1.0 - p, "I"}, {p, "Z"}};
    if (channel == "depolarizing_1q") {
        const double third = p / 3.0;
        return std::vector<PauliTerm>{{1.0 - p, "I"}, {third, "X"}, {third, "Y"}, {third, "Z"}};
    }
    if (channel == "depolarizing_2q") {
        static constexpr char letters[] = {'I', 'X', 'Y', 'Z'};
        std::vector<PauliTerm> terms{{1.0 - p, "II"}};
        const double share = p / 15.0;
        // The base-4 digits of k pick the two letters: k = 7 gives 1 and 3, so XZ. k = 0 would be
        // II, which already leads the list with 1 - p.
        for (int k = 1; k < 16; ++k) terms.push_back({share, std::string{letters[k / 4], letters[k % 4]}});
        return terms;
    }
    return std::nullopt;
}

const std::vector<const NoiseChannel*>& builtin_channels() {
    static const std::vector<const NoiseChannel*> channels = [] {
        // Static as well, because the list holds pointers to these objects and is handed out by
        // reference for the rest of the program.
        static const BuiltinChannel objects[] = {BuiltinChannel(records[0]), BuiltinChannel(records[1]),
                                                 BuiltinChannel(records[2]), BuiltinChannel(records[3]),
                                                 BuiltinChannel(records[4])};
        std::vector<const NoiseChannel*> list;
        for (const BuiltinChannel& c : objects) list.push_back(&c);
        return list;
    }();
    return channels;
}

}  // namespace vop::noise
