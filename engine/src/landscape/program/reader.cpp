/*
 * Turns a program text into a LandscapeProgram, or stops at the first refusal.
 * parse_landscape_program checks the size, cuts the text into lines, reads the directives from
 * those lines, then strips comments and hands the words of each line that still has some to a
 * single StatementReader. That reader carries state from line to line: the model made by `vars`,
 * the run line, and records of pairs, fields, pins and weights, against which later statements are
 * checked. Its finish step combines what was gathered and moves the model out, so it can run just
 * once per reader.
 */
#include "landscape/program/reader.hpp"

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "landscape/program/check_lines.hpp"
#include "landscape/program/directives.hpp"
#include "landscape/program/finish.hpp"
#include "landscape/program/invisible.hpp"
#include "landscape/program/number_text.hpp"
#include "landscape/program/run_mode.hpp"

namespace vop::landscape {

namespace reader_detail {

using Words = std::vector<std::string_view>;

// The returned views point into the text, so it must outlive them. A final line feed adds no empty
// line after it: "a\r\nb\n" gives "a" and "b". Blank lines in between are kept, so an index plus
// one is the line number.
std::vector<std::string_view> cut_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto feed = text.find('\n', start);
        if (feed == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        std::size_t end = feed;
        // The test against start stops an empty line from looking at a byte that belongs to the
        // line before, or that lies ahead of the text.
        if (end > start && text[end - 1] == '\r') --end;
        lines.push_back(text.substr(start, end - start));
        start = feed + 1;
    }
    return lines;
}

// Empty text is refused, and the number readers lean on that to turn away a missing part before or
// after a dot.
bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The copy supplies the terminating null that strtod needs and a string_view does not promise.
// Callers have already checked the whole word against their own grammar, so no end pointer is
// asked for.
double nearest_double(std::string_view word) {
    const std::string copy(word);
    return std::strtod(copy.c_str(), nullptr);
}

// [-]digits[.digits][(e|E)[-]digits{1,3}], at most 40 bytes.
std::optional<double> read_weight_number(std::string_view word) {
    // The scan moves pos across sign, whole part, fraction and exponent, and refuses the word
    // unless pos ends exactly at its end. For "-2.5e3", pos goes 1, 2, 4, 6, which is the length.
    // A plus sign is not taken, either in front or in the exponent.
    if (word.empty() || word.size() > 40) return std::nullopt;
    std::size_t pos = word.front() == '-' ? 1 : 0;
    const auto digits_from = [&word](std::size_t at) {
        std::size_t end = at;
        while (end < word.size() && word[end] >= '0' && word[end] <= '9') ++end;
        return end - at;
    };
    std::size_t run = digits_from(pos);
    if (run == 0) return std::nullopt;
    pos += run;
    if (pos < word.size() && word[pos] == '.') {
        run = digits_from(pos + 1);
        if (run == 0) return std::nullopt;
        pos += 1 + run;
    }
    if (pos < word.size() && (word[pos] == 'e' || word[pos] == 'E')) {
        ++pos;
        if (pos < word.size() && word[pos] == '-') ++pos;
        run = digits_from(pos);
        // Three exponent digits still let "1e999" through, which strtod turns into infinity, so
        // the caller has to test that the result is finite.
        if (run == 0 || run > 3) return std::nullopt;
        pos += run;
    }
    if (pos != word.size()) return std::nullopt;
    return nearest_double(word);
}

// digits[.digits], at most 40 bytes.
std::optional<double> read_temperature_number(std::string_view word) {
    // No sign is accepted, so a negative temperature is refused here as malformed. "0.5" splits
    // into "0" and "5"; ".5" and "5." each leave an empty half and fail, and a second dot fails as
    // a non-digit.
    if (word.empty() || word.size() > 40) return std::nullopt;
    const auto dot = word.find('.');
    if (dot == std::string_view::npos) {
        if (!all_digits(word)) return std::nullopt;
    } else if (!all_digits(word.substr(0, dot)) || !all_digits(word.substr(dot + 1))) {
        return std::nullopt;
    }
    return nearest_double(word);
}

std::string ticked(std::string_view word) {
    std::string out(1, '`');
    out.append(word).push_back('`');
    return out;
}

const char* const kKeywords[] = {"vars", "agree", "oppose", "couple", "weight", "pin",
                                 "lean", "field", "cost", "price", "minimize", "solve"};

// The comparison is strict, so among equally near keywords the one listed first is suggested.
// Beyond a distance of 2 no suggestion is made.
std::string unknown_statement(std::string_view word) {
    std::string message = ticked(word) + " is not a statement lumML knows.";
    std::size_t best = SIZE_MAX;
    const char* nearest = nullptr;
    for (const char* keyword : kKeywords) {
        const auto d = word_distance(word, keyword).distance;
        if (d < best) {
            best = d;
            nearest = keyword;
        }
    }
    if (nearest && best <= 2) message += " Did you mean `" + std::string(nearest) + "`?";
    return message;
}

// Two variables without regard to order. Keys must come from pair_of, which puts the smaller index
// first, so that `agree 3 1` and `agree 1 3` both look up {1, 3}; equality and hash do no sorting
// themselves.
struct PairKey {
    std::uint64_t low, high;
    bool operator==(const PairKey&) const = default;
};
struct PairHash {
    std::size_t operator()(const PairKey& k) const { return std::hash<std::uint64_t>{}(k.low * 0x9E3779B97F4A7C15ull ^ k.high); }
};

PairKey pair_of(std::uint64_t i, std::uint64_t j) { return i < j ? PairKey{i, j} : PairKey{j, i}; }

// Takes the statements in program order and remembers enough of each to refuse contradictions.
// Every check between two kinds of statement is made from both sides, since either may come first.
class StatementReader {
public:
    std::optional<ProgramError> read(std::uint64_t line, const Words& words);
    ValueOr<LandscapeProgram, ProgramError> finish(ProgramDirectives directives, std::string_view text);

private:
    // Errors carry the line in line_, so read must set it before anything can be refused.
    ProgramError at(std::string message) const { return ProgramError{line_, std::move(message)}; }
    std::optional<ProgramError> out_of_range(std::uint64_t index) const {
        if (index < model_->variables) return std::nullopt;
        return at("Variable " + std::to_string(index) + " is out of range: only " + std::to_string(model_->variables) +
                  " are declared.");
    }
    std::optional<ProgramError> vars(const Words& w);
    std::optional<ProgramError> cost(const Words& w);
    std::optional<ProgramError> field(const Words& w);
    std::optional<ProgramError> lean_or_pin(const Words& w);
    std::optional<ProgramError> coupling(const Words& w);
    std::optional<ProgramError> price(const Words& w);
    std::optional<ProgramError> run_line(const Words& w);

