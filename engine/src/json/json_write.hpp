// The one compact JSON writer of the engine and the desktop: the same text, byte for byte, as
// nlohmann's dump(-1, ' ', false, error_handler_t::replace) (no spaces, UTF-8 kept, a byte that
// is not UTF-8 written as U+FFFD, numbers in nlohmann's own digits), but written on a stack of
// its own, so that a document of any depth is written (nlohmann's dump recurses), and a string
// of plain printable ASCII, such as a counts key, is copied whole instead of character by
// character: into a buffer sized once beforehand, or a piece at a time through a small buffer
// that is drained as it fills (the pages of a buffer as large as the answer cost more to touch
// than the text costs to write). Every answer and document the programs write goes through it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace vop {

std::string compact_json_text(const nlohmann::ordered_json& value);

// The length of the value's text, exact when its strings need no escapes and it holds no
// floating-point numbers (else close): what to reserve before appending it.
std::size_t compact_json_length(const nlohmann::ordered_json& value);
// Appends the value's text to `out`, which keeps its other contents.
void append_compact_json(std::string& out, const nlohmann::ordered_json& value);
// Appends the value's text to `buffer` as append_compact_json does, but whenever the buffer
// holds `chunk` bytes or more between two values, `drain` takes its text and empties it; what
// is left at the end stays in `buffer`.
void stream_compact_json(std::string& buffer, const nlohmann::ordered_json& value, std::size_t chunk,
                         const std::function<void(std::string& buffer)>& drain);

}  // namespace vop
