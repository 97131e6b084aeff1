/*
 * Finds the figures written in a text, in digits of several scripts, English number words or
 * Chinese numerals, and reports where each starts and ends and how it is written. The scan walks
 * forward from the caller's index; where a figure may start it hands over to the reader for words,
 * numerals or digits, which returns a WrittenNumber or nothing. Several shared helpers return the
 * position past what they matched, or the position they were given when nothing matched, so their
 * callers compare the two. No amount is worked out: the result holds positions, flags and a digit
 * count. The caller's index is the one state kept between calls.
 */
#include "answer/number_forms.hpp"

#include <array>
#include <string>

namespace vop::answer {

namespace {

// The zero of each script whose digits are read: each script's digits run from its zero.
constexpr std::array<char32_t, 10> number_forms_zeros{U'0', U'\uFF10', U'\u0660', U'\u06F0', U'\u0966',
                                                      U'\u09E6', U'\u0AE6', U'\u0E50', U'\u1040', U'\u0BE6'};

// ASCII alone: accented letters and Chinese characters end a letter run and do not count as part
// of a word.
bool number_forms_ascii_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool number_forms_digit(char32_t c) { return written_digit_value(c) >= 0; }
bool number_forms_sign(char32_t c) { return c == U'-' || c == U'+' || c == U'\u2212' || c == U'\uFF0D'; }
bool number_forms_point(char32_t c) { return c == U'.' || c == U'\uFF0E' || c == U'\u066B'; }
bool number_forms_comma(char32_t c) { return c == U',' || c == U'\uFF0C' || c == U'\u066C'; }
bool number_forms_percent(char32_t c) { return c == U'%' || c == U'\uFF05' || c == U'\u066A'; }
bool number_forms_vulgar(char32_t c) { return c == U'\u00BC' || c == U'\u00BD' || c == U'\u00BE' || (c >= U'\u2150' && c <= U'\u215E'); }
bool number_forms_superscript(char32_t c) {
    return c == U'\u2070' || c == U'\u00B9' || c == U'\u00B2' || c == U'\u00B3' || (c >= U'\u2074' && c <= U'\u2079');
}

// Where a figure may not start right after: a word or a figure of its own ("H2", "x_1", "q[0]").
bool number_forms_blocks(char32_t before) {
    // Letters outside ASCII do not block, so a figure may follow Chinese text with no space: in
    // 约50 the 50 is read.
    return number_forms_ascii_letter(before) || number_forms_digit(before) || before == U'_' || before == U'[';
}

// Returns a count of digits, not a position, unlike number_forms_letters_from; callers add it to
// `at` themselves. At or past the end of the text the count is 0.
std::size_t number_forms_digits_from(std::u32string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && number_forms_digit(text[end])) ++end;
    return end - at;
}

// The value serves for comparisons with 0 and 10 and is not summed or multiplied, so "two hundred"
// is never turned into 200.
struct NumberWord {
    std::u32string_view word;
    int value;  // -1 for a fraction word
};

// "half" and "quarter" stand here and in the list of parts: here they are figures on their own,
// there they follow an article or a count. Words are compared whole, so the order of the entries
// does not matter.
constexpr NumberWord number_forms_words[] = {
    {U"zero", 0}, {U"one", 1}, {U"two", 2}, {U"three", 3}, {U"four", 4}, {U"five", 5}, {U"six", 6},
    {U"seven", 7}, {U"eight", 8}, {U"nine", 9}, {U"ten", 10}, {U"eleven", 11}, {U"twelve", 12},
    {U"thirteen", 13}, {U"fourteen", 14}, {U"fifteen", 15}, {U"sixteen", 16}, {U"seventeen", 17},
    {U"eighteen", 18}, {U"nineteen", 19}, {U"twenty", 20}, {U"thirty", 30}, {U"forty", 40}, {U"fifty", 50},
    {U"sixty", 60}, {U"seventy", 70}, {U"eighty", 80}, {U"ninety", 90}, {U"hundred", 100},
    {U"thousand", 1000}, {U"million", 1000000}, {U"billion", 1000000000}, {U"half", -1}, {U"halves", -1},
    {U"quarter", -1}, {U"quarters", -1}, {U"dozen", 12},
};

// Fraction words read only after "a", "one" or another number word ("a third", "two fifths"):
// alone they are ordinals ("the third qubit").
constexpr std::u32string_view number_forms_parts[] = {
    U"third", U"thirds", U"fourth", U"fourths", U"fifth", U"fifths", U"sixth", U"sixths", U"seventh",
    U"sevenths", U"eighth", U"eighths", U"ninth", U"ninths", U"tenth", U"tenths", U"half", U"halves",
    U"quarter", U"quarters",
};

// Folding ASCII capitals is enough, since both word lists hold lower-case ASCII.
char32_t number_forms_lower(char32_t c) { return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c; }

// The number word of the ASCII letters [at, end), or nothing.
const NumberWord* number_forms_word(std::u32string_view text, std::size_t at, std::size_t end) {
    for (const NumberWord& w : number_forms_words) {
        // The length test comes first: it keeps text[at + k] inside [at, end) and stops "ten" from
        // matching the head of "tenth".
        if (w.word.size() != end - at) continue;
        bool same = true;
        for (std::size_t k = 0; k < w.word.size() && same; ++k) same = number_forms_lower(text[at + k]) == w.word[k];
        if (same) return &w;
    }
    return nullptr;
}

// Returns a position, equal to `at` when no letter stands there; an empty run matches no word in
// either list.
std::size_t number_forms_letters_from(std::u32string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && number_forms_ascii_letter(text[end])) ++end;
    return end;
}

