// Whether one person's versions of a program converge on a model's proposals: each person
// version with an assistant ancestor becomes a row (its distance from the nearest proposal and
// the model's share of its gates); the trend of the last six rows and the latest version's share
// give the verdict and one sentence, with versions noted "organic exploration" counted apart.
#pragma once

#include "core/result.hpp"
#include "qasm/elab/context.hpp"
#include "taste/converge/round3.hpp"
#include "versions/records.hpp"

namespace vop::taste {

// The history document, or the message of a gate attribution that fails.
Result<Json> converge_history(const versions::History& history, const qasm::ProgramInputs& inputs);

}  // namespace vop::taste
