/*
 * Compares a member's answer for one chain with what the problem and schedule fix in advance, and
 * words the first mismatch. Size and cell values are tested before the state is used, then the
 * sweep and work counts, and last the ending.
 */
#include "landscape/host/chain_check.hpp"

#include <limits>

namespace vop::landscape {

std::uint64_t saturating_product(std::uint64_t a, std::uint64_t b) {
    // Dividing detects the overflow without computing the product, and the zero test guards the
    // division.
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) return std::numeric_limits<std::uint64_t>::max();
    return a * b;
}

std::optional<std::string> check_chain_answer(const KernelAnswer& answer, const LandscapeProblem& problem,
                                              const std::vector<double>& schedule) {
    const std::uint64_t n = problem.variables;
    if (answer.state.size() != n)
        return "the member returned " + std::to_string(answer.state.size()) + " cells for " + std::to_string(n) +
               " variables";
    for (std::int8_t cell : answer.state)
        if (cell < -1 || cell > 1) return std::string("the member returned a cell that is not −1, 0 or +1");
    const std::uint64_t steps = schedule.size();
    if (answer.sweeps != steps)
        return "the member ran " + std::to_string(answer.sweeps) + " sweeps of a chain, and the job asks for " +
               std::to_string(steps);
    std::uint64_t hot = 0;
    for (double t : schedule) hot += t > 0;
    // One accumulate per entry per step, and one draw per cell per step above 0: 10 cells, 40
    // entries and {2, 1, 0} give 120 and 20.
    const std::uint64_t accumulates = saturating_product(problem.entries(), steps);
    const std::uint64_t draws = saturating_product(hot, n);
    if (answer.accumulates != accumulates || answer.draws != draws)
        return "the member reported " + std::to_string(answer.accumulates) + " accumulates and " +
               std::to_string(answer.draws) + " draws, and that schedule is " + std::to_string(accumulates) + " and " +
               std::to_string(draws);
    const bool at_rest = rests(problem, answer.state);
    // Ending 0 must go with a state at rest, and 2 or more with one that is not; 1 is refused for
    // a chain.
    const bool fits = answer.ending == 0 ? at_rest : answer.ending >= 2 && !at_rest;
    if (!fits) return std::string("the member reported an ending its state does not have");
    return std::nullopt;
}

}  // namespace vop::landscape
