// The analyses planning asks of neighbouring subsystems: the Clifford check, kept once per
// input, and the cut-order search, which this build does not have yet and so answers that it is
// missing, never a wrong figure.
#include "run/plan.hpp"

namespace vop::run {

const Result<qasm::CliffordList>& clifford_check_of(const RunInput& input) {
    const std::any& held = input.clifford_check.get([&]() -> std::any {
        auto job = circuit_job_of(input);
        if (!job) return Result<qasm::CliffordList>(std::move(job).take_error());
        return qasm::clifford_ops((*job)->program.ops);
    });
    return std::any_cast<const Result<qasm::CliffordList>&>(held);
}

Result<CutSummary> cut_order_summary(const CircuitJob&) {
    return fail("cutrank needs the cut-order search, which this build does not have yet");
}

}  // namespace vop::run
