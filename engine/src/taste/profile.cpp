/*
 * Turns JSON into taste profiles, choice lists and single sides, and turns them back into JSON.
 * Each record reader builds a table of fields whose callbacks write straight into the record being
 * filled, and one shared walker matches the JSON against that table. A fault is a message passed
 * up from the innermost reader until a public read function wraps it in a failed result, so a
 * half-filled record never reaches the caller. The writers emit the object form under the same
 * member names, so a name has to change on both sides together.
 */
#include "taste/profile.hpp"

#include <functional>
#include <limits>
#include <span>

#include "json/json_text.hpp"
#include "qasm/inputs_json.hpp"

namespace vop::taste {
namespace {

// The reader's words for what went wrong, or nothing.
using Fault = std::optional<std::string>;

// One row of a record's table. Its place matters as well as its name: an array document is read by
// position, so reordering rows changes what such a document means.
struct ProfileField {
    const char* name;
    bool required;
    // Captures the caller's record by reference, so a table must not outlive the function that
    // built it.
    std::function<Fault(const Json&)> take;
};

std::string elements_text(std::size_t n) { return std::to_string(n) + (n == 1 ? " element" : " elements"); }

// Reads a record from either form and stops at the first fault. In an object, bad values are met
// in the document's member order, and missing fields are looked for only once the members have
// been read, in table order.
Fault read_fields(const Json& value, const char* record, std::span<const ProfileField> fields) {
    if (value.is_object()) {
        std::vector<char> given(fields.size(), 0);
        for (const auto& [name, member] : value.items()) {
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (name != fields[i].name) continue;
                if (Fault f = fields[i].take(member)) return f;
                given[i] = 1;
            }
        }
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].required && !given[i]) return "missing field `" + std::string(fields[i].name) + "`";
        }
        return std::nullopt;
    }
    if (!value.is_array()) return invalid_type_text(value, std::string("struct ") + record);
    const std::string expected = std::string(", expected struct ") + record + " with " + elements_text(fields.size());
    // Too many elements are refused before any is taken, so the record is still untouched here.
    if (value.size() > fields.size()) return "invalid length " + std::to_string(value.size()) + expected;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i < value.size()) {
            if (Fault f = fields[i].take(value[i])) return f;
        } else if (fields[i].required) {
            // Reports the index of the first required field not supplied, passing over optional
            // ones: a two-element Choice skips `part` at 2 and is refused at `task` with "invalid
            // length 3".
            return "invalid length " + std::to_string(i) + expected;
        }
    }
    return std::nullopt;
}

Fault take_text(const Json& v, std::string& out) {
    if (!v.is_string()) return invalid_type_text(v, "a string");
    out = v.get<std::string>();
    return std::nullopt;
}

// A whole number of zero or more up to `max`; `type` names it in the message.
Fault take_whole(const Json& v, std::uint64_t max, const char* type, std::uint64_t& out) {
    // Tested first because is_number_integer is true for unsigned values too, and reading one
    // above the signed 64-bit range as signed would make it negative.
    if (v.is_number_unsigned()) {
        if (v.get<std::uint64_t>() > max) return invalid_value_text(v, type);
        out = v.get<std::uint64_t>();
        return std::nullopt;
    }
    // Reached by values stored as signed, which may still be positive. A floating-point number,
    // even 1.0, passes neither test and gets the type fault.
    if (v.is_number_integer()) {
        if (v.get<std::int64_t>() < 0) return invalid_value_text(v, type);
        out = static_cast<std::uint64_t>(v.get<std::int64_t>());
        return out > max ? Fault(invalid_value_text(v, type)) : std::nullopt;
    }
    return invalid_type_text(v, type);
}

// The program inputs' own reader, its "inputs: " lead left to the caller.
Fault take_inputs(const Json& v, qasm::ProgramInputs& out) {
    auto read = qasm::program_inputs_of(v);
    if (!read) {
        const std::string& message = read.error();
        constexpr std::string_view lead = "inputs: ";
        return message.rfind(lead, 0) == 0 ? message.substr(lead.size()) : message;
    }
    out = std::move(read).value();
    return std::nullopt;
}

Fault take_features(const Json& v, FeatureMap& out) {
    if (!v.is_object()) return invalid_type_text(v, "a map");
    out.clear();
    for (const auto& [name, x] : v.items()) {
        // Integers are accepted and converted to double; null, strings and booleans are refused.
        if (!x.is_number()) return invalid_type_text(x, "f64");
        out[name] = x.get<double>();
    }
    return std::nullopt;
}

