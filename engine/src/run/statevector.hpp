// The statevector arm's pieces: the steps of a program held whole under controls, the fusion
// width, and the readouts of the final state.
#pragma once

#include <variant>
#include <vector>

#include "sim/fabric/run.hpp"
#include "catalog/run_method.hpp"
#include "sim/statevector/state.hpp"
#include "sim/statevector/apply.hpp"
#include "sim/statevector/readouts.hpp"

namespace vop::run {

using SvStep = std::variant<SvOp, SvControlledGate>;

// A one-qubit gate held whole under controls becomes a controlled gate (controls: all qubits
// but the last); every other operation the dense matrix of its kind.
Result<std::vector<SvStep>> sv_steps_of(std::span<const qasm::Op> ops);

// Checks every step against n before any is applied, then runs the dense steps in batches with
// the controlled gates between them. Fails with "BadGate(i)" for the first bad step.
Status apply_sv_steps(StateVector& state, std::span<const SvStep> steps, std::uint32_t fusion);

// The fusion setting: the option "fusion" (0 counts as 1, at most 5), else 3.
std::uint32_t fusion_setting(const CircuitJob& job);

// The widest operation of the program (1 without operations), raised to the fusion setting
// when that is 2 or more.
std::uint32_t fused_width(const CircuitJob& job, std::uint32_t fusion);

// One {"observable", "coeff", "value"} per observable, in the job's order.
Result<Json> sv_expectations(const StateVector& state, std::span<const Observable> observables);

// Reads the request's "fabric" option, asks the fabric where the run goes and runs it there.
Result<FabricRun> run_statevector_placed(const Json& request, std::uint32_t n, std::span<const SvOp> ops,
                                         std::uint32_t fusion, std::uint32_t width);

// An owned copy, for a fabric member that keeps its own.
std::vector<SvOp> clone_sv_ops(std::span<const SvOp> ops);

}  // namespace vop::run