    std::uint64_t line_ = 0;
    std::optional<LandscapeModel> model_;
    // Empty until a run line has been accepted in full; once set, it makes read refuse all further
    // statements.
    std::optional<RunLine> run_;
    std::uint64_t run_line_ = 0;
    // Holds the line where a pair was set, for the repeat lints. Couplings and weights share it,
    // which works because a program cannot hold both.
    std::unordered_map<PairKey, std::uint64_t, PairHash> pairs_seen_;
    // Records that a coupling statement was accepted, even one of value 0 that the model's
    // coupling entries alone could not reveal.
    bool couplings_read_ = false;
    std::vector<WeightStatement> weights_;
    // Maps a variable to the line of its latest `field` or `lean`, so that a later `pin` can name
    // the line it contradicts.
    std::unordered_map<std::uint64_t, std::uint64_t> fields_set_;
    std::map<std::uint64_t, Pin> pins_;
    std::vector<Lint> lints_;
};

// Expects at least one word, as w[0] is read unchecked; the caller skips blank lines. `price` and
// the run line are accepted before `vars`, and a program that never declares its variables is then
// refused in finish.
std::optional<ProgramError> StatementReader::read(std::uint64_t line, const Words& w) {
    line_ = line;
    if (run_) return at("A statement comes after the run line, which must be last.");
    const std::string_view key = w[0];
    if (key == "vars") return vars(w);
    if (key == "price") return price(w);
    if (key == "solve" || key == "minimize") return run_line(w);
    const bool needs_vars = key == "agree" || key == "oppose" || key == "couple" || key == "weight" ||
                            key == "field" || key == "lean" || key == "pin" || key == "cost";
    // Tested before the model so that a misspelt keyword is reported as unknown, even when `vars`
    // has not been seen yet.
    if (!needs_vars) return at(unknown_statement(key));
    if (!model_) return at(ticked(key) + " comes before `vars N`.");
    if (key == "cost") return cost(w);
    if (key == "field") return field(w);
    if (key == "lean" || key == "pin") return lean_or_pin(w);
    return coupling(w);
}

std::optional<ProgramError> StatementReader::vars(const Words& w) {
    if (model_) return at("`vars` is already declared.");
    const auto n = w.size() >= 2 ? read_index(w[1]) : std::nullopt;
    if (!n || w.size() != 2) return at("`vars` takes one whole number.");
    if (*n == 0) return at("`vars` must be at least 1.");
    if (*n > kMaxVariables) return at(std::to_string(*n) + " variables is more than this takes, which is 4096.");
    // The other statement handlers that touch the model dereference model_ without testing it,
    // relying on read to have turned them away until this is set.
    model_ = LandscapeModel::make(*n);
    return std::nullopt;
}

std::optional<ProgramError> StatementReader::cost(const Words& w) {
    const auto c = w.size() == 2 ? read_whole(w[1]) : std::nullopt;
    if (!c) return at("`cost` takes one whole number.");
    if (*c < 0) return at("`cost` cannot be negative.");
    if (*c > kMaxMagnitude) return at("That `cost` is too large to run here.");
    // A repeated `cost` simply replaces the earlier value, with no lint.
    model_->cost = *c;
    return std::nullopt;
}

std::optional<ProgramError> StatementReader::field(const Words& w) {
    const char* form = "`field` takes a variable and a whole number, like `field 0 2`.";
    const auto index = w.size() >= 2 ? read_index(w[1]) : std::nullopt;
    if (!index) return at(form);
    // The range is checked before the value is parsed, so with 4 variables `field 9 x` is reported
    // as out of range and not as malformed.
    if (auto refused = out_of_range(*index)) return refused;
    const auto h = w.size() == 3 ? read_whole(w[2]) : std::nullopt;
    if (!h) return at(form);
    if (*h > kMaxMagnitude || *h < -kMaxMagnitude) return at("That `field` is too large to run here.");
    if (pins_.count(*index)) return at("Variable " + std::to_string(*index) + " is pinned, which this `field` contradicts.");
    // A second `field` or `lean` on the same variable overwrites both the value and the remembered
    // line.
    fields_set_[*index] = line_;
    model_->fields[*index] = *h;
    return std::nullopt;
}

// `lean` writes +1 or -1 into the model's field at once. `pin` leaves the model alone and records
// just a line and a sign, which finish later passes to finish_model together with the model.
std::optional<ProgramError> StatementReader::lean_or_pin(const Words& w) {
    const std::string keyword(w[0]);
    const auto index = w.size() >= 2 ? read_index(w[1]) : std::nullopt;
    if (!index) return at(ticked(keyword) + " takes a variable and + or −, like `pin 0 +`.");
    if (auto refused = out_of_range(*index)) return refused;
    if (w.size() != 3 || (w[2] != "+" && w[2] != "-"))
        return at(ticked(keyword) + " takes a variable and + or −, like `" + keyword + " 0 +`.");
    const std::int8_t sign = w[2] == "+" ? 1 : -1;
    const std::string variable = "Variable " + std::to_string(*index);
    if (keyword == "lean") {
        if (pins_.count(*index)) return at(variable + " is pinned, which this `lean` contradicts.");
        fields_set_[*index] = line_;
        model_->fields[*index] = sign;
        return std::nullopt;
    }
    // Covers a `pin` that follows a `weight`; the opposite order is caught in coupling.
    if (!weights_.empty())
        return at("A program uses `weight` or `pin`, and not both: the size of a pin is worked out from couplings of ±1.");
    if (auto set = fields_set_.find(*index); set != fields_set_.end())
        return at(variable + " already has a field or lean from line " + std::to_string(set->second) +
                  ", which contradicts this `pin`.");
    if (auto pinned = pins_.find(*index); pinned != pins_.end() && pinned->second.sign != sign)
        return at(variable + " is pinned both ways: on line " + std::to_string(pinned->second.line) + ", and here.");
    // Repeating a pin with the same sign is allowed and moves its recorded line to the latest one.
    pins_[*index] = Pin{line_, sign};
    return std::nullopt;
}

// Handles `agree`, `oppose`, `couple` and `weight`. Word count, indices, range and distinctness
// are checked alike for all four; after that `weight` is queued in weights_ for finish_model,
// while the others go straight into the model.
std::optional<ProgramError> StatementReader::coupling(const Words& w) {
    const std::string keyword(w[0]);
    const bool valued = keyword == "couple" || keyword == "weight";
    std::string phrase = "two variables";
    if (keyword == "couple") phrase = "two variables and −1, 0 or +1, like `couple 0 1 -1`";
    if (keyword == "weight") phrase = "two variables and a number, like `weight 0 1 -2.5`";
    const std::string form = ticked(keyword) + " takes " + phrase + ".";
    if (w.size() != (valued ? 4u : 3u)) return at(form);
    const auto i = read_index(w[1]);
    if (!i) return at(form);
    if (auto refused = out_of_range(*i)) return refused;
    const auto j = read_index(w[2]);
    if (!j) return at(form);
    if (auto refused = out_of_range(*j)) return refused;
    if (*i == *j) return at(ticked(keyword) + " needs two different variables.");
    const char* mixing =
        "A program uses `weight`, or `agree`, `oppose` and `couple`, and not both: `weight` goes through "
        "quantisation, and the others do not.";
    const std::string pair_text = std::string(w[1]) + " and " + std::string(w[2]);
    if (keyword == "weight") {
        const auto weight = read_weight_number(w[3]);
        if (!weight) return at(form);
        if (!std::isfinite(*weight) || std::fabs(*weight) > 1e12)
            return at("A `weight` must be an ordinary number, no larger than a million million.");
        // Together with the weights_ test further down, this refuses mixing whichever kind comes
        // first.
        if (couplings_read_) return at(mixing);
        if (!pins_.empty())
            return at("A program uses `weight` or `pin`, and not both: the size of a pin is worked out from couplings "
                      "of ±1.");
        // The same pairs seen as the couplings' (a program has one kind or the other).
        if (!pairs_seen_.emplace(pair_of(*i, *j), line_).second)
            lints_.push_back({line_, "`weight` sets the pair " + pair_text + " again. The last one wins.", "pair-repeated"});
        // A repeated pair is still appended, so weights_ keeps each statement in program order,
        // duplicates included.
        weights_.push_back({line_, *i, *j, *weight});
        return std::nullopt;
    }
    if (!weights_.empty()) return at(mixing);
    // `couple` starts with the value of `oppose` here, but the block below replaces it with its
    // own number or refuses.
    std::int8_t value = keyword == "agree" ? 1 : -1;
    if (keyword == "couple") {
        const auto v = read_whole(w[3]);
        if (!v || *v < -1 || *v > 1) return at("A coupling is −1, 0 or +1.");
        value = static_cast<std::int8_t>(*v);
    }
    couplings_read_ = true;
    const PairKey key = pair_of(*i, *j);
    if (auto seen = pairs_seen_.find(key); seen != pairs_seen_.end())
        lints_.push_back({line_,
                          ticked(keyword) + " sets the pair " + pair_text + " again, after line " +
                              std::to_string(seen->second) + ". The last one wins.",
                          "pair-repeated"});
    pairs_seen_[key] = line_;
    model_->set_coupling(*i, *j, value);
    return std::nullopt;
}

std::optional<ProgramError> StatementReader::price(const Words& w) {
    if (w.size() < 2 || (w[1] != "measured" && w[1] != "modelled" && w[1] != "modeled"))
        return at("`price` takes `measured` or `modelled`.");
    lints_.push_back({line_, "`price` has no effect here: every answer gives the board's rate and the modelled one.",
                      "price-ignored"});
    return std::nullopt;
}

// Gathers the key=value words first and interprets them afterwards, so their order does not
// matter. Each word is split at its first equals sign, and `minimize` accepts `steps` alone.
std::optional<ProgramError> StatementReader::run_line(const Words& w) {
    const std::string keyword(w[0]);
    const bool solve = keyword == "solve";
    std::map<std::string, std::string> options;
    for (std::size_t k = 1; k < w.size(); ++k) {
        const auto equals = w[k].find('=');
        if (equals == std::string_view::npos) return at(ticked(w[k]) + " is not in the form key=value.");
        const std::string key(w[k].substr(0, equals));
        const bool known = key == "steps" || (solve && (key == "t0" || key == "restarts"));
        if (!known) return at(ticked(keyword) + " takes " + (solve ? "t0, restarts, steps" : "steps") + ", not `" + key + "`.");
        if (options.count(key)) return at("`" + key + "=` is given twice.");
        options[key] = std::string(w[k].substr(equals + 1));
    }
    // Fills out with the fallback when the key was not given; otherwise the value must lie between
    // 1 and maximum. Since maximum is 32 bits wide, the narrowing cast after that check loses
    // nothing.
    const auto option = [&](const std::string& key, std::uint32_t fallback, std::uint32_t maximum,
                            std::uint32_t& out) -> std::optional<ProgramError> {
        out = fallback;
        const auto given = options.find(key);
        if (given == options.end()) return std::nullopt;
        const auto value = read_index(given->second);
        if (!value) return at("`" + key + "=` takes a whole number, not `" + given->second + "`.");
        if (*value == 0 || *value > maximum)
            return at("`" + key + "=` must be between 1 and " + grouped_decimal(std::uint64_t{maximum}) + ".");
        out = static_cast<std::uint32_t>(*value);
        return std::nullopt;
    };
    if (solve) {
        SolveLine line;
        // Without `t0=` the field stays unset, which the run mode code treats differently from an
        // explicit 0.
        if (auto given = options.find("t0"); given != options.end()) {
            const auto t = read_temperature_number(given->second);
            if (!t) return at("`t0=` takes a number like 0.5, not `" + given->second + "`.");
            if (auto refused = check_temperature(*t)) return at(*refused);
            line.t0 = *t;
        }
        if (auto refused = option("restarts", 8, 100000, line.restarts)) return refused;
        if (auto refused = option("steps", 40, 1000000, line.steps)) return refused;
        // Assigned last, after all options have passed.
        run_ = line;
    } else {
        MinimizeLine line;
        if (auto refused = option("steps", 60, 1000000, line.steps)) return refused;
        run_ = line;
    }
    run_line_ = line_;
    return std::nullopt;
}

ValueOr<LandscapeProgram, ProgramError> StatementReader::finish(ProgramDirectives directives, std::string_view text) {
    // The missing model is tested before the missing run line, so an empty program is told about
    // `vars` first. Neither error has a line number, as no single line is to blame.
    if (!model_)
        return ProgramError{std::nullopt,
                            "The program is empty. Its first statement must be `vars N`, with N the number of variables."};
    if (!run_)
        return ProgramError{std::nullopt, "The program never says to run. Its last line must be `solve` or `minimize`."};
    // The checks can be fitted only now, because the number of variables is not known when the
    // directives are read.
    if (auto refused = fit_check_lines(directives.checks, model_->variables)) return *refused;
    // This moves the model out, so model_ must not be used afterwards. lints_ is passed along here
    // and may be moved into the program only after this call.
    auto finished = finish_model(std::move(*model_), weights_, pins_, *run_, lints_);
    if (!finished) return finished.error();
    LandscapeProgram program;
    program.model = std::move(finished->model);
    program.run = *run_;
    program.run_line = run_line_;
    program.directives = std::move(directives);
    program.lints = std::move(lints_);
    program.quantisation = finished->quantisation;
    program.declared = std::move(finished->declared);
    // Copied, because text is just a view of the caller's bytes.
    program.source = std::string(text);
    return program;
}

}  // namespace reader_detail

ValueOr<LandscapeProgram, ProgramError> parse_landscape_program(std::string_view text) {
    using namespace reader_detail;
    if (text.size() > kMaxProgramBytes)
        return ProgramError{std::nullopt, "The program is " + grouped_decimal(std::uint64_t{text.size()}) +
                                              " bytes long, and the most this takes is 4,194,304."};
    const auto lines = cut_lines(text);
    // The directives see the lines whole, before the loop cuts everything from `#` on. An error in
    // them is therefore reported ahead of any bad statement.
    auto directives = read_directives(lines);
    if (!directives) return directives.error();
    StatementReader reader;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        std::string_view line = lines[index];
        if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        const auto words = split_blanks(line);
        if (words.empty()) continue;
        // Line numbers count from 1. The first refusal ends the reading; below, its message may be
        // replaced, but its line is kept.
        if (auto refused = reader.read(index + 1, words)) {
            // A character that shows as nothing or as a space is named, not quoted unseen.
            if (auto named = invisible_character_message(line)) refused->message = *named;
            return *refused;
        }
    }
    return reader.finish(std::move(directives).value(), text);
}

}  // namespace vop::landscape
