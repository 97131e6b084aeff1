// Reading a command's arguments from the call's payload, worded as the page has always been
// told: "invalid args `{key}` for command `{command}`: {reason}". And the error object every
// command body answers its own failures with.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "main/json_text.hpp"

namespace vop::desktop {

enum class ArgumentKind { Text, OptionalText, Boolean, U32, U64, State, Pending };

struct ArgumentSpec {
    const char* key;
    ArgumentKind kind;
};

// A call's payload: a JSON object of arguments, or bytes (any text that is not one).
struct Payload {
    bool bytes = false;
    Json object = Json::object();
};
// An empty text is the empty object.
Payload read_payload(std::string_view text);

// The values read, one per argument in reading order: a string, a boolean or a number; null
// for an absent optional text and for the state arguments.
struct CallArgs {
    std::string_view command;
    std::vector<Json> values;

    const std::string& text(std::size_t i) const { return values[i].get_ref<const std::string&>(); }
    // Null when the optional text was not given.
    const std::string* optional_text(std::size_t i) const;
    bool flag(std::size_t i) const { return values[i].get<bool>(); }
    std::uint64_t number(std::size_t i) const { return values[i].get<std::uint64_t>(); }
};

// The value of one argument, moved out of the payload, or the refusal message.
Result<Json> read_argument(std::string_view command, const ArgumentSpec& spec, Payload& payload);
// Every argument in order; the first refusal ends the reading.
Result<CallArgs> read_arguments(std::string_view command, const std::vector<ArgumentSpec>& specs, Payload& payload);

// {"error": message}, compact.
std::string error_reply(std::string_view message);

}  // namespace vop::desktop
