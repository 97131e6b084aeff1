// The arms of the circuit run, one per simulator. Each writes its members into the result
// object and answers nothing or the run's message; the dispatch has already chosen the job.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "forms/primitive_ops.hpp"
#include "catalog/run_method.hpp"

namespace vop::run {

using RunArm = Status (*)(const RunInput& input, const CircuitJob& job, const Plan& plan, Json& result);

Status run_statevector(const RunInput& input, const CircuitJob& job, const Plan& plan, Json& result);
Status run_exact(const RunInput& input, const CircuitJob& job, const Plan& plan, Json& result);
Status run_stabilizer(const RunInput& input, const CircuitJob& job, const Plan& plan, Json& result);
Status run_pauli(const RunInput& input, const CircuitJob& job, const Plan& plan, Json& result);
Status run_mps(const RunInput& input, const CircuitJob& job, const Plan& plan, Json& result);
Status run_stabilizer_rank(const RunInput& input, const CircuitJob& job, const Plan& plan, Json& result);
Status run_tensor_network(const RunInput& input, const CircuitJob& job, const Plan& plan, Json& result);
Status run_cutrank(const RunInput& input, const CircuitJob& job, const Plan& plan, Json& result);
Status run_density_matrix(const RunInput& input, const CircuitJob& job, const Plan& plan, Json& result);
Status run_trajectories(const RunInput& input, const CircuitJob& job, const Plan& plan, Json& result);
// The states of n qubits a trajectories run may hold at once in its memory budget less 256 MiB:
// each 16 bytes an amplitude and a thirty-second more, eight times that below 16 qubits; at
// least 1, at most 16.
std::uint64_t states_at_once(std::uint32_t n, std::uint64_t memory_bytes);
// The pauli arm's operation list (the program lowered first when a gate carries controls) and
// its rungs: 1000 t, 100 t, 10 t where below 1, then t; t alone without the ladder or at 0.
Result<std::vector<qasm::PropagationOp>> pauli_op_list(const qasm::Program& program);
std::vector<double> ladder_thresholds(double t, bool ladder);
// What a method whose arm waits for its simulator answers when run ("{method} needs the {simulator},
// which this build does not have yet"), or nothing when its arm runs. The automatic choice passes
// such a method over.
std::optional<std::string> missing_simulator(std::string_view method);

// Programs that measure in the middle, reset or act on measured bits, whatever the method.
Status run_branching(const RunInput& input, const CircuitJob& job, const Plan& plan, Json& result);

}  // namespace vop::run
