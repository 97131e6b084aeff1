// A program's version history as the page keeps it: the records, their JSON form in both
// directions and the reader with its exact messages. Reading checks the form only (records may
// be objects, or arrays of their members in order; an enumeration may be a one-key object whose
// value is null); whether a history holds together is the history check's to say.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace vop::versions {

using Json = nlohmann::ordered_json;

enum class AuthorKind : std::uint8_t { person, assistant, agent, engine, origin };
enum class How : std::uint8_t { start, edit, proposal, merge };

std::string_view author_kind_name(AuthorKind kind);
std::string_view how_name(How how);
// "Start", "Edit", "Proposal", "Merge": how a problem message names the step.
std::string_view how_display_name(How how);

struct By {
    AuthorKind kind = AuthorKind::person;
    std::optional<std::string> name;

    friend bool operator==(const By&, const By&) = default;
};

struct Review {
    std::string proposed;
    std::uint64_t offered = 0;
    std::vector<std::uint64_t> accepted;
    std::vector<std::uint64_t> blocked;

    friend bool operator==(const Review&, const Review&) = default;
};

struct Version {
    std::string id;
    std::vector<std::string> parents;
    std::string source;
    By by;
    How how = How::start;
    std::optional<std::string> note;
    std::optional<Review> review;
    std::uint64_t at = 0;
    std::string digest;
    std::optional<Json> seal;  // held verbatim
};

struct History {
    std::vector<Version> versions;
};

// "not a history: {problem}".
Result<History> read_history(const Json& value);

Json by_json(const By& by);
Json review_json(const Review& review);
Json version_json(const Version& version);
// {"history": {"versions": [...]}, "version": id}.
Json history_answer(const std::vector<Version>& versions, std::string_view id);

// The arguments' "by" (missing: null), or "{op}: by: {problem}".
Result<By> read_by_argument(const Json& args, std::string_view op);
// The arguments' "note" when it is a string; anything else is no note.
std::optional<std::string> note_argument(const Json& args);
// "{op}: blocked: {problem}".
std::string blocked_argument_error(std::string_view op, std::string_view problem);
// A list of change numbers, or the reader's problem text.
Result<std::vector<std::uint64_t>> read_index_list(const Json& value);

}  // namespace vop::versions
