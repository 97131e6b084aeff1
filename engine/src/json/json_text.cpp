#include "json/json_text.hpp"

#include <cerrno>
#include <cstdlib>

#include "core/double_text.hpp"
#include "core/utf8.hpp"
#include "json/json_write.hpp"

namespace vop {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

Result<Json> general_reading(std::string_view text) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        // The library prefixes its own identifier in brackets; the user needs the sentence.
        std::string message = e.what();
        if (!message.empty() && message.front() == '[') {
            const auto close = message.find("] ");
            if (close != std::string::npos) message.erase(0, close + 2);
        }
        // It quotes the bytes it last read, which may end inside a character.
        return fail(utf8_repaired(message));
    }
}

}  // namespace

std::string json_found_text(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
        case Json::value_t::number_unsigned: return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
        case Json::value_t::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
        case Json::value_t::number_float: {
            // A whole number still reads as a float: 1000.0, as the reader's messages write it.
            std::string digits = double_plain_text(v.get<double>());
            if (digits.find_first_not_of("-0123456789") == std::string::npos) digits += ".0";
            return "floating point `" + digits + "`";
        }
        case Json::value_t::string: return "string " + compact_json_text(v);
        case Json::value_t::array: return "sequence";
        default: return "map";
    }
}

std::string invalid_type_text(const Json& value, std::string_view expected) {
    return "invalid type: " + json_found_text(value) + ", expected " + std::string(expected);
}

std::string invalid_value_text(const Json& value, std::string_view expected) {
    return "invalid value: " + json_found_text(value) + ", expected " + std::string(expected);
}

namespace {

// The strict reading with a leading byte order mark skipped, positions counting it.
IjsonResult strict_reading(std::string_view text) {
    std::uint64_t skipped = 0;
    if (text.starts_with(byte_order_mark)) {
        text.remove_prefix(byte_order_mark.size());
        skipped = byte_order_mark.size();
    }
    auto read = ijson_read_document(text, true);
    if (!read) {
        IjsonError fault = read.error();
        fault.position += skipped;
        return fault;
    }
    return read;
}

// A number as the general reader takes its text: a whole number without sign as unsigned, with
// a sign as signed, either one past its range and every other number as a double.
Json number_value(const std::string& text) {
    if (text.find_first_of(".eE") == std::string::npos) {
        errno = 0;
        char* end = nullptr;
        if (text.front() == '-') {
            const long long value = std::strtoll(text.c_str(), &end, 10);
            if (errno == 0) return Json(static_cast<std::int64_t>(value));
        } else {
            const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
            if (errno == 0) return Json(static_cast<std::uint64_t>(value));
        }
    }
    return Json(std::strtod(text.c_str(), nullptr));
}

// The strict reader's tree as the general reader would have built it from the same text; the
// strict reader bounds the depth, so the walk's own depth is bounded too. Each part of the
// strict tree is let go once it is taken over, so a large document is not held twice over.
Json value_of(IjsonValue& value) {
    switch (value.kind) {
        case IjsonKind::null: return Json(nullptr);
        case IjsonKind::boolean: return Json(value.boolean);
        case IjsonKind::number: return number_value(value.text);
        case IjsonKind::string: return Json(std::move(value.text));
        case IjsonKind::array: {
            Json out = Json::array();
            out.get_ref<Json::array_t&>().reserve(value.items.size());
            for (IjsonValue& item : value.items) {
                out.push_back(value_of(item));
                item = IjsonValue{};
            }
            std::vector<IjsonValue>().swap(value.items);
            return out;
        }
        case IjsonKind::object: {
            Json out = Json::object();
            auto& members = out.get_ref<Json::object_t&>();
            members.reserve(value.members.size());
            // Names are unique (the strict reader refuses a repeat), so each is appended as is.
            for (IjsonMember& member : value.members) {
                members.emplace_back(std::move(member.name), value_of(member.value));
                member.value = IjsonValue{};
            }
            std::vector<IjsonMember>().swap(value.members);
            return out;
        }
    }
    return Json(nullptr);
}

// Whether a number's text is an integer past ±(2^53 − 1): no fraction or exponent, and more
// than 16 digits or 16 of them above 9007199254740991.
bool wide_integer_text(std::string_view text) {
    if (text.find_first_of(".eE") != std::string_view::npos) return false;
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    constexpr std::string_view largest = "9007199254740991";
    return text.size() > largest.size() || (text.size() == largest.size() && text > largest);
}

// The first such number in document order, its path left in `path`; the strict reader bounds
// the depth, so the walk's own depth is bounded too.
bool find_wide_integer(const IjsonValue& value, std::string& path) {
    switch (value.kind) {
        case IjsonKind::number: return wide_integer_text(value.text);
        case IjsonKind::array:
            for (std::size_t i = 0; i < value.items.size(); ++i) {
                const std::size_t mark = path.size();
                path += "[" + std::to_string(i) + "]";
                if (find_wide_integer(value.items[i], path)) return true;
                path.resize(mark);
            }
            return false;
        case IjsonKind::object:
            for (const IjsonMember& member : value.members) {
                const std::size_t mark = path.size();
                path += (path.empty() ? "" : ".") + member.name;
                if (find_wide_integer(member.value, path)) return true;
                path.resize(mark);
            }
            return false;
        default: return false;
    }
}

}  // namespace

std::optional<IjsonError> strict_json_fault(std::string_view text) {
    auto read = strict_reading(text);
    if (read) return std::nullopt;
    return read.error();
}

std::string strict_fault_text(const IjsonError& fault) {
    std::string text = fault.message + " at byte " + std::to_string(fault.position);
    if (fault.message == "duplicate member") return text + ": give each name once in an object";
    if (fault.message == "depth") {
        return text + ": nest at most " + std::to_string(kIjsonMaxDepth) + " arrays and objects";
    }
    return text;
}

namespace {

// `wide_integer`, when given, is set as read_json_text's second form says.
Result<Json> json_text_reading(std::string_view text, std::optional<std::string>* wide_integer) {
    // A text the strict reader takes, the general reader takes alike: build its value from the
    // strict reading, which is several times faster than reading the text again.
    auto strict = strict_reading(text);
    if (strict) {
        if (std::string path; wide_integer != nullptr && find_wide_integer(*strict, path)) {
            *wide_integer = std::move(path);
        }
        return value_of(*strict);
    }
    const IjsonError& fault = strict.error();
    if (fault.message == "duplicate member" || fault.message == "depth") return fail(strict_fault_text(fault));
    auto value = general_reading(text);
    // The general reader's words describe its own faults best; a text that only the strict
    // reader refuses is refused all the same, so no document passes the bounds above unseen.
    if (value) return fail(strict_fault_text(fault));
    return value;
}

}  // namespace

Result<Json> read_json_text(std::string_view text) { return json_text_reading(text, nullptr); }

Result<Json> read_json_text(std::string_view text, std::optional<std::string>& wide_integer) {
    wide_integer.reset();
    return json_text_reading(text, &wide_integer);
}

}  // namespace vop