bool number_forms_same_word(std::u32string_view text, std::size_t at, std::size_t end, std::u32string_view word) {
    if (end - at != word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
        if (number_forms_lower(text[at + k]) != word[k]) return false;
    }
    return true;
}

// A fraction word starting at `at` ("thirds"): the position past it, or `at` itself.
std::size_t number_forms_part_word(std::u32string_view text, std::size_t at) {
    // The whole letter run must equal the part, so "thirdly" is not taken for "third".
    const std::size_t end = number_forms_letters_from(text, at);
    for (std::u32string_view part : number_forms_parts) {
        if (number_forms_same_word(text, at, end, part)) return end;
    }
    return at;
}

// " percent" or " per cent" right after a number: the position past it, or `at` itself.
std::size_t number_forms_percent_word(std::u32string_view text, std::size_t at) {
    // `at` may equal the text's size but not pass it, because substr throws beyond the end. At
    // most one plain space is skipped, and the comparison is exact, so "Percent" with a capital is
    // not matched.
    std::size_t k = at;
    if (k < text.size() && text[k] == U' ') ++k;
    for (std::u32string_view word : {std::u32string_view(U"percent"), std::u32string_view(U"per cent")}) {
        if (text.substr(k, word.size()) != word) continue;
        const std::size_t past = k + word.size();
        // A letter right after means a longer word: "5 percentage points" leaves the 5 without a
        // percent mark.
        if (past < text.size() && number_forms_ascii_letter(text[past])) continue;
        return past;
    }
    return at;
}

bool number_forms_gap(char32_t c) { return c == U' ' || c == U'\u00A0' || c == U'\u2009' || c == U'\u202F'; }

// Works from n.end, so a reader must set that before calling. It takes one percent form at most,
// moves n.end past it and sets `percent`; with none there, n stays as it was. The per mille sign
// sets the same flag as the percent sign.
void number_forms_close(std::u32string_view text, WrittenNumber& n) {
    if (n.end < text.size() && (number_forms_percent(text[n.end]) || text[n.end] == U'\u2030')) {
        n.percent = true;
        ++n.end;
        return;
    }
    // "99 %": the sign set apart by a space belongs to the number.
    if (n.end + 1 < text.size() && number_forms_gap(text[n.end]) &&
        (number_forms_percent(text[n.end + 1]) || text[n.end + 1] == U'\u2030')) {
        n.percent = true;
        n.end += 2;
        return;
    }
    const std::size_t past = number_forms_percent_word(text, n.end);
    if (past != n.end) {
        n.percent = true;
        n.end = past;
    }
}

