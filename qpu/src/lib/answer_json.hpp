// A provider's answer read as JSON in work that grows with its size: objects are built by
// appending to their member list with a hashed index of the keys seen, where the reader's own
// insertion would search the list for every key (an answer of a million outcomes took minutes).
// Members keep their order; an object that repeats a key is refused, as is nesting deeper than
// 128 levels. The tree is counted as it grows (its lists, strings, keys and key index, each
// allocation with its heap overhead), and a reading that would hold more than its bound is
// stopped there: with the bound four times the largest answer, an answer at the cap is read
// within five times its size, its own text included, whatever its shape (a list of small
// numbers would take some 24 bytes a value, 12 times its text).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "lib/provider_error.hpp"

namespace vop::qpu {

// Trees hold up to this many times the largest answer, for all the answers read at once.
inline constexpr std::size_t kAnswerTreeFactor = 4;

// The bytes all the trees being read at once may hold: by default four times 256 MiB, set with
// the answers' own bound (set_answers_read_at_once).
void set_answer_trees_bound(std::size_t bytes);
std::size_t answer_trees_bound();

// "the provider's answer would take more than N MiB to read, and was not read: ...".
std::string answer_tree_too_large(std::size_t bound);

// The value, or the reader's message ("nesting deeper than 128 levels" for a deep one, "the key
// \"k\" stands twice in one object; ..." for a repeated key).
// `held`, when given, receives the most bytes the tree held while it was read; `past_bound`,
// when given, whether the reading stopped at the trees' bound.
Result<Json> parse_answer_json(std::string_view text, std::size_t* held = nullptr, bool* past_bound = nullptr);

}  // namespace vop::qpu
