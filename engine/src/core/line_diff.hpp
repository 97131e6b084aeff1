// The one line diff of two program texts. `diff_lines` answers the pairs of lines it keeps
// (0-based, strictly increasing in both lists): the common head and tail, then Myers' greedy
// shortest edit script over the middle, with deletions taken on ties; a middle that needs more
// than 2000 inserted and deleted lines keeps nothing. `diff_texts` cuts both texts where the
// program reader ends its lines (core/line_ends.hpp: k line ends give k + 1 lines; a carriage
// return before a line feed stays part of its line) and answers the changed runs between kept
// lines. Callers number changes by their place in the answer, so the choice among equally short
// answers is part of the contract. Neither operation fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vop {

struct Hunk {
    std::vector<std::string> removed;
    std::vector<std::string> added;
    std::uint64_t line = 0;  // first old line of the run, 1-based; an insertion: the line it goes before
};

using KeptPair = std::pair<std::size_t, std::size_t>;

// The pieces of a text between its line ends, borrowed from it.
std::vector<std::string_view> split_lines(std::string_view text);

// The line end that follows piece i of `split_lines` in its text ("\n" or a lone "\r"), or
// nothing after the last piece.
std::string_view line_break_after(const std::vector<std::string_view>& lines, std::size_t i);

std::vector<KeptPair> diff_lines(const std::vector<std::string_view>& first, const std::vector<std::string_view>& second);

// One changed run between the kept pairs: old lines [old_begin, old_end) become new lines
// [new_begin, new_end), 0-based; never both empty.
struct DiffRun {
    std::size_t old_begin = 0;
    std::size_t old_end = 0;
    std::size_t new_begin = 0;
    std::size_t new_end = 0;
};

// The gaps between consecutive kept pairs (as `diff_lines` gives them for lists of these
// sizes), the gap before the ends included.
std::vector<DiffRun> runs_between(std::vector<KeptPair> pairs, std::size_t first_size, std::size_t second_size);

// The gaps between consecutive kept pairs of `diff_lines`, the gap before the ends included.
std::vector<DiffRun> diff_runs(const std::vector<std::string_view>& first, const std::vector<std::string_view>& second);

// The run's lines copied out of the two lists.
Hunk hunk_of(const DiffRun& run, const std::vector<std::string_view>& first, const std::vector<std::string_view>& second);

std::vector<Hunk> diff_texts(std::string_view old_text, std::string_view new_text);

}  // namespace vop
