// How diverse a cohort of designs is and whether it narrows over time: the Vendi score (the
// effective number of distinct designs) of their distance matrix, its share of the cohort, the
// mean distance, each design's distance from the centroid, the medoid and the outlier, and,
// with time stamps and windows, the score of each time window and whether the share falls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "core/stop.hpp"
#include "qasm/elab.hpp"
#include "taste/converge/round3.hpp"

namespace vop::taste {

struct CohortProgram {
    std::string name;
    std::string qasm;
    std::optional<std::uint64_t> at;
};

// The programs of named records (anything with `name` and `qasm`), in order; the first that
// does not read ends it: "{name} does not read: {reader's message}".
template <class Record>
Result<std::vector<qasm::Program>> read_candidate_programs(const std::vector<Record>& records,
                                                           const qasm::ProgramInputs& inputs) {
    std::vector<qasm::Program> programs;
    programs.reserve(records.size());
    for (const Record& r : records) {
        auto program = qasm::qasm_read_with_inputs(r.qasm, inputs);
        if (!program) return fail(r.name + " does not read: " + program.error());
        programs.push_back(std::move(program).value());
    }
    return programs;
}

// e^H of the eigenvalues of (1 - D) / n, by cyclic Jacobi; 0 for no rows.
double vendi_score(const std::vector<std::vector<double>>& distances, std::size_t n);

// The most programs one cohort compares: its eigenvalue step costs the cube of their number
// (about a minute at 1,600 on one core) and its matrices their square.
inline constexpr std::size_t max_cohort_programs = 2000;

// The cohort document, or a program's read message, or "a cohort is two programs or more", or
// the refusal of more than max_cohort_programs, or "cancelled" when `stop_asked` answers true
// (it is asked between rows of the distances and of each Jacobi sweep).
Result<Json> converge_cohort(const std::vector<CohortProgram>& programs, const qasm::ProgramInputs& inputs,
                             std::uint64_t windows, const StopAsked& stop_asked = {});

}  // namespace vop::taste
