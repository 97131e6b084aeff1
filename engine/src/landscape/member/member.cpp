/*
 * Supplies the CPU reference member by passing its work straight to the reference kernels.
 * Settling is a single call, and sampling runs the chains one after another in the calling thread,
 * with no state kept in the member between calls.
 */
#include "landscape/member/member.hpp"

namespace vop::landscape {

const char* const kCpuReferenceDescription =
    "A classical emulator of the settling model of a planned energy-based processor, running on your machine. "
    "Energies are computed exactly. The joule line is this run's operation count priced at rates measured on an "
    "FPGA, with a published figure for one integer add beside it for scale. No photonic hardware, custom chip or "
    "quantum effect is involved in this run.";

Result<KernelAnswer> CpuReferenceMember::settle(const LandscapeProblem& problem, const State& start,
                                                std::uint32_t sweeps) {
    return settle_reference(problem, start, sweeps);
}

Result<std::vector<KernelAnswer>> CpuReferenceMember::sample(const LandscapeProblem& problem,
                                                             const std::vector<ChainStart>& chains,
                                                             const std::vector<double>& schedule) {
    std::vector<KernelAnswer> answers;
    answers.reserve(chains.size());
    // Answers come back in the order of the chains, so answer k belongs to chain k. The schedule
    // is shared, while start state and seed are each chain's own.
    for (const auto& chain : chains) answers.push_back(sample_reference(problem, chain.state, schedule, chain.seed));
    return answers;
}

}  // namespace vop::landscape
