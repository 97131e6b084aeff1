// Planning: whether a circuit method takes a job within the job's memory budget and the
// method's own work budget, and the plan it would run, or the message naming the limit. The
// readers here also serve the runs, so that plan and run read options alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/saturating.hpp"
#include "catalog/run_method.hpp"
#include "forms/clifford_ops.hpp"
#include "forms/clifford_t_ops.hpp"

namespace vop::run {

inline constexpr std::uint64_t mib = std::uint64_t{1} << 20;
inline constexpr std::uint64_t gib = std::uint64_t{1} << 30;

Result<Plan> plan_circuit_method(const MethodRecord& record, const RunInput& input);

// The stabilizer method's plan of a noiseless Clifford job whose program's `gates` were handed on
// as it was read (its `ops` empty): the plan the method makes of the same job read whole.
Result<Plan> plan_streamed_stabilizer(const CircuitJob& job, std::uint64_t gates);

// Bytes of a double-precision state vector of k qubits (k taken at most 40), and with the
// run's one-in-32 margin.
std::uint64_t sv_bytes(std::uint32_t k);
std::uint64_t svx_bytes(std::uint32_t k);

// The largest qubit counts that fit a budget (0, or nothing for branching, when none does).
std::uint32_t statevector_max_qubits(std::uint64_t budget);
std::uint32_t density_max_qubits(std::uint64_t budget);
std::optional<std::uint32_t> branching_max_qubits(std::uint64_t budget);

// Whether the request asks options.controls "whole".
bool controls_whole(const RunInput& input);

// Option readers shared with the runs.
std::uint64_t max_bond_option(const CircuitJob& job);
std::uint64_t memory_gb_cap(const CircuitJob& job, std::uint64_t default_gib, std::uint64_t budget);
std::uint64_t frame_count(const CircuitJob& job);

// The sampling mode of stabilizer_rank: exact, or `terms` branches drawn with failure
// probability `delta`.
struct StabrankSampling {
    bool sampled = false;
    std::uint64_t terms = 0;
    double delta = 0.0;
};
Result<StabrankSampling> stabrank_sampling(const CircuitJob& job, std::uint64_t t);
std::string stabrank_branches_text(const StabrankSampling& mode, std::uint64_t t, bool observables);

std::uint64_t stabrank_work(const qasm::CliffordTCircuit& form, std::uint64_t a, std::uint64_t b, std::uint64_t amps,
                            std::uint64_t obs);

// Saturating arithmetic of the work and memory figures.
using vop::sat_add;
using vop::sat_mul;
using vop::sat_pow2;
using vop::saturating_u64;

// ---- the analyses planning asks of neighbouring subsystems ----

// The stabilizer method's Clifford check: the program's operations as Clifford operations, or
// why one has no Clifford form. Computed once per input, on the job the run uses.
const Result<qasm::CliffordList>& clifford_check_of(const RunInput& input);

// The work of a tensor_network job's contraction-order search, paid for every amplitude
// (restarts times trials times the tensors squared, and by a thirty-second of them again), and
// each amplitude's network built.
std::uint64_t tensor_network_work(const CircuitJob& job);

// The work past which no tensor_network job runs, in units of its contraction-order search:
// plan_work_bench counts about 2,500 of them a microsecond, so this is some 100 seconds, as the
// other methods' limits are.
inline constexpr std::uint64_t tensor_network_work_limit = 250000000000ull;
// A multiply-add of the contraction in those units: plan_work_bench measures some 900 to 1,300
// of them a microsecond on three cores, so that the limit is at most some 90 seconds of
// contraction.
inline constexpr std::uint64_t tensor_network_units_per_multiply_add = 3;

// The most multiply-adds the contractions of a tensor_network job's first `amplitudes` take, as
// its run counts them (`contraction_flops`). The amplitudes are counted in order, and the count
// stops once it passes `stop_past`; an amplitude whose network does not build ends it, as it
// ends the run. Costs each amplitude's network built and projected, and one simplification for
// each shape among them: no search.
struct TnContractionBound {
    double multiply_adds = 0.0;
    std::uint64_t amplitudes = 0;
};
TnContractionBound tensor_network_contraction_bound(const CircuitJob& job, double stop_past);

// The work of a pauli job: the live terms each gate passes over, for every observable at every
// rung of its threshold ladder, as the run counts them. The term search runs for the first
// `allowance` of that work, so a sum that stays small is counted exactly; past it, each gate at
// most doubles what the search reached, up to the term limit the work budget and the memory
// set (a sum that reaches it is truncated at a higher threshold, as the method reports).
std::uint64_t pauli_search_work(const CircuitJob& job, std::uint64_t memory, std::uint64_t allowance);
// The plan's figure: the search run for up to 20,000,000 term passes over strings of 64 qubits
// or fewer (a fraction of a second), fewer over wider ones.
std::uint64_t pauli_work(const CircuitJob& job, std::uint64_t memory);

// The widest cut and the table figures of the cut order of a job's program.
struct CutSummary {
    std::uint32_t widest = 0;
    std::uint32_t qubits = 0;
    double entries = 0.0;  // the sum over the cuts of 2^width
};
Result<CutSummary> cut_order_summary(const CircuitJob& job);
std::uint64_t cutrank_table_bytes(const CutSummary& order, bool single);

// What the exact plan needs of the job's dyadic circuit: nothing, or why the program has none;
// and the count and largest of the angles below the phase table.
Status exact_dyadic_check(const RunInput& input);
struct BelowTable {
    std::uint64_t count = 0;
    double largest = 0.0;
};
std::optional<BelowTable> exact_below_table(const RunInput& input);

}  // namespace vop::run
