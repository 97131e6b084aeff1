/*
 * Reads histories from JSON into the record structs and writes them back. A record reader starts
 * from a default struct, lists its members in a table of Fields whose lambdas write straight into
 * that struct, and leaves the walk to read_record, which stops at the first problem. Problem text
 * passes up unchanged until a public function puts its prefix on it. Members the writers leave out
 * when empty are optional in the tables, so a written version reads back.
 */
#include "versions/records.hpp"

#include <array>
#include <functional>
#include <span>

#include "json/json_text.hpp"

namespace vop::versions {
namespace {

// Indexed by the enum's value, and read_enum casts the index back, so both tables must keep the
// order of their enums: "agent" is entry 2, as AuthorKind::agent is 2.
constexpr std::array<std::string_view, 5> kind_names{"person", "assistant", "agent", "engine", "origin"};
// These spellings, like the kinds above, also go into the text version_digest hashes, so renaming
// one changes digests as well as the JSON.
constexpr std::array<std::string_view, 4> how_names{"start", "edit", "proposal", "merge"};

// The reader's problem text, or nothing when the value read.
using Problem = std::optional<std::string>;

// What the messages call the two unsigned types.
constexpr std::string_view time_type = "u64";
constexpr std::string_view count_type = "usize";

// One member of a record. The lambda in `read` holds references to the struct being filled, so a
// table must not outlive it.
struct Field {
    std::string_view name;
    bool required;
    std::function<Problem(const Json&)> read;
};

// An object's members are read in the order they come, and names not in the table are skipped.
// Missing fields are looked for only afterwards, in table order, so a bad value is reported ahead
// of a missing one.
Problem read_record(const Json& value, std::string_view record, std::span<const Field> fields) {
    if (value.is_object()) {
        std::vector<bool> seen(fields.size(), false);
        for (const auto& [name, member] : value.items()) {
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (fields[i].name != name) continue;
                if (Problem p = fields[i].read(member)) return p;
                seen[i] = true;
                break;
            }
        }
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].required && !seen[i]) return "missing field `" + std::string(fields[i].name) + "`";
        }
        return std::nullopt;
    }
    if (value.is_array()) {
        // In an array the table's order gives each element its meaning. A By of ["person"] reads,
        // since name is optional, while [] gives "invalid length 0, expected struct By with 2
        // elements".
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i >= value.size()) {
                if (!fields[i].required) continue;
                const std::size_t n = fields.size();
                return "invalid length " + std::to_string(i) + ", expected struct " + std::string(record) + " with " +
                       std::to_string(n) + (n == 1 ? " element" : " elements");
            }
            if (Problem p = fields[i].read(value[i])) return p;
        }
        // Comes after the elements are read, so a bad value among them is reported before the
        // excess length. A By with three elements fails here with length 3.
        if (value.size() > fields.size()) {
            return "invalid length " + std::to_string(value.size()) + ", expected fewer elements in array";
        }
        return std::nullopt;
    }
    return invalid_type_text(value, "struct " + std::string(record));
}

Problem read_string(const Json& value, std::string& out) {
    if (!value.is_string()) return invalid_type_text(value, "a string");
    out = value.get<std::string>();
    return std::nullopt;
}

// Null reads as no value, the same as an absent member, but an empty string is kept as a value.
Problem read_optional_string(const Json& value, std::optional<std::string>& out) {
    if (value.is_null()) {
        out.reset();
        return std::nullopt;
    }
    std::string text;
    if (Problem p = read_string(value, text)) return p;
    out = std::move(text);
    return std::nullopt;
}

// -1 is the right type with a bad value, while 1.5 or "1" is the wrong type, hence the two
// messages. No upper limit such as max_at is applied here.
Problem read_unsigned(const Json& value, std::string_view type, std::uint64_t& out) {
    // A value built in memory may hold a non-negative number as signed.
    if (value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0)) {
        out = value.get<std::uint64_t>();
        return std::nullopt;
    }
    if (value.is_number_integer()) return invalid_value_text(value, type);
    return invalid_type_text(value, type);
}