// Number words, hyphens and spaces joining them ("twenty-one", "two hundred").
std::optional<WrittenNumber> number_forms_read_words(std::u32string_view text, std::size_t at) {
    std::size_t end = number_forms_letters_from(text, at);
    const NumberWord* first = number_forms_word(text, at, end);
    // The first word decides: "often" is one letter run and no number word, so the "ten" inside it
    // is not found.
    if (first == nullptr) return std::nullopt;
    WrittenNumber n;
    n.start = at;
    n.end = end;
    n.word = true;
    // "half" and "quarter" carry -1, so they set `fraction` here and the loop below is skipped.
    n.fraction = first->value < 0;
    n.word_ten_or_more = first->value >= 10;
    int last = first->value;
    // Each turn takes one separator and one word. For "twenty-one", `last` goes from 20 to 1 and
    // n.end moves past "one"; a following word that is no number, such as "qubits", ends the loop
    // with n.end still before the space.
    while (first->value >= 0 && n.end < text.size() && (text[n.end] == U'-' || text[n.end] == U' ')) {
        const std::size_t next = n.end + 1;
        // Must be followed by a check of the word found: after a double space or at the end of the
        // text the run is empty, next_end equals next, and no word matches.
        const std::size_t next_end = number_forms_letters_from(text, next);
        // "two thirds", "one fifth": a count of parts.
        if (text[n.end] == U' ' && last >= 1 && last < 10 && number_forms_part_word(text, next) != next) {
            n.end = number_forms_part_word(text, next);
            n.fraction = true;
            break;
        }
        // "zero point seven three": digit words after "point".
        if (text[n.end] == U' ' && last >= 0 && last < 10 && number_forms_same_word(text, next, next_end, U"point")) {
            // `k` walks the digit words while `past` keeps the end of the last one accepted. In
            // "zero point seven three" it moves past "seven", then past "three".
            std::size_t k = next_end;
            std::size_t past = n.end;
            while (k < text.size() && text[k] == U' ') {
                const std::size_t digit_end = number_forms_letters_from(text, k + 1);
                const NumberWord* digit = number_forms_word(text, k + 1, digit_end);
                // Digit words after the point are single digits; "zero point twenty" therefore
                // takes none.
                if (digit == nullptr || digit->value < 0 || digit->value > 9) break;
                past = digit_end;
                k = digit_end;
            }
            // No digit word followed "point", as in "at one point we": the figure ends before
            // "point" and stays whole.
            if (past == n.end) break;
            n.end = past;
            n.fraction = true;
            break;
        }
        const NumberWord* more = number_forms_word(text, next, next_end);
        // A fraction word not taken as a part above ends the figure: "ten half" stops after "ten".
        if (more == nullptr || more->value < 0) break;
        n.end = next_end;
        last = more->value;
        n.word_ten_or_more = true;  // two number words together are worth ten or more
    }
    // Reached from each way out of the loop, so "twenty percent" gets its mark: "percent" is no
    // number word, the loop stops, and n.end still stands before the space.
    number_forms_close(text, n);
    return n;
}

// "a third", "a half", "a dozen", "an eighth": the article and the word, read as one figure.
std::optional<WrittenNumber> number_forms_read_article(std::u32string_view text, std::size_t at) {
    const std::size_t end = number_forms_letters_from(text, at);
    if (!number_forms_same_word(text, at, end, U"a") && !number_forms_same_word(text, at, end, U"an")) return std::nullopt;
    // One plain space must join the article and its word.
    if (end >= text.size() || text[end] != U' ') return std::nullopt;
    const std::size_t word = end + 1;
    const std::size_t word_end = number_forms_letters_from(text, word);
    WrittenNumber n;
    n.start = at;
    n.word = true;
    if (number_forms_part_word(text, word) != word) {
        n.end = word_end;
        n.fraction = true;
    } else if (number_forms_same_word(text, word, word_end, U"dozen")) {
        n.end = word_end;
        n.word_ten_or_more = true;
    } else {
        // "a hundred" ends here: the article is no figure, and the scan reads "hundred" by itself
        // later.
        return std::nullopt;
    }
    number_forms_close(text, n);
    return n;
}

// Chinese numerals: digits 零 to 九 and 两, the units 十 百 千 万 亿, a decimal 点, and the
// forms 百分之 (percent), 分之 (a fraction), 成 (tenths) and 一半 (a half).
int number_forms_han_digit(char32_t c) {
    constexpr std::u32string_view digits = U"零一二三四五六七八九";
    // The place in the string is the digit's value, 零 at 0 up to 九 at 9, so the order of the
    // characters must be kept.
    if (const auto at = digits.find(c); at != std::u32string_view::npos) return static_cast<int>(at);
    if (c == U'〇') return 0;
    if (c == U'两') return 2;
    return -1;
}
bool number_forms_han_unit(char32_t c) { return c == U'十' || c == U'百' || c == U'千' || c == U'万' || c == U'亿'; }
bool number_forms_han(char32_t c) { return number_forms_han_digit(c) >= 0 || number_forms_han_unit(c); }

