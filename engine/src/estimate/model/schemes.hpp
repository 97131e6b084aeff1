// The codes of the physical model and where their constants come from: the assumed schemes of
// the planar model's source (a surface code for gate qubits; a surface and a Floquet code for
// measurement qubits), and the decoder calibration, twelve measured points of the rotated
// surface-code memory experiment per decoder fitted to the threshold law
// P(d) = a (p / p*)^((d + 1) / 2).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "estimate/request/read.hpp"

namespace vop::estimate {

struct CodeScheme {
    std::string name;
    double prefactor = 0;  // a
    double threshold = 0;  // p*
    // Physical qubits of a tile of distance d: quadratic d^2 + linear d + constant.
    std::int64_t quadratic = 0;
    std::int64_t linear = 0;
    std::int64_t constant = 0;
    // One logical step at distance d lasts d (gate_cycle gate_ns + meas_cycle meas_ns).
    double gate_cycle = 0;
    double meas_cycle = 0;
    InstructionSet instruction_set = InstructionSet::gate;
};

// Built fresh on each call: the gate list for every instruction set but measurement.
std::vector<CodeScheme> assumed_schemes(InstructionSet set);

struct CalibrationPoint {
    double p = 0;
    std::uint64_t shots = 0;
    std::uint64_t failures = 0;
    std::uint32_t distance = 0;
    std::uint32_t rounds = 0;
};

// The twelve points of a decoder in table order (none for "assumed").
std::vector<CalibrationPoint> calibration_points(Calibration calibration);

struct LawFit {
    double prefactor = 0;
    double threshold = 0;
};

// The threshold-law fit of the decoder's points, or none ("assumed", or no fit results).
std::optional<LawFit> decoder_calibration(Calibration calibration);

}  // namespace vop::estimate
