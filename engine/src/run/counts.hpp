// Shots drawn from a probability vector, and the counts document every run that answers shots
// copies into its result.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "catalog/run_method.hpp"
#include "sim/frame/frame.hpp"
#include "sim/statevector/state.hpp"

namespace vop::run {

// Outcome text to count.
using CountsMap = std::map<std::string, std::uint64_t>;

// One outcome index per shot, ascending (none for an empty vector): uniforms drawn from the
// seed's SplitMix64 stream, sorted, and matched against the normalised cumulative sums; the
// last index takes every uniform left.
std::vector<std::uint64_t> sample_counts(std::span<const double> probabilities, std::uint64_t shots,
                                         std::uint64_t seed);
// The same from the draws `sv_draws(shots, seed)` answers, taken beforehand.
std::vector<std::uint64_t> sample_counts_from(std::span<const double> probabilities, std::span<const SvDraw> draws);

// {"counts", "distinct_outcomes", "omitted_shots"}: outcomes by count (larger first), then by
// text, at most 65536 of them and at most 2^24 characters listed.
Json counts_json(CountsMap counts);

// The same document from tallies of packed words of one width, with `text_of` called only for the rows it
// lists; the rows (PackedCounts, of sim/frame) may repeat. Words must order as their texts do (compared from the last word down, as unsigned
// numbers) and be equal exactly when their texts are; every text is `length` characters. The
// rows are taken: all but the listed ones are released before the first text is made.
Json counts_json_of_packed(PackedCounts rows, std::uint64_t length,
                           const std::function<std::string(std::span<const std::uint64_t>)>& text_of);
Json counts_json_of_words(std::vector<OutcomeCount> rows, std::uint64_t length,
                          const std::function<std::string(std::span<const std::uint64_t>)>& text_of);

// Copies each member of a counts document into the result, in the document's order.
void write_counts(Json& result, Json document);

}  // namespace vop::run