// The numeral run from `at` and whether it holds a unit (worth ten or more).
std::size_t number_forms_han_run(std::u32string_view text, std::size_t at, bool& unit) {
    // `unit` is an output and is reset here, so what the caller had in it does not matter.
    std::size_t k = at;
    unit = false;
    while (k < text.size() && number_forms_han(text[k])) {
        unit = unit || number_forms_han_unit(text[k]);
        ++k;
    }
    return k;
}

// Words that hold a numeral and no figure: 十分 (very), 万一 (in case), 一些 (some), 一起 …
bool number_forms_han_word(std::u32string_view text, std::size_t at) {
    for (std::u32string_view word : {std::u32string_view(U"十分"), std::u32string_view(U"万一"), std::u32string_view(U"一些"),
                                     std::u32string_view(U"一起"), std::u32string_view(U"一样"), std::u32string_view(U"一直"),
                                     std::u32string_view(U"千万"), std::u32string_view(U"一定"), std::u32string_view(U"一般")}) {
        // Only the start at `at` is compared; substr shortens at the end of the text, so a cut-off
        // word simply differs.
        if (text.substr(at, word.size()) == word) {
            // 十分之一 is a tenth.
            return !(word == U"十分" && text.substr(at + 2, 1) == U"之");
        }
    }
    return false;
}

std::optional<WrittenNumber> number_forms_read_han(std::u32string_view text, std::size_t at) {
    WrittenNumber n;
    n.start = at;
    n.word = true;
    // Tested before the plain numeral run: 百 is itself a unit, so 百分之五 would otherwise be read as
    // a fraction with 百 as its denominator. Here the run starts after the three characters, and 五
    // ends the figure with `percent` set.
    if (text.substr(at, 3) == U"百分之" || text.substr(at, 3) == U"千分之") {
        bool unit = false;
        std::size_t k = number_forms_han_run(text, at + 3, unit);
        // 百分之 with no numeral after it is no figure; the caller then skips the run holding 百
        // alone.
        if (k == at + 3) return std::nullopt;
        if (k + 1 < text.size() && text[k] == U'点' && number_forms_han_digit(text[k + 1]) >= 0) {
            ++k;
            while (k < text.size() && number_forms_han_digit(text[k]) >= 0) ++k;
        }
        n.end = k;
        n.percent = true;
        return n;
    }
    // Taken before the run, which would otherwise stop after 一 and report a plain one.
    if (text.substr(at, 2) == U"一半") {
        n.end = at + 2;
        n.fraction = true;
        return n;
    }
    if (number_forms_han_word(text, at)) return std::nullopt;
    bool unit = false;
    std::size_t k = number_forms_han_run(text, at, unit);
    if (k == at) return std::nullopt;
    // Two numerals count as ten or more even without a unit, as in 二五.
    n.word_ten_or_more = unit || k - at >= 2;
    // The denominator comes first in Chinese: in 三分之一 the run is 三 and the second run 一, and the
    // figure covers all four characters. If no numeral follows 分之, the figure stays the first run.
    if (text.substr(k, 2) == U"分之") {
        bool more = false;
        const std::size_t past = number_forms_han_run(text, k + 2, more);
        if (past > k + 2) {
            n.end = past;
            n.fraction = true;
            return n;
        }
    }
    // A digit must follow 点, so 三点 keeps 三 as a whole number while 零点五 is read as a fraction.
    if (k + 1 < text.size() && text[k] == U'点' && number_forms_han_digit(text[k + 1]) >= 0) {
        ++k;
        while (k < text.size() && number_forms_han_digit(text[k]) >= 0) ++k;
        n.fraction = true;
    } else if (k < text.size() && text[k] == U'成' && !unit && k - at == 1) {
        ++k;
        n.percent = true;
    }
    n.end = k;
    if (!n.fraction && !n.percent && k < text.size() && number_forms_percent(text[k])) {
        n.percent = true;
        ++n.end;
    }
    return n;
}

