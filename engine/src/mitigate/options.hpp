// The reader of a job's "mitigate" member: a method's name or {"method", …} with its options,
// each given its default and checked against its range whatever the method. Messages begin
// "mitigate: "; the callers add their job code.
#pragma once

#include <cstdint>
#include <string_view>

#include "catalog/catalog.hpp"

namespace vop::mitigate {

using Json = nlohmann::ordered_json;
using run::Extrapolation;
using run::MitigateOptions;

// The six methods, in the order the messages list them.
inline constexpr std::string_view method_names[] = {"zne", "pea", "pec", "cdr", "vd", "readout"};

// The word of a fit: "richardson", "linear" or "exponential".
std::string_view extrapolation_word(Extrapolation extrapolation);

// `value`: the member, present and not null; `default_seed`: the job's seed.
Result<MitigateOptions> read_mitigate_options(const Json& value, std::uint64_t default_seed);

}  // namespace vop::mitigate
