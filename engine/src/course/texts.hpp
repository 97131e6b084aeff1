// The course's words: the choice of one of its two locales from whatever locale text the page
// sends, the feedback texts by key with their {name} placeholders filled, the pick of a
// localised member, and the wording of a number. None of these fails: a course that did not
// load makes every text its key, a missing key falls back to English and then to the key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace vop::course {

using Json = nlohmann::ordered_json;

// One placeholder's name and its value.
using TextArg = std::pair<std::string_view, std::string>;

// "en" or "zh-CN".
std::string_view pick_locale(std::string_view text);

std::string course_text(std::string_view locale, std::string_view key, const std::vector<TextArg>& args = {});

// Placeholders filled into a template, in order, each replacement working on the last result.
std::string fill_placeholders(std::string text, const std::vector<TextArg>& args);

// The member of `value` named by the locale, else its "en" member; its text, or the empty text.
std::string localized(const Json& value, std::string_view locale);

// "0", four decimals with trailing zeros and point trimmed, or below 0.001 in magnitude the
// exponent form with two decimals ("1.00e-3"); "NaN", "inf", "-inf".
std::string course_number_text(double x);

// The member of that name of an object; a null value when there is none or it is no object.
const Json& json_member(const Json& object, std::string_view name);

// A JSON number held as a non-negative whole number (written without fraction or exponent).
std::optional<std::uint64_t> count_of(const Json& value);

// The separator a locale puts between items of a list of phrases: "，" in Chinese, ", " else.
std::string_view phrase_separator(std::string_view locale);

}  // namespace vop::course
