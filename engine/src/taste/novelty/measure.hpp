// A design's novelty: its nearest reference by design distance among the known constructions
// at its qubit count and the programs the caller names, the constructions it provably
// reproduces (by the same construction or by another route), and, against a reference
// program, the measures it is lower on that the person did not weigh. Never fails: a design
// that does not read answers {"ok": false, "error"}.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qasm/elab/context.hpp"
#include "qasm/elab/program.hpp"
#include "taste/converge/design_distance.hpp"
#include "taste/converge/round3.hpp"

namespace vop::taste {

struct NamedProgram {
    std::string name;
    std::string qasm;
};

// The critique's measures an unasked comparison walks, in order.
extern const std::vector<std::string_view> measure_names;

Json measure_novelty(std::string_view candidate, const qasm::ProgramInputs& inputs,
                     const std::vector<NamedProgram>& named, const std::optional<std::string>& reference,
                     const std::vector<std::string>& weighed);

// The same for a candidate already read with those inputs.
Json measure_novelty_of(const qasm::Program& candidate, const qasm::ProgramInputs& inputs,
                        const std::vector<NamedProgram>& named, const std::optional<std::string>& reference,
                        const std::vector<std::string>& weighed);

// The same again for a candidate whose `design_counts` the caller has already made.
Json measure_novelty_counted(const qasm::Program& candidate, const DesignCounts& counts, const qasm::ProgramInputs& inputs,
                             const std::vector<NamedProgram>& named, const std::optional<std::string>& reference,
                             const std::vector<std::string>& weighed);

// {"measure", "candidate", "reference"} for each unweighed measure the reference is higher on.
std::vector<Json> unasked_measures(const std::vector<std::string>& weighed, const Json& candidate_critique,
                                   const Json& reference_critique);

// The novelty of each design that has one, in design order.
std::vector<double> novelty_series(const std::vector<std::string>& designs, const qasm::ProgramInputs& inputs);

}  // namespace vop::taste
