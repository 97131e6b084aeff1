/*
 * Turns the text of a detector circuit into a tree of instructions. The text is first cut into
 * numbered lines without comments and blanks; then read_circuit_block and read_circuit_entry call
 * each other over that list, sharing one position that moves forward past each line taken, so a
 * nested block leaves its caller at the line after its closing brace. Each line is split into a
 * head (name, tag, arguments) and a rest, which becomes the target list. The first failure ends
 * the reading and travels up as a value with the line it belongs to.
 */
#include "sim/detector/circuit_text.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/unicode_props.hpp"
#include "core/utf8.hpp"
#include "sim/detector/text_circuit.hpp"

namespace vop::detector {

namespace {

// Splits at runs of Unicode white space; an ASCII byte is its own character, so only the rest
// is decoded.
std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    // npos means that no word is open; otherwise this is the first byte of the open word.
    std::size_t word_start = std::string_view::npos;
    while (pos < text.size()) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        std::size_t n = 1;
        bool space = false;
        if (byte < 0x80) {
            space = ascii_white_space(byte);
        } else {
            char32_t code = 0;
            n = utf8_decode(text, pos, code);
            space = n != 0 && unicode_white_space(code);
            // A byte that does not decode counts as part of a word. Stepping over it by one keeps
            // the loop moving, and the reader of the word refuses it later.
            if (n == 0) n = 1;
        }
        if (space) {
            if (word_start != std::string_view::npos) words.push_back(text.substr(word_start, pos - word_start));
            word_start = std::string_view::npos;
        } else if (word_start == std::string_view::npos) {
            word_start = pos;
        }
        pos += n;
    }
    if (word_start != std::string_view::npos) words.push_back(text.substr(word_start));
    return words;
}

// At most the words of an all-ASCII text (its white space bytes and one: exact where single
// spaces part them), or -1 when a byte past ASCII asks for the full split of words_of. One
// branch-free pass the compiler can widen.
std::ptrdiff_t ascii_word_bound(std::string_view text) {
    // Collects the bits of every byte, so it reaches 0x80 exactly when some byte lies past ASCII.
    unsigned high = 0;
    std::size_t spaces = 0;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        high |= byte;
        // The subtraction wraps for bytes below the tab, so one comparison tests the whole range
        // from tab to carriage return. "0 1  2" has three spaces and gives 4, one more than its
        // words.
        spaces += static_cast<std::size_t>((byte == ' ') | (static_cast<unsigned char>(byte - '\t') <= '\r' - '\t'));
    }
    if (high >= 0x80) return -1;
    return text.empty() ? 0 : static_cast<std::ptrdiff_t>(spaces + 1);
}

bool name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// trim_white_space, with no decoding where both ends are ASCII and not white space (nearly
// every line and piece).
std::string_view trim_circuit_text(std::string_view text) {
    // front() and back() below need at least one byte.
    if (text.empty()) return text;
    const auto first = static_cast<unsigned char>(text.front());
    const auto last = static_cast<unsigned char>(text.back());
    if (first < 0x80 && last < 0x80 && !ascii_white_space(first) && !ascii_white_space(last)) return text;
    return trim_white_space(text);
}

// The text must not be empty: its first byte is read unchecked. A first character that does not
// decode is not white space.
bool starts_with_space(std::string_view text) {
    if (static_cast<unsigned char>(text[0]) < 0x80) return ascii_white_space(static_cast<unsigned char>(text[0]));
    char32_t code = 0;
    const std::size_t n = utf8_decode(text, 0, code);
    return n != 0 && unicode_white_space(code);
}

