// Candidates ranked by taste mixed with novelty by a dial (0 taste alone, 1 novelty alone, −1
// typicality alone), with the leader of each axis the profile names and of cost where it is not
// the winner, and, for four or more, whether the ranking's first three are built more alike
// than a baseline's.
#pragma once

#include <vector>

#include "core/result.hpp"
#include "taste/candidates.hpp"

namespace vop::taste {

Result<Json> rank_candidates(const std::vector<Choice>& choices, const std::vector<Candidate>& candidates,
                             const qasm::ProgramInputs& inputs, double dial);

}  // namespace vop::taste
