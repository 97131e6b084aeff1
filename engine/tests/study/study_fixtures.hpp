// What the study tests share: a valid protocol, seeded test keys, version histories and
// records sealed under a protocol with the condition the participant is assigned.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "receipt/did_key.hpp"
#include "receipt/receipt.hpp"
#include "study/protocol.hpp"
#include "study/seals.hpp"
#include "versions/records.hpp"

namespace vop::study::testing {

using Json = nlohmann::ordered_json;

// The text is parsed anew on each call, so a test may alter its copy freely. "critique" and
// "control" are the two conditions the tests switch between.
inline Json sample_protocol() {
    return Json::parse(R"({"study": "cost under critique", "hypotheses": ["critique makes edits cheaper"],
        "primary": "ownership", "conditions": [{"name": "control", "flags": {"critique": false}},
        {"name": "critique", "flags": {"critique": true}}], "control": "control",
        "analysis": {"resamples": 200, "seed": 7, "level": 0.95}})");
}

inline SigningKey seeded_test_key(std::uint8_t n) {
    std::array<std::uint8_t, 32> seed{};
    // Byte i is n * 31 + i cut to eight bits: n = 1 gives 31 to 62, and n = 9 starts at 279 - 256
    // = 23. As 31 is odd, different n always give different seeds.
    for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(n * 31 + i);
    return signing_key_from_seed(seed);
}

inline std::string did_of(const SigningKey& key) { return did_key_text(key.public_key); }

inline versions::Version study_version(std::string id, std::vector<std::string> parents, versions::AuthorKind kind,
                                       std::string source, std::uint64_t at = 0) {
    versions::Version v;
    v.id = std::move(id);
    v.parents = std::move(parents);
    v.by.kind = kind;
    // Reads v.parents and not the parameter, which has just been moved from. A version without
    // parents is a start, any other an edit.
    v.how = v.parents.empty() ? versions::How::start : versions::How::edit;
    v.source = std::move(source);
    v.at = at;
    return v;
}

inline Json history_of(const std::vector<versions::Version>& list) {
    // The second argument is the id of the last version in the list, or empty text for an empty
    // list, where back() would be undefined.
    return versions::history_answer(list, list.empty() ? "" : list.back().id)["history"];
}

// A record of the condition the participant is assigned, with one ownership sheet.
inline Json assigned_record(const Json& sealed_protocol, const SigningKey& key, Json ownership) {
    // The protocol must open, since the result is dereferenced unchecked.
    auto opened = open_sealed_protocol(sealed_protocol);
    Json record = Json::object();
    record["protocol"] = opened->digest;
    // The assignment depends on the did of this key, so the record should be sealed with the same
    // key or its condition may not match.
    record["condition"] = (*assign_condition(opened->protocol, opened->digest, did_of(key)))["condition"];
    Json sheet = Json::object();
    sheet["items"] = std::move(ownership);
    record["ownership"] = Json::array({sheet});
    return record;
}

// Expects a record that seal_record accepts, so it must name its protocol as text.
inline Json sealed_for(const Json& record, const SigningKey& key) { return *seal_record(record, key); }

}  // namespace vop::study::testing
