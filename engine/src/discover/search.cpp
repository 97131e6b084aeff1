/*
 * Mutates programs as text, without parsing them: a candidate may be invalid, and judging finds
 * that out. `mutate_once` splits the text into lines, draws a mutable one and a kind of change,
 * and joins the lines again; `search_discoveries` repeats this on copies of the current holders.
 * The generator state is passed by reference through every step, so adding, dropping or reordering
 * a draw changes all later candidates of a seed. Kept candidates enter the archive at once and can
 * be drawn as parents in the next iteration.
 */
#include "discover/search.hpp"

#include <algorithm>
#include <limits>

#include "core/saturating.hpp"
#include "core/splitmix.hpp"
#include "core/unicode_props.hpp"
#include "core/utf8.hpp"

namespace vop::discover {

namespace {

// Stands for no evaluation limit when the budget gives only seconds; the saturating product below
// keeps it from wrapping round.
constexpr std::uint64_t unlimited = std::numeric_limits<std::uint64_t>::max();

// Any count other than 1 or 2 gets the three-operand list, so the caller must first refuse counts
// outside 1 to 3.
const std::vector<std::string_view>& replacement_gates(std::size_t operands) {
    static const std::vector<std::string_view> one = {"h", "x", "y", "z", "s", "sdg", "t", "tdg", "sx", "sxdg", "id"};
    static const std::vector<std::string_view> two = {"cx", "cy", "cz", "ch", "swap"};
    static const std::vector<std::string_view> three = {"ccx", "ccz", "cswap"};
    return operands == 1 ? one : operands == 2 ? two : three;
}

// The byte offset of the first Unicode white-space character, or npos.
std::size_t first_white_space(std::string_view text, std::size_t& width) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t code = 0;
        const std::size_t n = utf8_decode(text, pos, code);
        if (n != 0 && unicode_white_space(code)) {
            width = n;
            return pos;
        }
        pos += n == 0 ? 1 : n;
    }
    return std::string_view::npos;
}

// Stops at the first character that is no letter, number or underscore, so "if(c) x q[0];" gives
// "if" even without a space after it.
std::string_view leading_word(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t code = 0;
        const std::size_t n = utf8_decode(text, pos, code);
        if (n == 0 || !(code == U'_' || unicode_alphabetic(code) || unicode_numeric(code))) break;
        pos += n;
    }
    return text.substr(0, pos);
}

std::string_view trim_quotes(std::string_view s) {
    while (!s.empty() && s.front() == '"') s.remove_prefix(1);
    while (!s.empty() && s.back() == '"') s.remove_suffix(1);
    return s;
}

// `rest` keeps the operand text as written, semicolon included, while `operands` holds the cleaned
// pieces. A gate replacement writes `rest` back; the index and swap changes rebuild the line from
// the pieces.
struct LineParts {
    std::string indent;
    std::string gate;
    std::string rest;
    std::vector<std::string> operands;
};

// Splits "  cx q[0], q[1];" into the indent of two spaces, the gate "cx", the rest "q[0], q[1];"
// and the operands "q[0]" and "q[1]". A statement without white space becomes the gate alone and
// has no operands.
LineParts take_apart(std::string_view line) {
    LineParts parts;
    parts.indent = std::string(line.substr(0, leading_white_space(line)));
    const std::string_view statement = trim_white_space(line);
    std::size_t width = 0;
    const std::size_t space = first_white_space(statement, width);
    if (space == std::string_view::npos) {
        parts.gate = std::string(statement);
    } else {
        parts.gate = std::string(statement.substr(0, space));
        parts.rest = std::string(statement.substr(space + width));
    }
    std::string_view operand_text = parts.rest;
    while (!operand_text.empty() && operand_text.back() == ';') operand_text.remove_suffix(1);
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = operand_text.find(',', from);
        std::string_view piece = operand_text.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from);
        piece = trim_white_space(piece);
        while (!piece.empty() && piece.front() == '!') piece.remove_prefix(1);
        piece = trim_quotes(piece);
        // Empty pieces are dropped, so a doubled or trailing comma does not count as an operand.
        if (!piece.empty()) parts.operands.emplace_back(piece);
        if (comma == std::string_view::npos) break;
        from = comma + 1;
    }
    return parts;
}

std::string operand_line(const LineParts& parts, const std::vector<std::string>& operands) {
    std::string out = parts.indent + parts.gate + " ";
    for (std::size_t i = 0; i < operands.size(); ++i) {
        if (i > 0) out += ", ";
        out += operands[i];
    }
    return out + ";";
}