// An exponent after a mantissa ending at `at`: "e-4", " × 10^-4", "·10⁻⁴"; the position past it,
// or `at` itself.
std::size_t number_forms_exponent(std::u32string_view text, std::size_t at) {
    if (at < text.size() && (text[at] == U'e' || text[at] == U'E')) {
        std::size_t k = at + 1;
        if (k < text.size() && number_forms_sign(text[k])) ++k;
        const std::size_t digits = number_forms_digits_from(text, k);
        // Letters after the digits undo the exponent, so "2e3x" gives no exponent; "5eV" has no
        // digits after the "e" and gives none either.
        if (digits > 0 && !(k + digits < text.size() && number_forms_ascii_letter(text[k + digits]))) return k + digits;
        return at;
    }
    std::size_t k = at;
    if (k < text.size() && text[k] == U' ') ++k;
    if (k >= text.size() || !(text[k] == U'\u00D7' || text[k] == U'\u00B7' || text[k] == U'*' || text[k] == U'x')) return at;
    ++k;
    if (k < text.size() && text[k] == U' ') ++k;
    // Without "10" after the mark this is a product or a size: in "3 x 4" the 3 and the 4 stay
    // separate figures.
    if (text.substr(k, 2) != U"10") return at;
    k += 2;
    if (k < text.size() && text[k] == U'^') {
        ++k;
        if (k < text.size() && number_forms_sign(text[k])) ++k;
        const std::size_t digits = number_forms_digits_from(text, k);
        // A "^" with no digits behind it gives back `at`, dropping the whole " × 10^" part.
        return digits > 0 ? k + digits : at;
    }
    std::size_t sup = k;
    if (sup < text.size() && (text[sup] == U'\u207A' || text[sup] == U'\u207B')) ++sup;
    // Remembered after the sign, so a superscript sign alone does not count as an exponent.
    const std::size_t first = sup;
    while (sup < text.size() && number_forms_superscript(text[sup])) ++sup;
    return sup > first ? sup : at;
}

// A power right after a whole number: "^3", "^-3", "⁻³", "¹⁰"; the position past it, or `at`.
std::size_t number_forms_power(std::u32string_view text, std::size_t at) {
    std::size_t k = at;
    if (k < text.size() && text[k] == U'^') {
        ++k;
        if (k < text.size() && number_forms_sign(text[k])) ++k;
        const std::size_t digits = number_forms_digits_from(text, k);
        return digits > 0 ? k + digits : at;
    }
    if (k < text.size() && (text[k] == U'\u207A' || text[k] == U'\u207B')) ++k;
    const std::size_t first = k;
    while (k < text.size() && number_forms_superscript(text[k])) ++k;
    return k > first ? k : at;
}

