// The detector error model of a circuit: every independent way one noise event (a Pauli outcome
// of a channel, a flipped measurement result) changes the detectors and observables, with its
// probability, merged and sorted for the decoders. Derived by one walk from the last op to the
// first, keeping per qubit the effects an X and a Z error at that point would have.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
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

// The same model held flat: every mechanism's detectors and parts are ranges of two shared
// arrays, so that a model of a hundred thousand mechanisms is a handful of allocations. The
// mechanisms, their order and their probabilities are those of DetectorErrorModel, bit for bit.
struct FlatErrorModel {
    struct Part {
        std::size_t first = 0;  // detectors: ids[first .. first + count)
        std::size_t count = 0;
        std::uint64_t observables = 0;
    };
    struct Mechanism {
        std::size_t first = 0;  // detectors: ids[first .. first + count)
        std::size_t count = 0;
        std::size_t first_part = 0;  // parts[first_part .. first_part + part_count)
        std::size_t part_count = 0;
        std::uint32_t tag = 0;  // tags[tag - 1], none when 0
        double probability = 0.0;
        std::uint64_t observables = 0;
    };
    std::vector<Mechanism> mechanisms;
    std::vector<Part> parts;
    std::vector<std::uint32_t> ids;
    std::vector<std::string> tags;
    std::vector<std::vector<double>> detector_coords;
    std::uint32_t detectors = 0;
    std::uint32_t observables = 0;

    std::span<const std::uint32_t> detectors_of(const Mechanism& m) const { return {ids.data() + m.first, m.count}; }
    std::span<const std::uint32_t> detectors_of(const Part& p) const { return {ids.data() + p.first, p.count}; }
    std::span<const Part> parts_of(const Mechanism& m) const { return {parts.data() + m.first_part, m.part_count}; }
    const std::string* tag_of(const Mechanism& m) const { return m.tag == 0 ? nullptr : &tags[m.tag - 1]; }
};

// The symmetric difference of two ascending id lists, ascending.
std::vector<std::uint32_t> xor_sorted(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b);

// The model, or the error of a detector or observable that is not deterministic: at an op that
// measures or resets (NotDeterministic), or at the circuit's start, where every qubit is 0
// (NotDeterministicAtStart).
CircuitResult<DetectorErrorModel> detector_error_model(const DetectorCircuit& circuit);

// The same model, flat, with the same errors.
CircuitResult<FlatErrorModel> flat_detector_error_model(const DetectorCircuit& circuit);

// The flat model in the nested form.
DetectorErrorModel expand_error_model(const FlatErrorModel& flat);

}  // namespace vop::detector
