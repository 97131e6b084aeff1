// The one compact JSON writer of the engine and the desktop: the same text, byte for byte, as
// nlohmann's dump(-1, ' ', false, error_handler_t::replace) (no spaces, UTF-8 kept, a byte that
// is not UTF-8 written as U+FFFD, numbers in nlohmann's own form), except that a double always
// has its shortest round-trip digits (nlohmann's conversion sometimes writes one more), written on a stack of
// its own, so that a document of any depth is written (nlohmann's dump recurses), and a string
// of plain printable ASCII, such as a counts key, is copied whole instead of character by
// character: into a buffer sized once beforehand, or a piece at a time through a small buffer
// that is drained as it fills (the pages of a buffer as large as the answer cost more to touch
// than the text costs to write). Every answer and document the programs write goes through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vop {

std::string compact_json_text(const nlohmann::ordered_json& value);

// The same text with each character that shows as nothing or as a space named by its name and
// code (invisibles_named), for a message that quotes a value the user gave.
std::string quoted_json_value(const nlohmann::ordered_json& value);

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

// The same text written value by value, for a large answer held in the engine's own structures
// rather than as a tree: members and items are separated as the dump separates them. The caller
// keeps the nesting right (a key before every member's value, containers closed in order).
class JsonTextWriter {
public:
    explicit JsonTextWriter(std::string& out) : out_(out) {}

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    // The name of the next member.
    void key(std::string_view name);
    void value(std::uint64_t v);
    void value(std::int64_t v);
    void value(std::uint32_t v) { value(static_cast<std::uint64_t>(v)); }
    // As the dump writes a double: shortest round-trip digits, "null" when not finite.
    void value(double v);
    void value(std::string_view text);
    void value(const char* text) { value(std::string_view(text)); }  // not the bool below
    void value(bool v);
    void null();

private:
    void before_value();

    std::string& out_;
    std::vector<bool> opened_;  // per open container: whether it has an element yet
    bool after_key_ = false;
};

// A double as nlohmann's dump writes it, appended to `out`.
void append_json_double(std::string& out, double value);

}  // namespace vop
