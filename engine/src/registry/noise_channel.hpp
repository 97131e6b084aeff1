// The noise-channel plug-in interface: what a channel declares (name, parameters, the qubits it
// acts on), its Kraus operators and Pauli form for given parameter values, and how a run method
// models it. Channel objects are stateless, so one object serves any number of threads.
#pragma once

#include <complex>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vop::noise {

using Json = nlohmann::ordered_json;

struct ChannelParameter {
    std::string name;
    std::string description;
    double least = 0.0;
    double greatest = 0.0;
};

// One term of a Pauli form: a probability and one letter (I, X, Y, Z) per qubit, the first
// letter for the first qubit.
struct PauliTerm {
    double probability = 0.0;
    std::string label;
};

// A 2^arity x 2^arity complex matrix, row-major.
using KrausOperator = std::vector<std::complex<double>>;

// How a method models a channel: a description, or the refusal saying why it cannot.
struct ChannelModel {
    bool modelled = false;
    std::string sentence;
};

class NoiseChannel {
public:
    virtual ~NoiseChannel() = default;
    virtual std::string name() const = 0;
    virtual std::string version() const = 0;
    virtual std::string title() const = 0;
    virtual Json descriptor() const = 0;
    virtual std::vector<ChannelParameter> parameters() const = 0;
    virtual std::uint32_t arity() const = 0;
    virtual bool on_readout() const = 0;
    virtual std::vector<KrausOperator> kraus(const std::vector<double>& values) const = 0;
    virtual std::optional<std::vector<PauliTerm>> pauli_form(const std::vector<double>& values) const = 0;
    virtual ChannelModel modelled_by(std::string_view method) const = 0;
};

// The Kraus operators of a Pauli form: one per term of positive probability, in order.
std::vector<KrausOperator> pauli_term_matrix(const std::vector<PauliTerm>& terms);

// The Pauli form of a built-in channel at p; none for amplitude_damping or another name.
std::optional<std::vector<PauliTerm>> builtin_pauli_form(std::string_view channel, double p);

// The five built-in channels in registration order, created once.
const std::vector<const NoiseChannel*>& builtin_channels();

}  // namespace vop::noise
