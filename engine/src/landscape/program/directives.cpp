/*
 * Turns the `#!` lines of a program text into titles, wording, an expectation and answer checks,
 * stopping at the first line it refuses. read_directives cuts each such line into a word and its
 * argument, and hands the arguments of a check to read_check, which returns either a typed check
 * or the tail of a refusal sentence. The number readers refuse overflow instead of wrapping, so
 * later size arithmetic starts from bounded values. Checks are read before the number of variables
 * is known, so fit_check_lines must run afterwards, once n is settled.
 */
#include "landscape/program/directives.hpp"

#include <string>

#include "landscape/program/invisible.hpp"

namespace vop::landscape {

// The result is a view into the caller's text, so that text must outlive it. Text of blanks alone
// gives an empty view.
std::string_view trim_blanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::vector<std::string_view> split_blanks(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Skipping the whole run of blanks first means no empty word is ever pushed; trailing
        // blanks end the loop at the break.
        pos = text.find_first_not_of(" \t", pos);
        if (pos == std::string_view::npos) break;
        std::size_t end = text.find_first_of(" \t", pos);
        if (end == std::string_view::npos) end = text.size();
        words.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return words;
}

std::optional<std::uint64_t> read_index(std::string_view word) {
    if (word.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so value * 10 + digit cannot wrap. With value
        // 1844674407370955161, a next digit 5 gives exactly UINT64_MAX and passes, while a 6
        // lowers the bound to 1844674407370955160 and is refused.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<std::int64_t> read_whole(std::string_view word) {
    // Only one leading '-' is taken off; read_index then refuses a lone "-" (empty magnitude),
    // "--5" and "+5".
    const bool negative = !word.empty() && word.front() == '-';
    const auto magnitude = read_index(negative ? word.substr(1) : word);
    if (!magnitude) return std::nullopt;
    // The negative side reaches one further: -9223372036854775808 is accepted, 9223372036854775808
    // is not.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    if (*magnitude > limit) return std::nullopt;
    // Negates while still unsigned, because negating 2^63 as a signed number would overflow.
    if (negative) return static_cast<std::int64_t>(0 - *magnitude);
    return static_cast<std::int64_t>(*magnitude);
}

namespace directive_detail {

// Caps the pairs of one `different` line and also the total that read_directives adds up over all
// check lines.
constexpr std::uint64_t kMaxItems = 65536;

ProgramError at(std::uint64_t line, std::string message) { return ProgramError{line, std::move(message)}; }

// A refusal of what the line says: a character on it that shows as nothing is named instead,
// never quoted unseen.
ProgramError at_words(std::uint64_t line, std::string_view text, std::string message) {
    if (auto named = invisible_character_message(text)) return ProgramError{line, std::move(*named)};
    return ProgramError{line, std::move(message)};
}

// A check line's arguments into its form, or the phrase of its refusal.
ValueOr<CheckLine, std::string> read_check(std::string_view kind, const std::vector<std::string_view>& args) {
    // The refusals here are sentence tails: read_directives puts "`#! check <kind>` " before them,
    // so they start with a lowercase verb.
    if (kind == "different") {
        DifferentCheck check;
        for (std::string_view word : args) {
            // Tested before adding, so 65,536 pairs pass and the next word is refused before the
            // list can grow further.
            if (check.pairs.size() == kMaxItems) return std::string("holds more than 65,536 pairs.");
            // Splits at the first dash. "0-1-2" leaves "1-2" and "-1" leaves an empty left side,
            // and read_index refuses both.
            const auto dash = word.find('-');
            if (dash == std::string_view::npos) return std::string("takes pairs like 0-1.");
            const auto a = read_index(word.substr(0, dash));
            const auto b = read_index(word.substr(dash + 1));
            if (!a || !b) return std::string("takes pairs like 0-1.");
            check.pairs.emplace_back(*a, *b);
        }
        if (check.pairs.empty()) return std::string("needs at least one pair, like 0-1.");
        return CheckLine{check};
    }
    if (kind == "permutation") {
        const auto side = args.empty() ? std::nullopt : read_index(args[0]);
        // Bounding the side at 4096 keeps side * side at no more than 16,777,216, so the products
        // in check_items and fit_check_lines cannot overflow.
        if (!side || *side > kMaxVariables) return std::string("takes the grid's side, like 3.");
        return CheckLine{PermutationCheck{*side}};
    }
    if (kind == "balance") {
        BalanceCheck check;
        // This is only an upper bound; whether the count equals the program's variables is decided
        // in fit_check_lines.
        if (args.empty() || args.size() > kMaxVariables) return std::string("takes one whole number per variable.");
        for (std::string_view word : args) {
            const auto number = read_whole(word);
            if (!number) return std::string("takes one whole number per variable.");
            if (*number > kMaxMagnitude || *number < -kMaxMagnitude)
                return std::string("takes numbers of at most 1099511627776 in size.");
            check.numbers.push_back(*number);
        }
        return CheckLine{check};
    }
    // matches
    if (args.empty() || args[0].size() > kMaxVariables) return std::string("takes a state like +-0+.");
    // One cell per character: "+-0+" becomes 1, -1, 0, 1.
    MatchesCheck check;
    for (char c : args[0]) {
        if (c == '+') check.planted.push_back(1);
        else if (c == '-') check.planted.push_back(-1);
        else if (c == '0') check.planted.push_back(0);
        else return std::string("takes a state like +-0+.");
    }
    return CheckLine{check};
}

// The weight of a check towards the shared item limit. A permutation holds just its side but
// counts as the whole grid, so side 256 uses all 65,536 items and side 257 (66,049) is refused.
std::uint64_t check_items(const CheckLine& line) {
    if (const auto* c = std::get_if<DifferentCheck>(&line)) return c->pairs.size();
    if (const auto* c = std::get_if<PermutationCheck>(&line)) return c->side * c->side;
    if (const auto* c = std::get_if<BalanceCheck>(&line)) return c->numbers.size();
    return std::get<MatchesCheck>(line).planted.size();
}

}  // namespace directive_detail

ValueOr<ProgramDirectives, ProgramError> read_directives(const std::vector<std::string_view>& lines) {
    using namespace directive_detail;
    ProgramDirectives directives;
    std::uint64_t items = 0;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        // Counted over all lines, including those skipped below, so a refusal names the line as
        // the user sees it.
        const std::uint64_t number = index + 1;
        std::string_view text = lines[index];
        const auto start = text.find_first_not_of(" \t");
        if (start == std::string_view::npos) continue;
        text = text.substr(start);
        // Anything not starting with `#!` after its blanks is left alone here, be it a statement,
        // a plain comment or an empty line.
        if (text.size() < 2 || text.substr(0, 2) != "#!") continue;
        text = trim_blanks(text.substr(2));
        // No blank is needed after the marker, so "#!title x" reads like "#! title x". A bare "#!"
        // gives an empty word, which falls through to the unknown-word refusal.
        const auto gap = text.find_first_of(" \t");
        const std::string_view word = text.substr(0, gap);
        const std::string_view argument = gap == std::string_view::npos ? std::string_view{} : trim_blanks(text.substr(gap));
        const std::string word_text(word);

        // Points at the text field the word names; null means the word is none of the six and must
        // be expect, check or unknown. A repeated word overwrites the earlier text.
        std::optional<std::string>* field = nullptr;
        if (word == "title") field = &directives.title;
        else if (word == "about") field = &directives.about;
        else if (word == "item") field = &directives.item;
        else if (word == "plus") field = &directives.plus;
        else if (word == "minus") field = &directives.minus;
        else if (word == "zero") field = &directives.zero;
        if (field) {
            if (argument.empty()) return at_words(number, lines[index], "`#! " + word_text + "` needs some text after it.");
            *field = std::string(argument);
            continue;
        }
        if (word == "expect") {
            if (argument == "works") directives.expect = Expectation::works;
            else if (argument == "fails") directives.expect = Expectation::fails;
            else return at_words(number, lines[index], "`#! expect` takes `works` or `fails`.");
            continue;
        }
        if (word != "check")
            return at_words(number, lines[index], "`#! " + word_text +
                                  "` is not something this reader knows. It knows title, about, item, plus, minus, "
                                  "zero, expect and check.");
        // Comes before the arguments are parsed, so a seventeenth check is refused for its number
        // even when it is also malformed.
        if (directives.checks.size() == 16) return at(number, "A program has at most 16 `#! check` lines.");
        auto words = split_blanks(argument);
        const std::string kind = words.empty() ? std::string() : std::string(words[0]);
        if (kind != "different" && kind != "permutation" && kind != "balance" && kind != "matches")
            return at_words(number, lines[index], "`#! check " + kind +
                                  "` is not a check this reader knows. It knows different, permutation, balance and "
                                  "matches.");
        // Drops the kind so that read_check sees only arguments. The list cannot be empty here,
        // since an empty kind was refused just above.
        words.erase(words.begin());
        auto check = read_check(kind, words);
        if (!check) return at_words(number, lines[index], "`#! check " + kind + "` " + check.error());
        // The sum is tested after each line, so it never exceeds 65,536 by more than one check's
        // items and cannot wrap.
        items += check_items(check.value());
        if (items > kMaxItems)
            return at(number,
                      "The `#! check` lines hold more than 65,536 items between them, which is the most a program may.");
        directives.checks.push_back(std::move(check).value());
    }
    return directives;
}

std::optional<ProgramError> fit_check_lines(const std::vector<CheckLine>& checks, std::uint64_t n) {
    for (const CheckLine& line : checks) {
        bool fits = true;
        if (const auto* c = std::get_if<DifferentCheck>(&line)) {
            // Indices count from 0, so with n = 9 the pair 0-8 fits and 0-9 does not.
            for (const auto& [a, b] : c->pairs) fits = fits && a < n && b < n;
        } else if (const auto* c = std::get_if<PermutationCheck>(&line)) {
            // A grid of side 3 needs exactly 9 variables.
            fits = c->side * c->side == n;
        } else if (const auto* c = std::get_if<BalanceCheck>(&line)) {
            fits = c->numbers.size() == n;
        } else {
            fits = std::get<MatchesCheck>(line).planted.size() == n;
        }
        if (!fits)
            return ProgramError{std::nullopt,
                                "A `#! check` line does not fit this program's " + std::to_string(n) + " variables."};
    }
    return std::nullopt;
}

}  // namespace vop::landscape
