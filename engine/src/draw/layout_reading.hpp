// Reading a layout back from its JSON, as the pictures and the descriptions accept it: any shape
// is taken, and what does not fit is skipped rather than refused. A missing or non-array
// "columns" is no column, a column that is not an array has no cells, a cell that is not an
// object has no marks, a mark that is not [non-negative integer, text] is skipped (so is a row
// past 32 bits, which no program has), "joined" holds only when it is true, "op" only when it is
// a non-negative integer, and the legend keeps its text entries.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/decimal.hpp"
#include "draw/layout.hpp"

namespace vop::draw {

CircuitLayout layout_from_json(const nlohmann::ordered_json& layout);

}  // namespace vop::draw
