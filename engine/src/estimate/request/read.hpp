// The estimate request: the program (OpenQASM text, a logical-counts document or a routine
// document) and the machine (the physical qubit, the failure budget, the code calibration, the
// largest slowdown, the clock), read in a fixed order into the settings of one estimate and the
// program's counts; every refusal is one coded message. The logical-counts document is read
// here too.
#pragma once

#include <cstdint>
#include <string>

#include "estimate/count/outcome.hpp"
#include "estimate/declared.hpp"
#include "estimate/request/clock.hpp"

namespace vop::estimate {

enum class InstructionSet : std::uint8_t { gate = 0, measurement = 1 };
enum class Calibration : std::uint8_t { exact_matching = 0, union_find = 1, assumed = 2 };
enum class ExportKind : std::uint8_t { counts = 0, routine = 1, none = 2 };

struct QubitModel {
    std::string name;
    std::string label;  // how each estimate names the qubit
    double gate_ns = 0;
    double meas_ns = 0;
    double clifford_error = 0;  // the physical error rate p of the code models
    double t_error = 0;
    InstructionSet instruction_set = InstructionSet::gate;
};

struct EstimateOptions {
    QubitModel qubit;
    double budget = 0.001;
    std::uint64_t max_slowdown = 256;
    Calibration calibration = Calibration::exact_matching;
    ExportKind export_kind = ExportKind::none;
    std::string name = "program";  // the exported routine's name
    EstimateClock clock;
};

struct EstimateRequest {
    EstimateOptions options;
    CountOutcome counts;
};

const char* instruction_set_name(InstructionSet set);
const char* calibration_name(Calibration calibration);

// The reference qubit "ns-e4", or a named one.
QubitModel reference_qubit(std::string_view name);

// The settings, then the program; the first refusal ends the reading.
Result<EstimateRequest> read_estimate_request(const Json& request);
// An absent member (null pointer) gives "ns-e4".
Result<QubitModel> read_qubit(const Json* qubit);
Result<DeclaredCounts> read_logical_counts(const Json& counts);

}  // namespace vop::estimate
