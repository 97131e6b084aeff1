// Whether a participant's own edits made their program cheaper without changing what it does:
// each person edit proved equal to its first parent (not by random inputs alone) is classed by
// the savings of four critique measures as cheaper, dearer or neither.
#pragma once

#include <nlohmann/json.hpp>

#include "qasm/elab/context.hpp"
#include "versions/records.hpp"

namespace vop::study {

// {"edits", "improved", "worsened", "share", "trend", "mean_saving"}; never fails.
nlohmann::ordered_json edit_quality(const std::vector<versions::Version>& versions, const qasm::ProgramInputs& inputs);

// The trend of edit outcomes: later half's mean less the earlier half's; NaN below four.
double outcome_trend(const std::vector<double>& outcomes);

}  // namespace vop::study