// Only `text` is folded, and only its ASCII letters, so `lower` must already be in lower case.
bool equals_ignoring_case(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

// Reads one piece without a '*'. The forms are tried in turn: digits alone, rec[-n], sweep[n],
// then an optional '!' and an optional Pauli letter before a number. "!x5" is thus an inverted
// Pauli X on qubit 5, while "!rec[-1]" is refused, as the bracketed forms are matched against the
// whole piece only.
CircuitResult<CircuitTarget> read_target(std::uint64_t line, std::string_view piece) {
    // A plain qubit, the most common target, read at once; anything else (or too large) as below.
    if (piece.size() <= 8 && !piece.empty()) {
        // Eight digits reach at most 99999999, which fits 32 bits, so the sum cannot wrap. Longer
        // or larger numbers take the path below, which also has the error texts.
        std::uint32_t value = 0;
        std::size_t i = 0;
        while (i < piece.size() && piece[i] >= '0' && piece[i] <= '9') value = value * 10 + static_cast<std::uint32_t>(piece[i++] - '0');
        if (i == piece.size() && value < max_circuit_qubits) return CircuitTarget{TargetKind::Qubit, 0, value, false};
    }
    // No value means that the piece does not have this form and the next one is tried; once prefix
    // and ']' match, the answer is final, error or not. For "rec[-3]" the prefix takes five bytes
    // and the number is the "3" before the bracket, while "rec[-]" fails on an empty number.
    const auto bracketed = [&](std::string_view prefix, std::string_view what,
                               TargetKind kind) -> std::optional<CircuitResult<CircuitTarget>> {
        if (piece.substr(0, prefix.size()) != prefix || piece.size() <= prefix.size() || piece.back() != ']') {
            return std::nullopt;
        }
        auto number = read_target_number(line, piece.substr(prefix.size(), piece.size() - prefix.size() - 1), what);
        if (!number) return CircuitResult<CircuitTarget>(std::move(number).take_error());
        if (kind == TargetKind::Record && *number == 0) {
            return CircuitResult<CircuitTarget>(circuit_message("rec[-0] names no measurement", line));
        }
        CircuitTarget target;
        target.kind = kind;
        target.value = *number;
        return CircuitResult<CircuitTarget>(target);
    };
    if (auto record = bracketed("rec[-", "a record offset", TargetKind::Record)) return std::move(*record);
    if (auto sweep = bracketed("sweep[", "a sweep bit", TargetKind::Sweep)) return std::move(*sweep);
    CircuitTarget target;
    std::string_view rest = piece;
    if (!rest.empty() && rest.front() == '!') {
        target.inverted = true;
        rest.remove_prefix(1);
        if (rest.empty()) return circuit_message("an empty target", line);
    }
    std::string_view what = "a qubit target";
    if (!rest.empty()) {
        char c = rest.front();
        // Lower case letters are taken too, but the target stores the upper case one.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c == 'X' || c == 'Y' || c == 'Z') {
            target.kind = TargetKind::Pauli;
            target.pauli = c;
            rest.remove_prefix(1);
            what = "a qubit";
        }
    }
    auto qubit = read_target_number(line, rest, what);
    if (!qubit) return std::move(qubit).take_error();
    // read_target_number lets through anything that fits 32 bits, so the tighter bound on qubits
    // is checked here.
    if (*qubit >= max_circuit_qubits) {
        return circuit_message("qubit " + std::to_string(*qubit) + " is past the 16777216 a circuit here holds", line);
    }
    target.value = *qubit;
    return target;
}

// One word of targets: its pieces at '*', a combiner between each two.
std::optional<CircuitError> read_word_targets(std::uint64_t line, std::string_view word, std::vector<CircuitTarget>& out) {
    // "X1*X2" appends a Pauli, a combiner and a Pauli. An empty piece appends no target but its
    // combiners stay, so "X1*" gives a Pauli and a combiner. After an error, `out` keeps what was
    // read before it.
    std::size_t start = 0;
    bool first = true;
    while (true) {
        std::size_t star = word.find('*', start);
        const bool last = star == std::string_view::npos;
        if (last) star = word.size();
        if (!first) out.push_back(CircuitTarget{TargetKind::Combiner, 0, 0, false});
        const std::string_view piece = word.substr(start, star - start);
        if (!piece.empty()) {
            auto target = read_target(line, piece);
            if (!target) return std::move(target).take_error();
            out.push_back(*target);
        }
        first = false;
        if (last) return std::nullopt;
        start = star + 1;
    }
}

