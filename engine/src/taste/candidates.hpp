// The candidate programs of a taste call, the check a task names ("equivalent": the same
// circuit; "prepares": the same state), which outcomes prove two programs the same, and the
// next pair worth asking about: among pairs that differ, the least certain under the fitted
// weights (the most different first on ties), the first of at most twelve the engine proves.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "qasm/elab/program.hpp"
#include "taste/profile.hpp"

namespace vop::taste {

struct Candidate {
    std::string name;
    std::string qasm;
    std::optional<double> cost;
};

inline constexpr std::size_t next_pair_checks = 12;

Result<std::vector<Candidate>> read_candidates(const Json& args);
Result<Candidate> read_candidate(const Json& element);
Result<Json> check_task(const std::string& task, const qasm::Program& first, const qasm::Program& second);
bool proves_same(const Json& outcome);
Result<Json> next_pair(const std::vector<Choice>& choices, const std::vector<Candidate>& candidates,
                       const qasm::ProgramInputs& inputs, const std::string& task);

}  // namespace vop::taste
