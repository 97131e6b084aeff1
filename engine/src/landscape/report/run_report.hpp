// One run of a program on a member as one JSON object: what ran, what came out, how it
// compares with the exhaustive truth, the declared weights and the program's own checks, a
// verdict with its summary, the work with its priced energy, and the digests to replay it.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "landscape/host/handle.hpp"
#include "landscape/job/record.hpp"
#include "landscape/program/run_mode.hpp"

namespace vop::landscape {

nlohmann::ordered_json run_report(MemberHandle& member, const LandscapeJob& job, const RunMode& mode,
                                  std::uint64_t seed, const RunOutcome& outcome);

// Three decimals, trailing zeros and a trailing point stripped: 0.25, 2.
std::string temperature_text(double t);
// The 64-bit FNV-1a of one byte a cell (cell + 1), as 16 hexadecimal digits.
std::string state_hash(const State& state);
// A double in its shortest decimal form, never with an exponent.
std::string plain_double(double value);

}  // namespace vop::landscape
