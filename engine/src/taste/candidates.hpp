// The candidate programs of a taste call, the check a task names ("equivalent": the same
// circuit; "prepares": the same state), which outcomes prove two programs the same, and the
// next pair worth asking about: among pairs that differ, the least certain under the fitted
// weights (the most different first on ties), the first of at most twelve the engine proves.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "core/stop.hpp"
#include "qasm/elab/program.hpp"
#include "taste/profile.hpp"

namespace vop::taste {

struct Candidate {
    std::string name;
    std::string qasm;
    std::optional<double> cost;
};

inline constexpr std::size_t next_pair_checks = 12;
// "next" weighs every pair of candidates, so its time grows with their square: this many take
// a few seconds, even when no choice tells the pairs apart and every pair's designs are compared.
inline constexpr std::size_t next_pair_candidates = 12000;

Result<std::vector<Candidate>> read_candidates(const Json& args);
Result<Candidate> read_candidate(const Json& element);
Result<Json> check_task(const std::string& task, const qasm::Program& first, const qasm::Program& second,
                        const StopAsked& stop_asked = {});
bool proves_same(const Json& outcome);
// Memory grows with the candidates; `stop_asked` ends the call with stopped_message, and more
// candidates than next_pair_candidates, or too little memory, are refused by message.
Result<Json> next_pair(const std::vector<Choice>& choices, const std::vector<Candidate>& candidates,
                       const qasm::ProgramInputs& inputs, const std::string& task, const StopAsked& stop_asked = {});

}  // namespace vop::taste
