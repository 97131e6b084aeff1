/*
 * Chooses locales, looks up and fills feedback texts, reads JSON members leniently and words
 * numbers. course_text takes a template from the built-in course's locale tables and passes it to
 * fill_placeholders. The JSON helpers answer a null, empty or absent value for input of the wrong
 * shape, so callers can chain them without checks.
 */
#include "course/texts.hpp"

#include <cmath>
#include <cstdio>

#include "core/double_text.hpp"
#include "core/unicode_props.hpp"
#include "course/documents.hpp"

namespace vop::course {

std::string_view pick_locale(std::string_view text) {
    std::string_view kept = trim_white_space(text);
    // Drops an encoding or modifier suffix: "zh_CN.UTF-8" becomes "zh_CN", which the loop below
    // turns into "zh-cn".
    kept = kept.substr(0, kept.find_first_of("@."));
    if (kept.empty()) return "en";
    std::string word(kept);
    for (char& c : word) {
        if (c == '_') c = '-';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (word == "zh") return "zh-CN";
    if (word.size() < 5) return "en";
    if (word.starts_with("zh-cn") || word.starts_with("zh-sg")) return "zh-CN";
    if (word.size() >= 7 && word.starts_with("zh-hans")) return "zh-CN";
    // Other Chinese tags end here too: "zh-TW" gives English.
    return "en";
}

std::string fill_placeholders(std::string text, const std::vector<TextArg>& args) {
    for (const auto& [name, value] : args) {
        std::string placeholder(1, '{');
        placeholder.append(name).push_back('}');
        std::string filled;
        std::size_t from = 0;
        // Values go into filled while the search moves on through the old text, so a value that
        // contains its own placeholder is not expanded again and the loop ends.
        for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, from)) {
            filled.append(text, from, at - from);
            filled += value;
            from = at + placeholder.size();
        }
        filled.append(text, from, std::string::npos);
        text = std::move(filled);
    }
    return text;
}

std::string course_text(std::string_view locale, std::string_view key, const std::vector<TextArg>& args) {
    const auto& course = built_in_course();
    if (!course) return std::string(key);
    const auto& tables = course->locale_texts;
    const std::size_t table = locale == "zh-CN" ? 1 : 0;
    const Json* entry = nullptr;
    // Table 1 is the Chinese one and table 0 the English fallback; for English both passes look at
    // table 0.
    for (std::size_t t : {table, std::size_t{0}}) {
        if (t >= tables.size()) continue;
        if (auto found = tables[t].find(key); found != tables[t].end()) {
            entry = &*found;
            break;
        }
    }
    std::string templ = entry != nullptr && entry->is_string() ? entry->get<std::string>() : std::string(key);
    return fill_placeholders(std::move(templ), args);
}

std::string localized(const Json& value, std::string_view locale) {
    if (!value.is_object()) return {};
    auto found = value.find(locale);
    if (found == value.end()) found = value.find("en");
    if (found == value.end() || !found->is_string()) return {};
    return found->get<std::string>();
}

std::string course_number_text(double x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
    // Negative zero compares equal as well, so it never shows as "-0".
    if (x == 0.0) return "0";
    if (std::fabs(x) < 0.001) return double_exponent_text(x, 2);
    // The widest double has 309 digits before the point.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.4f", x);
    std::string text(buffer);
    while (!text.empty() && text.back() == '0') text.pop_back();
    // The point goes only after the zeros: "2.0000" is cut to "2." and then to "2", while "0.2500"
    // stops at "0.25".
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

const Json& json_member(const Json& object, std::string_view name) {
    // The shared null outlives the call, so returning a reference to it is sound; a reference to a
    // found member lives only as long as the object passed in.
    static const Json none;
    if (!object.is_object()) return none;
    auto found = object.find(name);
    return found == object.end() ? none : *found;
}

std::optional<std::uint64_t> count_of(const Json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    // A value built in code from a signed type is stored as signed, so it needs its own sign test
    // before the cast.
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(value.get<std::int64_t>());
    return std::nullopt;
}

std::string_view phrase_separator(std::string_view locale) { return locale == "zh-CN" ? "，" : ", "; }

}  // namespace vop::course