// A final line feed yields no extra empty line, which is why `mutate_once` puts it back itself.
// Empty lines in the middle are kept, and a carriage return before a line feed is removed.
std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t feed = text.find('\n', from);
        if (feed == std::string_view::npos) {
            lines.emplace_back(text.substr(from));
            break;
        }
        std::string_view line = text.substr(from, feed - from);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        from = feed + 1;
    }
    return lines;
}

// Applies one kind of change to line `at`; false when nothing changes.
bool apply_kind(std::vector<std::string>& lines, std::size_t at, std::uint64_t kind, std::uint64_t& state,
                const std::vector<std::string>& gates) {
    // Kinds 0 to 2 handle whole lines; the others need the line taken apart. Kind 5 has no test of
    // its own: it is what remains after 3 and 4.
    switch (kind) {
        case 0:
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
            return true;
        case 1:
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at) + 1, lines[at]);
            return true;
        case 2:
            // Both lines must be mutable, or a gate could change places with a declaration or a
            // measurement.
            if (at + 1 >= lines.size() || !is_mutable_line(lines[at + 1])) return false;
            std::swap(lines[at], lines[at + 1]);
            return true;
        default: break;
    }
    LineParts parts = take_apart(lines[at]);
    if (kind == 3) {
        const std::size_t count = parts.operands.size();
        // A gate with parameters carries its parenthesis in `gate`, and the replacements take no
        // parameters, so it is left alone.
        if (parts.gate.find('(') != std::string::npos || count < 1 || count > 3) return false;
        std::vector<std::string_view> alternatives;
        for (std::string_view g : replacement_gates(count)) {
            // Leaving out the present gate means a draw from this list always changes the line.
            if (g == parts.gate) continue;
            if (!gates.empty() && std::find(gates.begin(), gates.end(), g) == gates.end()) continue;
            alternatives.push_back(g);
        }
        if (alternatives.empty()) return false;
        // Drawn only once the list is known not to be empty, since a remainder by zero is
        // undefined.
        const std::string_view chosen = alternatives[splitmix64_next(state) % alternatives.size()];
        lines[at] = parts.indent + std::string(chosen) + " " + parts.rest;
        return true;
    }
    if (kind == 4) {
        if (parts.operands.empty()) return false;
        // A reference into `parts`, so the edit below is already in place when the line is rebuilt
        // from all operands.
        std::string& operand = parts.operands[splitmix64_next(state) % parts.operands.size()];
        const std::size_t open = operand.find('[');
        if (open == std::string::npos) return false;
        // The first opening and the last closing bracket are taken, so an index that itself
        // contains brackets stays whole.
        const std::size_t close = operand.rfind(']');
        if (close == std::string::npos || close < open) return false;
        // The shift is added as text and not computed: "q[i]" becomes "q[i + 1]" or "q[i - 1]",
        // which also works where the index is a variable. No range is checked here, so "q[0 - 1]"
        // can come out.
        const char* sign = splitmix64_next(state) % 2 == 0 ? "+ 1" : "- 1";
        operand = operand.substr(0, open) + "[" + operand.substr(open + 1, close - open - 1) + " " + sign + "]";
        lines[at] = operand_line(parts, parts.operands);
        return true;
    }
    if (parts.operands.size() != 2) return false;
    lines[at] = operand_line(parts, {parts.operands[1], parts.operands[0]});
    return true;
}

}  // namespace

// Works on one line alone, so a statement spread over several lines counts only where a line ends
// with a semicolon.
bool is_mutable_line(std::string_view line) {
    const std::string_view t = trim_white_space(line);
    if (t.empty() || t.back() != ';') return false;
    if (t.find("measure") != std::string_view::npos || t.find('=') != std::string_view::npos) return false;
    static const std::string_view keywords[] = {"if",    "for",   "bit",   "qreg",  "creg",    "gate",    "else",
                                                "input", "const", "qubit", "reset", "include", "barrier", "OPENQASM"};
    // The whole first word is compared, so a gate called "bitflip" is not mistaken for the keyword
    // "bit".
    const std::string_view word = leading_word(t);
    return std::find(std::begin(keywords), std::end(keywords), word) == std::end(keywords);
}