// After a failure `out` keeps the items read so far: [1, "x"] read as numbers leaves 1 in it. Use
// it only when no problem came back.
template <class Element>
Problem read_list(const Json& value, std::vector<Element>& out, const std::function<Problem(const Json&, Element&)>& read) {
    if (!value.is_array()) return invalid_type_text(value, "a sequence");
    out.clear();
    out.reserve(value.size());
    for (const Json& item : value) {
        Element e{};
        if (Problem p = read(item, e)) return p;
        out.push_back(std::move(e));
    }
    return std::nullopt;
}

template <std::size_t N>
std::string variant_list(const std::array<std::string_view, N>& names) {
    std::string out;
    for (std::size_t i = 0; i < N; ++i) out += (i ? ", `" : "`") + std::string(names[i]) + "`";
    return out;
}

// Accepts "edit" or {"edit": null}. The name is checked before the value, so {"other": 1} is
// reported as an unknown variant and {"edit": 1} as a wrong type. In that last case `out` has
// already been set.
template <class Enum, std::size_t N>
Problem read_enum(const Json& value, const std::array<std::string_view, N>& names, Enum& out) {
    auto by_name = [&](const std::string& name) -> Problem {
        for (std::size_t i = 0; i < N; ++i) {
            if (names[i] == name) {
                out = static_cast<Enum>(i);
                return std::nullopt;
            }
        }
        return "unknown variant `" + name + "`, expected one of " + variant_list(names);
    };
    if (value.is_string()) return by_name(value.get<std::string>());
    if (value.is_object()) {
        // An empty object or one with several keys names no single variant, so it fails before any
        // lookup.
        if (value.size() != 1) return std::string("invalid value: map, expected map with a single key");
        const auto only = value.items().begin();
        if (Problem p = by_name(only.key())) return p;
        if (!only.value().is_null()) return invalid_type_text(only.value(), "unit");
        return std::nullopt;
    }
    return invalid_type_text(value, "string or map");
}

// Null is passed on to read_record and fails there as a wrong type; read_by_argument counts on
// this when "by" is missing.
Problem read_by(const Json& value, By& by) {
    by = By{};
    const Field fields[] = {
        {"kind", true, [&](const Json& v) { return read_enum(v, kind_names, by.kind); }},
        {"name", false, [&](const Json& v) { return read_optional_string(v, by.name); }},
    };
    return read_record(value, "By", fields);
}

Problem read_indices(const Json& value, std::vector<std::uint64_t>& out) {
    return read_list<std::uint64_t>(value, out, [](const Json& v, std::uint64_t& n) { return read_unsigned(v, count_type, n); });
}

// The change numbers in accepted and blocked are not compared with offered or with each other.
Problem read_review(const Json& value, Review& review) {
    review = Review{};
    const Field fields[] = {
        {"proposed", true, [&](const Json& v) { return read_string(v, review.proposed); }},
        {"offered", true, [&](const Json& v) { return read_unsigned(v, count_type, review.offered); }},
        {"accepted", true, [&](const Json& v) { return read_indices(v, review.accepted); }},
        {"blocked", false, [&](const Json& v) { return read_indices(v, review.blocked); }},
    };
    return read_record(value, "Review", fields);
}

// The order of this table is the layout of the array form. A field put in the middle would shift
// the elements after it, so arrays already written stay readable only if a new one goes last and
// is optional.
Problem read_version(const Json& value, Version& version) {
    version = Version{};
    const Field fields[] = {
        {"id", true, [&](const Json& v) { return read_string(v, version.id); }},
        {"parents", false,
         [&](const Json& v) {
             return read_list<std::string>(v, version.parents, [](const Json& e, std::string& s) { return read_string(e, s); });
         }},
        {"source", true, [&](const Json& v) { return read_string(v, version.source); }},
        {"by", true, [&](const Json& v) { return read_by(v, version.by); }},
        {"how", true, [&](const Json& v) { return read_enum(v, how_names, version.how); }},
        {"note", false, [&](const Json& v) { return read_optional_string(v, version.note); }},
        {"review", false,
         [&](const Json& v) -> Problem {
             if (v.is_null()) {
                 version.review.reset();
                 return std::nullopt;
             }
             // Read into a local, so version.review is set only once the whole review has read.
             Review r;
             if (Problem p = read_review(v, r)) return p;
             version.review = std::move(r);
             return std::nullopt;
         }},
        {"at", true, [&](const Json& v) { return read_unsigned(v, time_type, version.at); }},
        {"digest", true, [&](const Json& v) { return read_string(v, version.digest); }},
        {"seal", false,
         [&](const Json& v) -> Problem {
             // A null stored as it is would make the optional hold a value, and log_entries would
             // then report the version as sealed.
             if (v.is_null()) {
                 version.seal.reset();
             } else {
                 version.seal = v;
             }
             return std::nullopt;
         }},
    };
    return read_record(value, "Version", fields);
}

}  // namespace

