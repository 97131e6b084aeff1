// A job whose program its caller has already read: the check takes a copy of that reading in
// place of reading the same text again, so a caller that runs several jobs of one program (an
// answer's views) reads it once. The job it gives is the one check_job_once gives.
#pragma once

#include <string_view>

#include "catalog/catalog.hpp"

namespace vop::run {

// The front end's program of `text` (no inputs, gates in standard form, warnings kept), and
// whether its reading never consulted how controlled gates are held, so that reading the text
// with them held whole gives the same program.
struct ReadProgram {
    std::string_view text;
    const qasm::Program* program = nullptr;
    bool same_whole = false;
};

// check_job_once, the program taken from `read` when the job's text (after its parameters and
// repair) is read's text and the reading the job asks for is one `read` stands for.
Result<CheckedJob> check_job_once(const Json& request, const JobServices& services, bool whole_gates,
                                  const ReadProgram& read);

}  // namespace vop::run