bool number_forms_hex(char32_t c) { return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F'); }

// "0x1F", "0b1011": the position past the literal, or `at` itself.
std::size_t number_forms_radix_literal(std::u32string_view text, std::size_t at) {
    // Needs at least one character after the two-character prefix, which also makes text[at + 1]
    // valid to read.
    if (at + 2 >= text.size() || text[at] != U'0') return at;
    const char32_t mark = text[at + 1];
    const bool hex = mark == U'x' || mark == U'X';
    const bool binary = mark == U'b' || mark == U'B';
    if (!hex && !binary) return at;
    std::size_t k = at + 2;
    while (k < text.size() && (hex ? number_forms_hex(text[k]) : (text[k] == U'0' || text[k] == U'1'))) ++k;
    // All or nothing: in "0b102" the 2 is left over after "10", so the literal is refused.
    if (k == at + 2 || (k < text.size() && (number_forms_ascii_letter(text[k]) || number_forms_digit(text[k])))) return at;
    return k;
}

// `at` must lie inside the text, since text[at] is read at once; the scan also calls this with a
// sign only when a digit, or a point and a digit, follows.
std::optional<WrittenNumber> number_forms_read(std::u32string_view text, std::size_t at) {
    WrittenNumber n;
    n.start = at;
    std::size_t k = at;
    if (number_forms_sign(text[k])) {
        n.signed_ = true;
        ++k;
    }
    const std::size_t integer_start = k;
    // Comes before the digit run, which would end "0x1F" after the 0. Here integer_digits counts
    // the prefix too, giving 4 for "0x1F", and the percent check is not run.
    if (const std::size_t past = number_forms_radix_literal(text, k); past != k) {
        n.end = past;
        n.integer_digits = past - k;
        n.scaled = true;
        return n;
    }
    n.integer_digits = number_forms_digits_from(text, k);
    k += n.integer_digits;
    bool ascii_only = true;
    for (std::size_t d = integer_start; d < k; ++d) ascii_only = ascii_only && text[d] >= U'0' && text[d] <= U'9';
    bool grouped = false;
    // Thousands groups: one to three digits, then groups of exactly three, all set apart by the
    // same mark (a comma, "_" or a space).
    if (n.integer_digits >= 1 && n.integer_digits <= 3 && k < text.size()) {
        const char32_t mark = text[k];
        const bool groups = number_forms_comma(mark) || mark == U'_' || number_forms_gap(mark);
        // In "12,345,678" k moves by four each time and integer_digits goes 2, 5, 8. A run of four
        // digits is no group, so the loop leaves "1,2345" to the decimal comma below.
        while (groups && k < text.size() && text[k] == mark && number_forms_digits_from(text, k + 1) == 3) {
            k += 4;
            n.integer_digits += 3;
            grouped = true;
        }
    }
    // Looks back at the figure before: in "1,2,3" the 1 is refused a decimal comma by `listed`,
    // and the 2 by this test, since a comma and a digit precede it. All three come out as separate
    // figures.
    const bool in_list = at >= 2 && number_forms_comma(text[at - 1]) && number_forms_digit(text[at - 2]);
    if (n.integer_digits == 1 && !in_list && k < text.size() && number_forms_comma(text[k])) {
        // A decimal comma ("0,5"), but not a list of figures ("1,2,3") nor a group of three.
        const std::size_t digits = number_forms_digits_from(text, k + 1);
        const std::size_t past = k + 1 + digits;
        const bool listed = past + 1 < text.size() && number_forms_comma(text[past]) && number_forms_digit(text[past + 1]);
        if (digits > 0 && digits != 3 && !listed) {
            k = past;
            n.fraction = true;
        }
    }
    // The digit after the point is required, so the full stop in "it was 5." stays outside the
    // figure. With no integer digits this reads ".5".
    if (!n.fraction && k + 1 < text.size() && number_forms_point(text[k]) && number_forms_digit(text[k + 1])) {
        k += 1 + number_forms_digits_from(text, k + 1);
        // "1.2.3" is one figure.
        while (k + 1 < text.size() && text[k] == U'.' && number_forms_digit(text[k + 1])) {
            k += 1 + number_forms_digits_from(text, k + 1);
        }
        n.fraction = true;
    }
    if (n.integer_digits == 0 && !n.fraction) {
        if (k < text.size() && number_forms_vulgar(text[k])) {
            n.end = k + 1;
            n.fraction = true;
            number_forms_close(text, n);
            return n;
        }
        return std::nullopt;
    }
    if (const std::size_t past = number_forms_exponent(text, k); past != k) {
        k = past;
        // `fraction` covers more than parts of one: "1e3" and, below, "2^3" set it too, which
        // keeps them out of the plain-digit checks further down.
        n.fraction = true;
    } else if (const std::size_t power = number_forms_power(text, k); !n.fraction && !grouped && power != k) {
        k = power;
        n.fraction = true;
    } else if (!n.fraction && !grouped && k < text.size() && (text[k] == U'/' || text[k] == U'\u2044')) {
        const std::size_t digits = number_forms_digits_from(text, k + 1);
        const std::size_t past = k + 1 + digits;
        // "1/2.5" is not joined, since the divisor goes on past its whole digits; the 1 ends
        // before the slash and 2.5 is found on the next call.
        const bool decimal_after = past + 1 < text.size() && number_forms_point(text[past]) && number_forms_digit(text[past + 1]);
        // Starts true only when there are digits and stays true while each is a zero in its own
        // script, so "1/0" and "1/00" are not read as fractions.
        bool zero = digits > 0;
        for (std::size_t d = k + 1; d < past; ++d) zero = zero && written_digit_value(text[d]) == 0;
        if (digits > 0 && !zero && !decimal_after) {
            k = past;
            n.fraction = true;
        }
    } else if (!n.fraction && k < text.size() && number_forms_vulgar(text[k])) {
        // A mixed number such as "2½" becomes one figure.
        ++k;
        n.fraction = true;
    }
    // "1.5k", "2M": a thousand or a million of them.
    if (k < text.size() && (text[k] == U'k' || text[k] == U'K' || text[k] == U'M') &&
        !(k + 1 < text.size() && (number_forms_ascii_letter(text[k + 1]) || number_forms_digit(text[k + 1])))) {
        ++k;
        n.scaled = true;
    }
    n.end = k;
    const bool plain_digits = !n.fraction && !grouped && !n.signed_ && !n.scaled && ascii_only;
    // One digit alone sets neither flag. "01" sets both ascii_binary and leading_zero, "10" only
    // the first, "12" neither. Without grouping the digits lie side by side, so integer_start plus
    // the count bounds them.
    if (plain_digits && n.integer_digits >= 2) {
        bool binary = true;
        for (std::size_t d = integer_start; d < integer_start + n.integer_digits; ++d) binary = binary && (text[d] == U'0' || text[d] == U'1');
        n.ascii_binary = binary;
        n.leading_zero = text[integer_start] == U'0';
    }
    number_forms_close(text, n);
    // The percent sign is known only after the close: "10%" first looks binary and is cleared
    // here.
    if (n.percent) n.ascii_binary = false;
    return n;
}

}  // namespace