// A head's targets, word by word. An all-ASCII text (nearly every one) is split where it is read,
// with no list of its words made first; the list of targets is sized once, by its white space.
std::optional<CircuitError> read_targets(std::uint64_t line, std::string_view text, std::vector<CircuitTarget>& out) {
    const std::ptrdiff_t count = ascii_word_bound(text);
    if (count < 0) {
        // White space past ASCII can part words too, so such a text goes through the decoding
        // split.
        const std::vector<std::string_view> words = words_of(text);
        out.reserve(words.size());
        for (std::string_view word : words) {
            if (auto error = read_word_targets(line, word, out)) return error;
        }
        return std::nullopt;
    }
    out.reserve(static_cast<std::size_t>(count));
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && ascii_white_space(static_cast<unsigned char>(text[pos]))) ++pos;
        const std::size_t start = pos;
        // A word of digits alone (nearly every target) is its qubit, read as it is scanned.
        std::uint32_t value = 0;
        bool digits = true;
        bool star = false;
        while (pos < text.size() && !ascii_white_space(static_cast<unsigned char>(text[pos]))) {
            const char c = text[pos++];
            digits = digits && c >= '0' && c <= '9';
            star = star || c == '*';
            // For a word with other characters or many digits this value is meaningless and may
            // wrap, which is well defined for unsigned numbers. It is used only when the word was
            // all digits and no longer than eight.
            value = value * 10 + static_cast<std::uint32_t>(c - '0');
        }
        // White space at the end of the text leaves an empty word here, and the loop then ends.
        if (pos == start) continue;
        if (digits && pos - start <= 8 && value < max_circuit_qubits) {
            out.push_back(CircuitTarget{TargetKind::Qubit, 0, value, false});
            continue;
        }
        const std::string_view word = text.substr(start, pos - start);
        // Without a '*' the word is a single piece and needs no splitting.
        if (!star) {
            auto target = read_target(line, word);
            if (!target) return std::move(target).take_error();
            out.push_back(*target);
        } else if (auto error = read_word_targets(line, word, out)) {
            return error;
        }
    }
    return std::nullopt;
}

}  // namespace

// Without a value, `finite` tells the two failures apart: true means that the text is no number,
// false that it names or exceeds what a finite double holds. The caller words its message by it.
std::optional<double> read_decimal(std::string_view text, bool& finite) {
    finite = true;
    std::string_view body = text;
    bool negative = false;
    // The sign is taken off here because from_chars accepts no leading '+'; a minus is put back on
    // the result, so "-0" gives negative zero.
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity") ||
        equals_ignoring_case(body, "nan")) {
        finite = false;
        return std::nullopt;
    }
    // The grammar is checked here, so the reader below never sees a hexadecimal or other form.
    std::size_t i = 0;
    // Counts the digits on both sides of the point together, so "5." and ".5" pass and "." does
    // not. Exponent digits are counted apart.
    std::size_t digits = 0;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++exponent_digits;
        if (exponent_digits == 0) return std::nullopt;
    }
    if (i != body.size()) return std::nullopt;
    // Digits alone (coordinates, indices) below 10^15: the integer is the double exactly, as the
    // reader below would round it.
    if (digits == body.size() && digits <= 15) {
        // A point or an exponent would make the body longer than its digit count, so only bare
        // digits get here. Fifteen of them stay below 2^53, where a double holds each integer
        // exactly.
        std::uint64_t whole = 0;
        for (char c : body) whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
        const double value = static_cast<double>(whole);
        return negative ? -value : value;
    }
    double value = 0.0;
    const auto read = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    if (read.ec == std::errc::result_out_of_range) {
        // Too small rounds to zero; too large is no finite number.
        bool small = false;
        // from_chars reports too large and too small with the same code, so the sign of the
        // exponent decides: "1e-400" becomes 0, "1e400" is refused as not finite.
        for (std::size_t k = 0; k < body.size(); ++k) {
            if (body[k] == 'e' || body[k] == 'E') small = k + 1 < body.size() && body[k + 1] == '-';
        }
        if (!small) {
            finite = false;
            return std::nullopt;
        }
        value = 0.0;
    } else if (read.ec != std::errc() || read.ptr != body.data() + body.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::vector<CircuitLine> read_circuit_lines(std::string_view text) {
    std::vector<CircuitLine> lines;
    // The line breaks are counted first so that the list is allocated once; blank and comment
    // lines make it shorter than that.
    std::size_t breaks = 0;
    for (const char* at = text.data(); (at = static_cast<const char*>(std::memchr(at, '\n', text.data() + text.size() - at)));
         ++at) {
        ++breaks;
    }
    lines.reserve(breaks + 1);
    std::uint64_t number = 0;
    std::size_t start = 0;
    // The equality matters: an empty text, or one ending in a newline, still gets a last pass with
    // an empty line, which is dropped below.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Counted before anything is dropped, so the numbers in messages match the lines of the
        // text as written.
        ++number;
        if (!last && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A '#' starts a comment wherever it stands, inside a tag as well.
        if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = trim_circuit_text(line);
        if (!line.empty()) lines.push_back(CircuitLine{number, line});
        if (last) break;
        start = end + 1;
    }
    return lines;
}

// Takes decimal digits with at most one leading '+'; leading zeros are allowed. `what` only
// completes the message, as in "'1a' is not a qubit target".
CircuitResult<std::uint32_t> read_target_number(std::uint64_t line_number, std::string_view text,
                                                std::string_view what) {
    const auto refuse = [&]() -> CircuitResult<std::uint32_t> {
        std::string message = "'";
        message.append(text).append("' is not ").append(what);
        return circuit_message(std::move(message), line_number);
    };
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return refuse();
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return refuse();
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checking after every digit keeps the value within 32 bits before the next
        // multiplication, so the 64-bit sum cannot overflow however long the text is. 4294967295
        // passes and 4294967296 is refused.
        if (value > 0xFFFFFFFFull) return refuse();
    }
    return static_cast<std::uint32_t>(value);
}

