// The taste profile, the whole memory of the taste model: every pick between two programs the
// engine proved the same, with what it measured on both. The caller keeps it as a JSON document;
// it is read strictly (any value of the wrong kind refuses it, with the reader's words) and
// written back whole.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "qasm/elab/context.hpp"
#include "taste/features.hpp"

namespace vop::taste {

using Json = nlohmann::ordered_json;

struct Side {
    std::string digest;
    std::string source;
    FeatureMap features;

    friend bool operator==(const Side&, const Side&) = default;
};

struct Choice {
    Side chosen;
    Side other;
    std::optional<std::string> part;
    std::string task;
    std::string how;
    qasm::ProgramInputs inputs;
    std::uint64_t at = 0;

    friend bool operator==(const Choice&, const Choice&) = default;
};

struct Profile {
    std::uint32_t taste = 1;
    std::string name = "mine";
    std::vector<Choice> choices;

    friend bool operator==(const Profile&, const Profile&) = default;
};

// Objects (members in any order, unknown ones skipped) or arrays of the fields in order.
Result<Profile> read_taste_profile(const Json& value);
Result<std::vector<Choice>> read_choices(const Json& value);
Result<Side> read_side(const Json& value);

void write_side(Json& object, const std::string& member, const Side& side);
Json write_profile(const Profile& profile);

}  // namespace vop::taste