// Also used for ordinary ASCII digits; -1 means no digit, so callers test for 0 or more before
// using the value.
int written_digit_value(char32_t c) {
    for (char32_t zero : number_forms_zeros) {
        if (c >= zero && c <= zero + 9) return static_cast<int>(c - zero);
    }
    return -1;
}

// Call again with the same `i` to get the next figure. `i` is left at the end of the figure
// returned, or at the text's size when nothing is left; the character before `i` is looked at on
// each step, so a later call still sees what it follows.
std::optional<WrittenNumber> next_written_number(std::u32string_view text, std::size_t& i) {
    while (i < text.size()) {
        const char32_t c = text[i];
        const char32_t before = i == 0 ? U' ' : text[i - 1];
        std::optional<WrittenNumber> found;
        if (number_forms_ascii_letter(c)) {
            const std::size_t end = number_forms_letters_from(text, i);
            if (!number_forms_blocks(before)) found = number_forms_read_article(text, i);
            if (!found && !number_forms_blocks(before)) found = number_forms_read_words(text, i);
            if (!found) {
                // The whole run is passed at once, so no number word is looked for in its middle.
                i = end;
                continue;
            }
        } else if (!number_forms_blocks(before)) {
            const bool starts_number = number_forms_digit(c) || number_forms_vulgar(c) ||
                                       (number_forms_point(c) && i + 1 < text.size() && number_forms_digit(text[i + 1]));
            // A sign right after a digit is blocked: "3-5" gives 3 and then an unsigned 5, while
            // "3 -5" gives a signed 5.
            const bool starts_signed = number_forms_sign(c) && i + 1 < text.size() &&
                                       (number_forms_digit(text[i + 1]) ||
                                        (number_forms_point(text[i + 1]) && i + 2 < text.size() && number_forms_digit(text[i + 2])));
            if (starts_number || starts_signed) found = number_forms_read(text, i);
            if (!found && number_forms_han(c)) {
                found = number_forms_read_han(text, i);
                if (!found) {
                    // A word that holds numerals (十分, 千万) starts no figure anywhere in it.
                    bool unit = false;
                    // Passing one character would not do: from 千万 the scan would reach 万 and read
                    // it as a figure. The run holds at least the character at `i`, so the scan
                    // moves on.
                    i = number_forms_han_run(text, i, unit);
                    continue;
                }
            }
        }
        if (found) {
            i = found->end;
            return found;
        }
        // Past the digits of a run that cannot start here ("H2"), so its tail starts nothing.
        if (number_forms_digit(c)) {
            // "v1.25": the decimals of a figure that cannot start here start nothing either.
            while (i < text.size() && (number_forms_digit(text[i]) ||
                                       (number_forms_point(text[i]) && i + 1 < text.size() && number_forms_digit(text[i + 1])))) {
                ++i;
            }
        } else {
            ++i;
        }
    }
    return std::nullopt;
}

}  // namespace vop::answer