// The parts must touch: "M[a](0.01) 0 1" gives the name M, the tag a, one argument and the targets
// "0 1". In "M (0.01) 0" the space ends the head, so "(0.01)" is left among the targets, where it
// is refused as a qubit.
CircuitResult<InstructionHead> read_instruction_head(std::uint64_t line_number, std::string_view text) {
    InstructionHead head;
    std::size_t pos = 0;
    while (pos < text.size() && name_char(text[pos])) ++pos;
    if (pos == 0) return circuit_message("expected an instruction name, found '" + std::string(text) + "'", line_number);
    head.name = std::string(text.substr(0, pos));
    if (pos < text.size() && text[pos] == '[') {
        // The first ']' ends the tag; there is no escape for one inside it, and a backslash is
        // refused below.
        const std::size_t close = text.find(']', pos + 1);
        if (close == std::string_view::npos) return circuit_message("a tag's '[' is not closed", line_number);
        const std::string_view tag = text.substr(pos + 1, close - pos - 1);
        if (tag.find_first_of("[\\\n") != std::string_view::npos) {
            return circuit_message("a tag holds a character this reader does not take (\\, [ or a newline)", line_number);
        }
        head.tag = std::string(tag);
        pos = close + 1;
    }
    if (pos < text.size() && text[pos] == '(') {
        const std::size_t close = text.find(')', pos + 1);
        if (close == std::string_view::npos) return circuit_message("a '(' is not closed", line_number);
        const std::string_view inside = text.substr(pos + 1, close - pos - 1);
        // Empty parentheses mean no arguments. Once something is inside, each comma needs a number
        // on both sides: "(0.1,)" fails on its empty second piece.
        if (!trim_circuit_text(inside).empty()) {
            head.args.reserve(static_cast<std::size_t>(std::count(inside.begin(), inside.end(), ',')) + 1);
            std::size_t piece_start = 0;
            while (true) {
                std::size_t comma = inside.find(',', piece_start);
                const bool last = comma == std::string_view::npos;
                if (last) comma = inside.size();
                const std::string_view piece = trim_circuit_text(inside.substr(piece_start, comma - piece_start));
                bool finite = true;
                const auto value = read_decimal(piece, finite);
                if (!value) {
                    return circuit_message("'" + std::string(piece) + (finite ? "' is not a number" : "' is not a finite number"),
                                           line_number);
                }
                head.args.push_back(CircuitArg{std::string(piece), *value});
                if (last) break;
                piece_start = comma + 1;
            }
        }
        pos = close + 1;
    }
    const std::string_view rest = text.substr(pos);
    // After a tag or an argument list white space must follow, so "H[a]0" is refused. "H0" does
    // not fail here, because digits belong to the name.
    if (!rest.empty() && !starts_with_space(rest)) {
        return circuit_message("unexpected '" + std::string(rest) + "' after '" + head.name + "'", line_number);
    }
    // Plain spaces are skipped first so that the trim usually finds no white space at either end
    // and returns at once.
    std::size_t spaces = 0;
    while (spaces < rest.size() && rest[spaces] == ' ') ++spaces;
    head.targets = trim_circuit_text(rest.substr(spaces));
    return head;
}