Fault take_side(const Json& v, Side& side) {
    side = Side{};
    const ProfileField fields[] = {
        {"digest", true, [&](const Json& x) { return take_text(x, side.digest); }},
        {"source", true, [&](const Json& x) { return take_text(x, side.source); }},
        {"features", true, [&](const Json& x) { return take_features(x, side.features); }},
    };
    return read_fields(v, "Side", fields);
}

Fault take_choice(const Json& v, Choice& choice) {
    // The defaults count here: an absent `part`, `inputs` or `at` runs no callback and so stays
    // none, empty or 0.
    choice = Choice{};
    const ProfileField fields[] = {
        {"chosen", true, [&](const Json& x) { return take_side(x, choice.chosen); }},
        {"other", true, [&](const Json& x) { return take_side(x, choice.other); }},
        {"part", false,
         [&](const Json& x) -> Fault {
             // An explicit null means the same as leaving the member out.
             if (x.is_null()) {
                 choice.part.reset();
                 return std::nullopt;
             }
             std::string text;
             if (Fault f = take_text(x, text)) return f;
             choice.part = std::move(text);
             return std::nullopt;
         }},
        {"task", true, [&](const Json& x) { return take_text(x, choice.task); }},
        {"how", true, [&](const Json& x) { return take_text(x, choice.how); }},
        {"inputs", false, [&](const Json& x) { return take_inputs(x, choice.inputs); }},
        {"at", false,
         [&](const Json& x) { return take_whole(x, std::numeric_limits<std::uint64_t>::max(), "u64", choice.at); }},
    };
    return read_fields(v, "Choice", fields);
}

// On a fault `out` still holds the choices read before it, so the caller has to discard it, as
// both callers here do by returning a failure.
Fault take_choices(const Json& v, std::vector<Choice>& out) {
    if (!v.is_array()) return invalid_type_text(v, "a sequence");
    out.clear();
    out.reserve(v.size());
    for (const Json& item : v) {
        Choice c;
        if (Fault f = take_choice(item, c)) return f;
        out.push_back(std::move(c));
    }
    return std::nullopt;
}

}  // namespace

Result<Profile> read_taste_profile(const Json& value) {
    Profile profile;
    profile.name.clear();
    // take_whole writes 64 bits, so the number lands here first. Its limit is the 32-bit maximum,
    // which makes the later narrowing cast lossless.
    std::uint64_t form = 0;
    const ProfileField fields[] = {
        {"taste", true, [&](const Json& x) { return take_whole(x, std::numeric_limits<std::uint32_t>::max(), "u32", form); }},
        {"name", true, [&](const Json& x) { return take_text(x, profile.name); }},
        {"choices", true, [&](const Json& x) { return take_choices(x, profile.choices); }},
    };
    if (Fault f = read_fields(value, "Profile", fields)) return fail(*f);
    profile.taste = static_cast<std::uint32_t>(form);
    return profile;
}

Result<std::vector<Choice>> read_choices(const Json& value) {
    std::vector<Choice> choices;
    if (Fault f = take_choices(value, choices)) return fail(*f);
    return choices;
}

Result<Side> read_side(const Json& value) {
    Side side;
    if (Fault f = take_side(value, side)) return fail(*f);
    return side;
}

// Replaces `member` if the object already has it. The ordered JSON keeps members as they were
// first assigned, so the order of these statements is the order in the document.
void write_side(Json& object, const std::string& member, const Side& side) {
    Json out = Json::object();
    out["digest"] = side.digest;
    out["source"] = side.source;
    Json features = Json::object();
    for (const auto& [name, x] : side.features) features[name] = x;
    out["features"] = std::move(features);
    object[member] = std::move(out);
}

Json write_profile(const Profile& profile) {
    Json out = Json::object();
    out["taste"] = profile.taste;
    out["name"] = profile.name;
    Json choices = Json::array();
    for (const Choice& c : profile.choices) {
        Json entry = Json::object();
        write_side(entry, "chosen", c.chosen);
        write_side(entry, "other", c.other);
        // Left out when there is none, as are empty inputs below; the reader's defaults restore
        // both, while `at` is written even when it is 0.
        if (c.part) entry["part"] = *c.part;
        entry["task"] = c.task;
        entry["how"] = c.how;
        if (!c.inputs.empty()) {
            Json inputs = Json::object();
            for (const auto& [name, n] : c.inputs) inputs[name] = n;
            entry["inputs"] = std::move(inputs);
        }
        entry["at"] = c.at;
        choices.push_back(std::move(entry));
    }
    out["choices"] = std::move(choices);
    return out;
}

}  // namespace vop::taste
