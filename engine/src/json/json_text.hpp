// The general JSON reader for text the page sends (a command's JSON argument, a job from a
// pipe): any JSON value, objects keeping their members in the order written. Its failure is the
// reader's description of the fault with its line and column.
//
// Before the general reading the text goes through the strict reader (json/ijson.hpp), so that
// a document the general reader would take but the engine must not (a member name given twice
// in one object, whose later value would silently win; nesting deeper than the strict reader's
// bound, which the engine's walks over a request rely on) is refused with the strict reader's
// word and byte position. Stored documents that must be read strictly go through the strict
// reader alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "json/ijson.hpp"

namespace vop {

// One JSON document (white space around it allowed, nothing else).
Result<nlohmann::ordered_json> read_json_text(std::string_view text);
// The same, and in `wide_integer` the path ("seed", "options.fusion", "a[2]"; empty for the
// document itself) of the first number written as an integer past ±(2^53 − 1), or nothing. Past
// the 64-bit range the value holds such a number as its nearest double, so only its text tells
// that it was written as an integer.
Result<nlohmann::ordered_json> read_json_text(std::string_view text, std::optional<std::string>& wide_integer);

// The strict reader's fault with the text, or nothing when it reads. A leading UTF-8 byte order
// mark, which the general reader skips, is skipped here too (positions still count it).
std::optional<IjsonError> strict_json_fault(std::string_view text);

// The message of a strict fault: its word, its byte and what to change.
std::string strict_fault_text(const IjsonError& fault);

// How a value that a reader did not expect is named: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string json_found_text(const nlohmann::ordered_json& value);
// "invalid type: {found}, expected {expected}".
std::string invalid_type_text(const nlohmann::ordered_json& value, std::string_view expected);
// "invalid value: {found}, expected {expected}", for a value of the right type out of range.
std::string invalid_value_text(const nlohmann::ordered_json& value, std::string_view expected);

}  // namespace vop
