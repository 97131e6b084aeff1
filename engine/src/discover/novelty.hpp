// How new one archive entry is: the novelty measure run on its source at the largest size the
// specification checks, with every other cell holder as a named reference and the cost's
// measures as the weighed ones, answered with the entry's id and the input values added. It
// changes nothing; an id no entry has is the one failure a prepared specification can meet.
#pragma once

#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "discover/archive.hpp"
#include "taste/novelty/measure.hpp"

namespace vop::discover {

// The cell holders in cell-key order but the one with this id, each labelled "{id} ({proposer})".
std::vector<taste::NamedProgram> novelty_references(const Archive& archive, std::string_view id);

// The names of the cost's weights in byte order.
std::vector<std::string> weighed_measures(const Spec& spec);

// "{id}: no such entry", or "the specification checks no size".
Result<Json> discovery_novelty(const PreparedSpec& prepared, const Archive& archive, std::string_view id);

}  // namespace vop::discover