// Takes one draw for the line and one for the kind, then up to two more inside the change. A text
// without a mutable line returns before any draw.
std::string mutate_once(std::string_view text, std::uint64_t& state, const std::vector<std::string>& gates) {
    std::vector<std::string> lines = split_lines(text);
    std::vector<std::size_t> mutable_lines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (is_mutable_line(lines[i])) mutable_lines.push_back(i);
    }
    if (mutable_lines.empty()) return std::string(text);
    const std::size_t at = mutable_lines[splitmix64_next(state) % mutable_lines.size()];
    const std::uint64_t kind = splitmix64_next(state) % 6;
    if (!apply_kind(lines, at, kind, state, gates)) return std::string(text);
    std::string joined;
    joined.reserve(text.size() + 16);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) joined += '\n';
        joined += lines[i];
    }
    // Restores the final line feed that splitting dropped. The result uses plain line feeds,
    // whatever the input had.
    if (!text.empty() && text.back() == '\n') joined += '\n';
    return joined;
}

std::string search_evaluations_refusal(std::uint64_t asked) {
    return "evaluations: " + std::to_string(asked) + " is more than one search makes; ask for at most " +
           std::to_string(max_search_evaluations) + " and search again with the archive it answers";
}

// Ends on the first bound reached: new evaluations, seconds, iterations, a stop, or no holder to
// draw from. Ids of kept entries are appended to `kept`, after whatever the caller already put
// there.
void search_discoveries(const PreparedSpec& prepared, Archive& archive, const SearchOptions& options,
                        std::chrono::steady_clock::time_point start, std::vector<std::string>& kept) {
    const Budget& budget = prepared.spec.budget;
    // Nothing meters energy: a budget of joules alone is bounded like one without limits.
    const std::uint64_t limit = budget.evaluations ? *budget.evaluations : budget.seconds ? unlimited : 1000;
    // Duplicates use up an iteration but no evaluation, so a search that finds nothing new would
    // never reach its limit; this bounds the iterations. A limit of 10 gives 1000, a limit of 1000
    // gives 20000.
    const std::uint64_t cap = std::max<std::uint64_t>(sat_mul(limit, 20), 1000);
    const std::uint64_t noted_evaluations = archive.stats.evaluations;
    const double noted_seconds = archive.stats.seconds;
    const std::uint64_t changes = options.max_mutations == 0 ? 1 : options.max_mutations;
    const std::vector<std::string> gates = prepared.spec.gates.value_or(std::vector<std::string>{});
    std::uint64_t state = options.seed;
    std::uint64_t begun = 0;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        double elapsed = 0;
        // A start that still lies ahead counts as zero seconds, not as negative time.
        if (now > start) {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - start).count();
            elapsed = static_cast<double>(ns / 1000000000) + static_cast<double>(ns % 1000000000) / 1e9;
        }
        // Written before the tests that end the loop, so the last pass leaves the full time
        // behind. It is set from the noted value, because adding `elapsed` on each pass would
        // count the same time repeatedly.
        archive.stats.seconds = noted_seconds + elapsed;
        // Only evaluations made since this call began count, so an archive with a long history can
        // be searched further.
        if (archive.stats.evaluations - noted_evaluations >= limit) break;
        if (budget.seconds && elapsed >= *budget.seconds) break;
        if (begun > cap) break;
        if (stop_now(options.stop_asked)) break;
        // Copies: judging appends to the entries the holders point into.
        std::vector<std::pair<std::string, std::string>> holders;
        for (const Entry* h : cell_holders(archive)) holders.emplace_back(h->id, h->source);
        // An archive without cells (only a hand-edited one) has no parent to draw.
        if (holders.empty()) break;
        ++begun;
        const auto& [parent_id, parent_source] = holders[splitmix64_next(state) % holders.size()];
        // With the default of 2 this gives one or two changes. An attempt may leave the text as it
        // was; if all do, the parent's own text is judged and comes back as a duplicate.
        const std::uint64_t attempts = 1 + splitmix64_next(state) % changes;
        std::string current = parent_source;
        for (std::uint64_t a = 0; a < attempts; ++a) current = mutate_once(current, state, gates);
        const Judgement j = judge_candidate(archive, prepared, current, parent_id, "mutate", std::nullopt, options.key,
                                           options.stop_asked);
        if (options.evaluated != nullptr && j.evaluation) options.evaluated->push_back(current);
        if (j.kept) {
            const bool present = std::any_of(archive.entries.begin(), archive.entries.end(),
                                             [&](const Entry& e) { return e.id == *j.kept; });
            if (present) kept.push_back(*j.kept);
        }
    }
}

}  // namespace vop::discover
