// The method arms of the mitigation driver. Each takes what the driver made once (the program's
// operations, its ideal values) and appends "observables" and "details" to the open mitigation
// object, answering the number of circuits it reports, or a message that ends the mitigation.
// The readout arm works on the job's counts and writes its own "cost".
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "mitigate/evaluations.hpp"
#include "mitigate/options.hpp"
#include "mitigate/shots.hpp"
#include "qasm/elab/program.hpp"

namespace vop::mitigate {

struct ArmInput {
    const qasm::Program* program = nullptr;  // cdr lowers its operations again
    std::uint32_t n = 0;
    std::span<const SvOp> ops;               // the program's gates
    noisy::NoiseStrengths noise;
    std::span<const Observable> observables;
    const MitigateOptions* options = nullptr;
    std::span<const double> ideal;           // one unit-weight value per observable
};

// U (U† U)^m with m = (factor − 1) / 2: factor × G operations.
std::vector<SvOp> fold_program(std::span<const SvOp> ops, double factor);

// The observable records of zne and pea: each observable's raw point (factor 1's, else the
// first) and its points' extrapolation to noise zero.
Result<Json> extrapolated_records(const ArmInput& in, std::span<const std::vector<ScalePoint>> points);

Result<std::uint64_t> run_zne(const ArmInput& in, Json& mitigation);
Result<std::uint64_t> run_pea(const ArmInput& in, Json& mitigation);
Result<std::uint64_t> run_pec(const ArmInput& in, Json& mitigation);
Result<std::uint64_t> run_cdr(const ArmInput& in, Json& mitigation);
Result<std::uint64_t> run_vd(const ArmInput& in, Json& mitigation);

// The counts inverted bit by bit against the readout flip p on k classical bits; appends
// "distribution", "details" and "cost".
Status invert_readout(const Json& counts, std::uint32_t k, double p, Json& mitigation);

}  // namespace vop::mitigate
