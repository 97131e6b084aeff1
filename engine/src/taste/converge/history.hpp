// Whether one person's versions of a program converge on a model's proposals: each person
// version with an assistant ancestor becomes a row (its distance from the nearest proposal and
// the model's share of its gates); the trend of the last six rows and the latest version's share
// give the verdict and one sentence, with versions noted "organic exploration" counted apart.
#pragma once

#include "core/result.hpp"
#include "core/stop.hpp"
#include "qasm/elab/context.hpp"
#include "taste/converge/round3.hpp"
#include "versions/records.hpp"

namespace vop::taste {

// The most versions a history may hold here: the nearest proposal is sought among every
// assistant ancestor of every person version, which grows with the square of the length.
inline constexpr std::size_t max_converge_versions = 5000;

// The history document, the message of a gate attribution that fails, the refusal of a longer
// history, or "cancelled" when `stop_asked` answers true between two versions.
Result<Json> converge_history(const versions::History& history, const qasm::ProgramInputs& inputs,
                              const StopAsked& stop_asked = {});

}  // namespace vop::taste
