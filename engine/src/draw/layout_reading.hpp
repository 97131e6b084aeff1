// Reading a layout back from its JSON, as the pictures and the descriptions do: any shape is
// accepted, and what does not fit is skipped rather than refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vop::draw {

using Json = nlohmann::ordered_json;

// The array under `key`, or nothing when it is missing or not an array.
const Json* json_array_member(const Json& object, const char* key);

struct ReadMark {
    std::uint64_t qubit = 0;
    const std::string* text = nullptr;
};

// The [qubit, text] entries of a cell's "cells" (qubit a non-negative integer); other entries,
// and a cell that is not an object, give no mark.
std::vector<ReadMark> cell_marks(const Json& cell);

// A cell's "op" when it is a non-negative integer.
std::optional<std::uint64_t> cell_op(const Json& cell);

// The text entries of "legend", in order.
std::vector<std::string> legend_texts(const Json& layout);

// An unsigned decimal with at most one leading "+" that fits in 64 bits.
std::optional<std::uint64_t> unsigned_decimal(std::string_view text);

}  // namespace vop::draw
