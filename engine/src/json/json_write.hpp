// The compact JSON writer for large answers: the same text, byte for byte, as nlohmann's
// dump(-1, ' ', false, error_handler_t::replace) (no spaces, UTF-8 kept, a byte that is not
// UTF-8 written as U+FFFD), but a string of plain printable ASCII, such as a counts key, is
// copied whole instead of character by character, into a buffer sized once beforehand. Values
// nest at most as deep as the engine builds them (every read document is bounded by the strict
// reader).
#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace vop {

std::string compact_json_text(const nlohmann::ordered_json& value);

// The length of the value's text, exact when its strings need no escapes and it holds no
// floating-point numbers (else close): what to reserve before appending it.
std::size_t compact_json_length(const nlohmann::ordered_json& value);
// Appends the value's text to `out`, which keeps its other contents.
void append_compact_json(std::string& out, const nlohmann::ordered_json& value);

}  // namespace vop
