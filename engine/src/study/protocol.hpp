// A study protocol: its name, hypotheses, primary measure, conditions (settings of the
// assistance features), control and seeded analysis; the check that answers the first rule it
// breaks; the requests under which protocols and records are sealed; and the condition a
// participant is assigned from the seal's digest and their identity alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace vop::study {

using Json = nlohmann::ordered_json;

struct StudyMeasure {
    std::string_view name;
    std::string_view what;
    std::string_view pointer;  // its place in a measures document; empty for a top-level member
};

// The eleven study measures in table order.
const std::vector<StudyMeasure>& study_measures();
std::vector<std::string_view> measure_names();
bool is_measure_name(std::string_view name);

// The protocol as given, or the message of the first rule it breaks.
Result<Json> check_protocol(const Json& protocol);

// {"study_protocol": 1}.
Json protocol_seal_request();
// {"study_record": protocol, "participant": participant}.
Json record_seal_request(std::string_view protocol, std::string_view participant);

// {"condition", "flags"} of a checked protocol: BLAKE3 of "{digest}|{participant}", its first
// eight bytes little-endian, modulo the number of conditions.
Result<Json> assign_condition(const Json& protocol, std::string_view digest, std::string_view participant);

// A non-negative integer written without sign, fraction or exponent.
bool is_whole_number(const Json& value);

}  // namespace vop::study
