// The target document "vop.rodavar.target/1": read into a record (every object admits only its
// listed members, every number checked where it stands), written back in the one member order,
// and named by its identity, the plain BLAKE3 hash of the written document's RFC 8785 text.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "targets/target.hpp"

namespace vop::targets {

using Json = nlohmann::ordered_json;

inline constexpr const char* kTargetFormat = "vop.rodavar.target/1";

// The record, or the first fault's message. The parts go through make_target.
Result<Target> read_target(const Json& value);

// The document, members in their writing order; unset fields left out.
Json target_to_json(const Target& target);

// 64 lower-case hexadecimal digits.
std::string target_digest(const Target& target);

// The same digest from the target's written document (target_to_json), for a caller that has it.
std::string written_target_digest(const Json& document);

}  // namespace vop::targets
