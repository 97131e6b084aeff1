// The detector error model of a circuit: every independent way one noise event (a Pauli outcome
// of a channel, a flipped measurement result) changes the detectors and observables, with its
// probability, merged and sorted for the decoders. Derived by one walk from the last op to the
// first, keeping per qubit the effects an X and a Z error at that point would have.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/detector/circuit.hpp"

namespace vop::detector {

struct MechanismPart {
    std::vector<std::uint32_t> detectors;
    std::uint64_t observables = 0;

    friend bool operator==(const MechanismPart&, const MechanismPart&) = default;
};

struct ErrorMechanism {
    std::vector<std::uint32_t> detectors;
    std::vector<MechanismPart> parts;
    std::optional<std::string> tag;
    double probability = 0.0;
    std::uint64_t observables = 0;
};

struct DetectorErrorModel {
    std::vector<ErrorMechanism> mechanisms;
    std::vector<std::vector<double>> detector_coords;
    std::uint32_t detectors = 0;
    std::uint32_t observables = 0;
};

// The symmetric difference of two ascending id lists, ascending.
std::vector<std::uint32_t> xor_sorted(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b);

// The model, or the error of a detector or observable that is not deterministic: at an op that
// measures or resets (NotDeterministic), or at the circuit's start, where every qubit is 0
// (NotDeterministicAtStart).
CircuitResult<DetectorErrorModel> detector_error_model(const DetectorCircuit& circuit);

}  // namespace vop::detector
