/*
 * Judges a finished state against the check line of a program, and measures how far apart two
 * words are. evaluate_check_line picks the judge for the kind of check held in the variant, and
 * each judge returns a sentence, the kind's name and whether the check passed. The word distance
 * is separate and works on decoded characters, not bytes.
 */
#include "landscape/program/check_lines.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/utf8.hpp"

namespace vop::landscape {

namespace check_detail {

// Cells past the end read as 0, so a line that does not fit cannot read outside the state.
std::int8_t cell_at(const State& s, std::uint64_t i) { return i < s.size() ? s[i] : 0; }

CheckResult judge_different(const DifferentCheck& check, const State& s) {
    std::uint64_t same = 0;
    // A pair lying wholly past the end of the state reads as 0 and 0, and so counts as the same.
    for (const auto& [i, j] : check.pairs) same += cell_at(s, i) == cell_at(s, j);
    const std::string pairs = std::to_string(check.pairs.size());
    if (same == 0) return {"All " + pairs + " pairs that must differ do differ.", "different", true};
    return {std::to_string(same) + " of " + pairs + " pairs that must differ are the same.", "different", false};
}

CheckResult judge_permutation(const PermutationCheck& check, const State& s) {
    const std::uint64_t k = check.side;
    std::uint64_t rows = 0, columns = 0, minus = 0;
    for (std::uint64_t r = 0; r < k; ++r) {
        std::uint64_t row_choices = 0, column_choices = 0;
        for (std::uint64_t c = 0; c < k; ++c) {
            row_choices += cell_at(s, r * k + c) == 1;
            // Swapping the indices lets one pass count row r and column r together. For side 2 and
            // the state 1, 0, 1, 0 both rows hold one choice, but column 0 holds two and column 1
            // none, so 0 rows and 2 columns are reported.
            column_choices += cell_at(s, c * k + r) == 1;
        }
        rows += row_choices != 1;
        columns += column_choices != 1;
    }
    // Runs over the whole state, so a minus beyond the grid also fails the check.
    for (std::int8_t cell : s) minus += cell == -1;
    const std::string grid = std::to_string(k) + "×" + std::to_string(k);
    if (rows == 0 && columns == 0 && minus == 0)
        return {"Every row and column of the " + grid + " grid has exactly one choice.", "permutation", true};
    std::string minus_part;
    if (minus == 1) minus_part = ", and 1 cell holds a minus, which an assignment has no meaning for";
    else if (minus > 1)
        minus_part = ", and " + std::to_string(minus) + " cells hold a minus, which an assignment has no meaning for";
    return {"This is not a valid assignment on the " + grid + " grid: " + std::to_string(rows) + " rows and " +
                std::to_string(columns) + " columns do not have exactly one choice" + minus_part + ".",
            "permutation", false};
}

// std::to_string has no overload for 128-bit integers, so digits are taken from the low end and
// then reversed.
std::string u128_text(unsigned __int128 value) {
    if (value == 0) return "0";
    std::string digits;
    while (value > 0) {
        digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}

CheckResult judge_balance(const BalanceCheck& check, const State& s) {
    __int128 sum = 0;
    const std::size_t count = std::min(check.numbers.size(), s.size());
    // A cell of +1 puts its number in one pile and -1 in the other. Numbers 3, 5, 8 with cells 1,
    // 0, -1 sum to -5, reported as a difference of 5 with 1 number left out.
    for (std::size_t i = 0; i < count; ++i) sum += static_cast<__int128>(s[i]) * check.numbers[i];
    std::uint64_t left = 0;
    for (std::int8_t cell : s) left += cell == 0;
    if (sum == 0 && left == 0) return {"The two piles are equal, and every number is used.", "balance", true};
    const unsigned __int128 size = sum < 0 ? static_cast<unsigned __int128>(-sum) : static_cast<unsigned __int128>(sum);
    return {"The two piles differ by " + u128_text(size) + ", and " + std::to_string(left) + " numbers were left out.",
            "balance", false};
}

CheckResult judge_matches(const MatchesCheck& check, const State& s) {
    const std::size_t count = std::min(check.planted.size(), s.size());
    std::uint64_t direct = 0, mirror = 0;
    for (std::size_t i = 0; i < count; ++i) {
        direct += s[i] != check.planted[i];
        // The state with every sign flipped is accepted too, and the nearer of the two gives the
        // count: planted 1, -1, 0 against -1, 1, 1 has 3 direct and 1 mirrored mismatch, so 1
        // place is reported.
        mirror += s[i] != -check.planted[i];
    }
    if (count == 0 || direct == 0 || mirror == 0) return {"This matches the planted answer.", "matches", true};
    return {"This differs from the planted answer in " + std::to_string(std::min(direct, mirror)) + " places.",
            "matches", false};
}

std::vector<char32_t> scalar_values(std::string_view text) {
    std::vector<char32_t> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t code = 0;
        std::size_t length = utf8_decode(text, pos, code);
        if (length == 0) {  // a stray byte counts as one character
            code = static_cast<unsigned char>(text[pos]);
            length = 1;
        }
        out.push_back(code);
        pos += length;
    }
    return out;
}

}  // namespace check_detail

const char* check_kind_name(const CheckLine& line) {
    // The cases follow the order of the alternatives in CheckLine, so reordering the variant would
    // change the names without a compile error.
    switch (line.index()) {
    case 0: return "different";
    case 1: return "permutation";
    case 2: return "balance";
    default: return "matches";
    }
}

CheckResult evaluate_check_line(const CheckLine& line, const State& state) {
    using namespace check_detail;
    if (const auto* c = std::get_if<DifferentCheck>(&line)) return judge_different(*c, state);
    if (const auto* c = std::get_if<PermutationCheck>(&line)) return judge_permutation(*c, state);
    if (const auto* c = std::get_if<BalanceCheck>(&line)) return judge_balance(*c, state);
    // std::get throws if the variant holds something else, so a new kind of check needs its own
    // branch above.
    return judge_matches(std::get<MatchesCheck>(line), state);
}

// Edit distance with insertions, deletions and substitutions at cost 1, kept in a single row:
// "cat" to "cart" gives 1. An empty word skips the main loop and gives the candidate's length.
WordDistance word_distance(std::string_view word, std::string_view candidate) {
    const auto a = check_detail::scalar_values(word);
    const auto b = check_detail::scalar_values(candidate);
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The old row[j] is saved before it is overwritten, because it is the diagonal
            // neighbour of the next column.
            const std::size_t above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return {std::string(candidate), row[b.size()]};
}

}  // namespace vop::landscape