// The cast is not range checked, so the kind must be one of the declared values; how_name and
// how_display_name need the same.
std::string_view author_kind_name(AuthorKind kind) { return kind_names[static_cast<std::size_t>(kind)]; }
std::string_view how_name(How how) { return how_names[static_cast<std::size_t>(how)]; }

std::string_view how_display_name(How how) {
    static constexpr std::array<std::string_view, 4> display{"Start", "Edit", "Proposal", "Merge"};
    return display[static_cast<std::size_t>(how)];
}

Result<History> read_history(const Json& value) {
    History history;
    const Field fields[] = {
        {"versions", true,
         [&](const Json& v) { return read_list<Version>(v, history.versions, read_version); }},
    };
    // A partly filled history is dropped on failure. An empty object gives "not a history: missing
    // field `versions`".
    if (Problem p = read_record(value, "History", fields)) return fail("not a history: " + *p);
    return history;
}

// version_digest binds this form too, so writing a missing name as null instead of leaving it out
// would change digests.
Json by_json(const By& by) {
    Json out = Json::object();
    out["kind"] = author_kind_name(by.kind);
    if (by.name) out["name"] = *by.name;
    return out;
}

// An empty blocked list is left out, so a review read with "blocked": [] and one read without it
// produce the same JSON, and so the same digest.
Json review_json(const Review& review) {
    Json out = Json::object();
    out["proposed"] = review.proposed;
    out["offered"] = review.offered;
    out["accepted"] = review.accepted;
    if (!review.blocked.empty()) out["blocked"] = review.blocked;
    return out;
}

// Not the form that is hashed: here an absent note or review has no key, while version_digest
// writes null for it.
Json version_json(const Version& version) {
    Json out = Json::object();
    out["id"] = version.id;
    if (!version.parents.empty()) out["parents"] = version.parents;
    out["source"] = version.source;
    out["by"] = by_json(version.by);
    out["how"] = how_name(version.how);
    if (version.note) out["note"] = *version.note;
    if (version.review) out["review"] = review_json(*version.review);
    out["at"] = version.at;
    out["digest"] = version.digest;
    if (version.seal) out["seal"] = *version.seal;
    return out;
}

// The id is copied into the answer without being looked up in `versions`.
Json history_answer(const std::vector<Version>& versions, std::string_view id) {
    Json list = Json::array();
    for (const Version& v : versions) list.push_back(version_json(v));
    Json history = Json::object();
    history["versions"] = std::move(list);
    Json out = Json::object();
    out["history"] = std::move(history);
    out["version"] = std::string(id);
    return out;
}

Result<By> read_by_argument(const Json& args, std::string_view op) {
    Json value = nullptr;
    if (args.is_object()) {
        if (auto found = args.find("by"); found != args.end()) value = *found;
    }
    By by;
    if (Problem p = read_by(value, by)) return fail(std::string(op) + ": by: " + *p);
    return by;
}

// An empty string is returned as a note; make_version is where it is dropped.
std::optional<std::string> note_argument(const Json& args) {
    if (!args.is_object()) return std::nullopt;
    auto found = args.find("note");
    if (found == args.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::string blocked_argument_error(std::string_view op, std::string_view problem) {
    return std::string(op) + ": blocked: " + std::string(problem);
}

// The problem text carries no prefix, so a caller can wrap it, as blocked_argument_error does.
Result<std::vector<std::uint64_t>> read_index_list(const Json& value) {
    std::vector<std::uint64_t> out;
    if (Problem p = read_indices(value, out)) return fail(*p);
    return out;
}

}  // namespace vop::versions
