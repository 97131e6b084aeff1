// The exact arm's pieces: the job's dyadic circuit (computed once per input and shared by plan
// and run), the accuracy record of what the lowering left out or moved, and the readouts of the
// fixed-point state.
#pragma once

#include "catalog/run_method.hpp"
#include "forms/dyadic.hpp"
#include "sim/exact/bitexact.hpp"
#include "sim/statevector/readouts.hpp"

namespace vop::run {

// The dyadic circuit of a program with its phase report, or the refusal as text ("line 3: ...
// [Q500]" with a position).
Result<qasm::DyadicCircuit> exact_dyadic_report(const qasm::Program& program);

// The input's dyadic circuit: of the checked job when options.controls is "whole", else of the
// job the run uses; "no program read" without a job.
const Result<qasm::DyadicCircuit>& job_dyadic_circuit(const RunInput& input);

Json exact_accuracy_record(const qasm::DyadicCircuit& report);

// coeff times the exact fixed-point sum of <P>, rounded once to a double.
Json exact_expectations(std::span<const Observable> observables, const ExactState& state);

// {"bits", "re", "im"} per request, the last character being qubit 0.
Json exact_amplitudes(std::span<const std::string> requests, const ExactState& state);

}  // namespace vop::run