// `position` must be inside the list. It moves past the line before anything is parsed and, for a
// REPEAT, past the whole block with its closing brace. After an error `out` may be partly filled.
std::optional<CircuitError> read_circuit_entry(const std::vector<CircuitLine>& lines, std::size_t& position,
                                              std::uint32_t depth, CircuitInstruction& out) {
    const CircuitLine& line = lines[position++];
    auto head = read_instruction_head(line.line, line.text);
    if (!head) return std::move(head).take_error();
    out.tag = std::move(head->tag);
    out.line = line.line;
    out.args.clear();
    out.targets.clear();
    if (head->name == "REPEAT") {
        std::string_view targets = head->targets;
        const auto refuse = [&]() { return circuit_message("expected 'REPEAT <n> {'", line.line); };
        // The brace must end the line, so a body cannot start beside it; "REPEAT 5 {" and "REPEAT
        // 5{" both leave "5" as the count.
        if (targets.empty() || targets.back() != '{') return refuse();
        std::string_view count = trim_white_space(targets.substr(0, targets.size() - 1));
        if (!count.empty() && count.front() == '+') count.remove_prefix(1);
        if (count.empty()) return refuse();
        std::uint64_t value = 0;
        for (char c : count) {
            if (c < '0' || c > '9') return refuse();
            const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
            // Tested before the multiplication, so the count never wraps: whatever fits 64 bits
            // passes, zero included, and anything larger is refused.
            if (value > (~std::uint64_t{0} - digit) / 10) return refuse();
            value = value * 10 + digit;
        }
        if (!head->args.empty()) return circuit_message("REPEAT takes no arguments", line.line);
        // The body starts at the line after the head. The REPEAT's own line goes along so that a
        // missing brace is reported where the block was opened.
        auto body = read_circuit_block(lines, position, true, line.line, depth + 1);
        if (!body) return std::move(body).take_error();
        out.is_block = true;
        out.name = "REPEAT";
        out.count = value;
        out.body = std::move(*body);
        return std::nullopt;
    }
    // Sets the block fields back, so an `out` that held a block before keeps none of it.
    out.is_block = false;
    out.count = 0;
    out.body.clear();
    out.name = std::move(head->name);
    out.args = std::move(head->args);
    return read_targets(line.line, head->targets, out.targets);
}

CircuitResult<std::vector<CircuitInstruction>> read_circuit_block(const std::vector<CircuitLine>& lines,
                                                                  std::size_t& position, bool in_block,
                                                                  std::uint64_t block_line, std::uint32_t depth) {
    // The text itself has depth 0 and its outermost REPEAT body depth 1, so 32 levels pass and the
    // 33rd is refused at its own REPEAT line. This also bounds the recursion.
    if (in_block && depth > 32) {
        return circuit_message(
            "blocks nested deeper than 32: write the inner ones out, or fold them into one with the product of their counts",
            block_line);
    }
    std::vector<CircuitInstruction> out;
    // The text's own instructions are at most its lines: sized once, not moved as they grow.
    if (!in_block) out.reserve(lines.size() - std::min(position, lines.size()));
    while (true) {
        // Running out of lines is the normal end for the text itself, but inside a block it means
        // that the brace never came.
        if (position >= lines.size()) {
            if (in_block) return circuit_message("this REPEAT block is not closed", block_line);
            return out;
        }
        // Only a line holding nothing but the brace closes a block; "} H 0" goes on to the entry
        // reader, which finds no instruction name there.
        if (lines[position].text == "}") {
            // The brace is consumed here, so the enclosing block goes on with the line after it.
            const std::uint64_t line = lines[position++].line;
            if (!in_block) return circuit_message("unmatched '}'", line);
            return out;
        }
        CircuitInstruction instruction;
        if (auto error = read_circuit_entry(lines, position, depth, instruction)) return std::move(*error);
        out.push_back(std::move(instruction));
    }
}

// Starts outside any block, so the zero block line never reaches a message: it is used only within
// a block. A text with no instructions gives an empty list, not an error.
CircuitResult<std::vector<CircuitInstruction>> read_detector_circuit(std::string_view text) {
    const std::vector<CircuitLine> lines = read_circuit_lines(text);
    std::size_t position = 0;
    return read_circuit_block(lines, position, false, 0, 0);
}

}  // namespace vop::detector
