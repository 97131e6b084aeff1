// Shots drawn from a probability vector, and the counts document every run that answers shots
// copies into its result.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "run/run.hpp"

namespace vop::run {

// Outcome text to count.
using CountsMap = std::map<std::string, std::uint64_t>;

// One outcome index per shot, ascending (none for an empty vector): uniforms drawn from the
// seed's SplitMix64 stream, sorted, and matched against the normalised cumulative sums; the
// last index takes every uniform left.
std::vector<std::uint64_t> sample_counts(std::span<const double> probabilities, std::uint64_t shots,
                                         std::uint64_t seed);

// {"counts", "distinct_outcomes", "omitted_shots"}: outcomes by count (larger first), then by
// text, at most 65536 of them and at most 2^24 characters listed.
Json counts_json(CountsMap counts);

// Copies each member of a counts document into the result, in the document's order.
void write_counts(Json& result, Json document);

}  // namespace vop::run
