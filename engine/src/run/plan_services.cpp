// The analyses planning asks of neighbouring subsystems: the Clifford check, kept once per
// input, and the quick cut-order search.
#include "catalog/plan.hpp"
#include "sim/cutrank/anneal.hpp"
#include "sim/cutrank/search.hpp"

namespace vop::run {

const Result<qasm::CliffordList>& clifford_check_of(const RunInput& input) {
    const std::any& held = input.clifford_check.get([&]() -> std::any {
        auto job = circuit_job_of(input);
        if (!job) return Result<qasm::CliffordList>(std::move(job).take_error());
        return qasm::clifford_ops((*job)->program.ops);
    });
    return std::any_cast<const Result<qasm::CliffordList>&>(held);
}

Result<CutSummary> cut_order_summary(const CircuitJob& job) {
    auto cut = search_cut_order(job.program, false);
    if (!cut) return std::move(cut).take_error();
    CutSummary summary;
    summary.widest = static_cast<std::uint32_t>(widest_cut(*cut));
    summary.qubits = static_cast<std::uint32_t>(cut->qubits);
    summary.entries = order_cost(cut->ranks);
    return summary;
}

}  // namespace vop::run
