// The reader of detector-circuit text as it was before a head's targets were split where they
// are read: a list of each line's words made first, the instruction list grown as it went, each
// head read as it was then. The
// one-shot benchmark reads its baseline jobs' circuits with it (`detector_bench job-before`).
#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/unicode_props.hpp"
#include "core/utf8.hpp"
#include "sim/detector/circuit_text.hpp"

namespace vop::bench_baseline {

using namespace vop::detector;

namespace reader_before {

// The head of an instruction line read as it was (its arguments' list grown as it went, its
// numbers always through the general reader, its trims always decoding).
inline bool name_char_before(char c) {
    // The test is on plain ASCII ranges and takes no locale into account. A byte of 0x80 or above
    // fails it, so a name ends at the first non-ASCII character.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Decodes just the first character, so a no-break space or another Unicode space separates as well
// as an ASCII one. Empty text, or text for which the decoder returns 0, counts as not starting
// with a space.
inline bool starts_with_space_before(std::string_view text) {
    char32_t code = 0;
    const std::size_t n = utf8_decode(text, 0, code);
    return n != 0 && unicode_white_space(code);
}

// Folds the case of `text` alone, so `lower` must already be in lower case. The folding covers A
// to Z and leaves other bytes to match exactly.
inline bool equals_ignoring_case_before(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

// Reads a signed decimal and tells two refusals apart through `finite`. An empty result with
// `finite` true means the text is not a number; with `finite` false it is inf, nan or too large.
// The caller picks its message from that flag. For "-1.5e2" the sign is set aside, the body
// "1.5e2" reads as 150, and the result is -150.
inline std::optional<double> read_decimal_before(std::string_view text, bool& finite) {
    finite = true;
    std::string_view body = text;
    bool negative = false;
    // std::from_chars accepts no leading '+', so the sign is taken off here and put back at the
    // return. A second sign stays in the body and fails the digit count: "+-5" is refused.
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (equals_ignoring_case_before(body, "inf") || equals_ignoring_case_before(body, "infinity") ||
        equals_ignoring_case_before(body, "nan")) {
        finite = false;
        return std::nullopt;
    }
    // The grammar is checked here, so the reader below never sees a hexadecimal or other form.
    std::size_t i = 0;
    // Digits on both sides of the point share one count, so "5." and ".5" pass while "." and an
    // empty body do not.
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
        // An 'e' must bring at least one digit of its own: "1e" and "1e+" are refused here, where
        // from_chars would read the 1 and stop.
        if (exponent_digits == 0) return std::nullopt;
    }
    // Whatever the grammar left over makes the text no number. "0x10" stops at the 'x' with i at 1
    // of 4.
    if (i != body.size()) return std::nullopt;
    double value = 0.0;
    const auto read = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    // std::from_chars reports overflow and underflow with the same code and leaves `value`
    // unchanged, so the text itself is looked at again. "1e-999" has a '-' after its 'e' and
    // becomes 0; "1e999" has none and is refused as not finite.
    if (read.ec == std::errc::result_out_of_range) {
        // Too small rounds to zero; too large is no finite number.
        bool small = false;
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

// Walks `pos` once over name, [tag], (arguments) and targets, in that order, with tag and
// arguments optional and no space allowed before either. For "X_ERROR[a](0.1) 3 4" it gives the
// name X_ERROR, the tag a, one argument 0.1 and the targets "3 4". The targets are trimmed but not
// split here; the block reader does that, as REPEAT needs them whole.
inline CircuitResult<InstructionHead> read_instruction_head_before(std::uint64_t line_number, std::string_view text) {
    InstructionHead head;
    std::size_t pos = 0;
    while (pos < text.size() && name_char_before(text[pos])) ++pos;
    if (pos == 0) return circuit_message("expected an instruction name, found '" + std::string(text) + "'", line_number);
    head.name = std::string(text.substr(0, pos));
    if (pos < text.size() && text[pos] == '[') {
        const std::size_t close = text.find(']', pos + 1);
        if (close == std::string_view::npos) return circuit_message("a tag's '[' is not closed", line_number);
        // The tag ends at the first ']', so it cannot contain one. An empty "[]" is accepted and
        // stores an empty string.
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
        // Blank parentheses mean no arguments, the same as none at all. Without this test the loop
        // would read one empty piece and refuse it as not a number.
        if (!trim_white_space(inside).empty()) {
            std::size_t piece_start = 0;
            while (true) {
                std::size_t comma = inside.find(',', piece_start);
                const bool last = comma == std::string_view::npos;
                // The last piece runs to the end of the list. A trailing comma therefore leaves
                // one more, empty piece: "0.1," reads 0.1 and is then refused.
                if (last) comma = inside.size();
                const std::string_view piece = trim_white_space(inside.substr(piece_start, comma - piece_start));
                bool finite = true;
                const auto value = read_decimal_before(piece, finite);
                if (!value) {
                    return circuit_message("'" + std::string(piece) + (finite ? "' is not a number" : "' is not a finite number"),
                                           line_number);
                }
                // The argument's own spelling is kept beside its value, so the text as written is
                // still at hand after the conversion.
                head.args.push_back(CircuitArg{std::string(piece), *value});
                if (last) break;
                piece_start = comma + 1;
            }
        }
        pos = close + 1;
    }
    const std::string_view rest = text.substr(pos);
    // Targets must be set off by white space once the name, tag or arguments end: "X_ERROR(0.1)5"
    // is refused, while a bare name with nothing after it is fine.
    if (!rest.empty() && !starts_with_space_before(rest)) {
        return circuit_message("unexpected '" + std::string(rest) + "' after '" + head.name + "'", line_number);
    }
    head.targets = trim_white_space(rest);
    return head;
}



// Splits at runs of Unicode white space; an ASCII byte is its own character, so only the rest
// is decoded.
inline std::vector<std::string_view> words_of(std::string_view text) {
    // The words are views into `text`, which must outlive them.
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    // The npos value means the scan is between words, so a run of several spaces gives no empty
    // words.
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
            // A byte that does not decode counts as one non-space character. The step of 1 keeps
            // the loop moving, and the byte stays in its word for the target reader to judge.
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
    // The last word has no space after it to close it.
    if (word_start != std::string_view::npos) words.push_back(text.substr(word_start));
    return words;
}

// Turns one piece, already free of spaces and '*', into a target. After the quick path it tries
// the bracketed forms, then an optional '!', then an optional Pauli letter, then the number. "!x5"
// gives an inverted Pauli target with letter X and value 5.
inline CircuitResult<CircuitTarget> read_target(std::uint64_t line, std::string_view piece) {
    // A plain qubit, the most common target, read at once; anything else (or too large) as below.
    if (piece.size() <= 8 && !piece.empty()) {
        // Eight digits come to at most 99999999, which fits 32 bits, so this loop needs no
        // overflow check.
        std::uint32_t value = 0;
        std::size_t i = 0;
        while (i < piece.size() && piece[i] >= '0' && piece[i] <= '9') value = value * 10 + static_cast<std::uint32_t>(piece[i++] - '0');
        if (i == piece.size() && value < max_circuit_qubits) return CircuitTarget{TargetKind::Qubit, 0, value, false};
    }
    // Has three outcomes: nullopt when the piece is not of this form and the next may be tried, an
    // error when it is but its number is bad, or the finished target. For "rec[-3]" the prefix
    // takes 5 of 7 characters and the number is "3", so the offset is stored without its sign.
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
    // These forms are tried on the whole piece, before '!' is taken off, so a '!' in front keeps a
    // piece from being read as a record or sweep target.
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
        // The Pauli letter may be in either case and is stored in upper case.
        char c = rest.front();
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
    // The limit holds for plain and Pauli qubits alike. Record and sweep numbers have returned by
    // now and are not held to it.
    if (*qubit >= max_circuit_qubits) {
        return circuit_message("qubit " + std::to_string(*qubit) + " is past the 16777216 a circuit here holds", line);
    }
    target.value = *qubit;
    return target;
}

}  // namespace reader_before

// Cuts the text into trimmed lines without comments. Blank lines are dropped but still counted, so
// each kept line carries its 1-based number in the source for messages. The lines are views into
// `text`, which must outlive them.
inline std::vector<CircuitLine> read_circuit_lines_before(std::string_view text) {
    std::vector<CircuitLine> lines;
    std::uint64_t number = 0;
    std::size_t start = 0;
    // With `<=`, a text ending in a newline gets one last empty line, which is dropped, and an
    // empty text takes one pass and gives no lines.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) end = text.size();
        std::string_view line = text.substr(start, end - start);
        ++number;
        if (!last && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A '#' cuts the line wherever it stands, even in a tag: "H[a#b] 0" becomes "H[a" and is
        // refused for its open bracket.
        if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = trim_white_space(line);
        if (!line.empty()) lines.push_back(CircuitLine{number, line});
        if (last) break;
        start = end + 1;
    }
    return lines;
}

// Reads instructions from `position` until the '}' of its block or, at the top level, the end of
// the lines. `position` is shared with the nested calls, so when an inner block returns, the outer
// one goes on just past its '}'. The first failure ends the whole read.
inline CircuitResult<std::vector<CircuitInstruction>> read_circuit_block_before(const std::vector<CircuitLine>& lines,
                                                                  std::size_t& position, bool in_block,
                                                                  std::uint64_t block_line, std::uint32_t depth) {
    // The top level is depth 0 and its first REPEAT depth 1, so 32 nested blocks pass and the 33rd
    // is refused. This also bounds the recursion.
    if (in_block && depth > 32) {
        return circuit_message(
            "blocks nested deeper than 32: write the inner ones out, or fold them into one with the product of their counts",
            block_line);
    }
    std::vector<CircuitInstruction> out;
    while (true) {
        if (position >= lines.size()) {
            if (in_block) return circuit_message("this REPEAT block is not closed", block_line);
            return out;
        }
        const CircuitLine& line = lines[position++];
        // A closing brace must stand alone on its line. "} H 0" goes to the head reader and fails
        // there for want of a name.
        if (line.text == "}") {
            if (!in_block) return circuit_message("unmatched '}'", line.line);
            return out;
        }
        auto head = reader_before::read_instruction_head_before(line.line, line.text);
        if (!head) return std::move(head).take_error();
        CircuitInstruction instruction;
        instruction.tag = std::move(head->tag);
        instruction.line = line.line;
        if (head->name == "REPEAT") {
            std::string_view targets = head->targets;
            const auto refuse = [&]() { return circuit_message("expected 'REPEAT <n> {'", line.line); };
            // The '{' must end the line, so a body cannot start on it. The space before the brace
            // is optional, since the count is trimmed after the brace is cut off.
            if (targets.empty() || targets.back() != '{') return refuse();
            std::string_view count = trim_white_space(targets.substr(0, targets.size() - 1));
            if (!count.empty() && count.front() == '+') count.remove_prefix(1);
            if (count.empty()) return refuse();
            std::uint64_t value = 0;
            for (char c : count) {
                if (c < '0' || c > '9') return refuse();
                const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
                // Tests for overflow before multiplying. With value 1844674407370955161, a next
                // digit 5 passes and gives 18446744073709551615, the largest 64-bit count; a 6
                // lowers the bound to 1844674407370955160 and is refused.
                if (value > (~std::uint64_t{0} - digit) / 10) return refuse();
                value = value * 10 + digit;
            }
            if (!head->args.empty()) return circuit_message("REPEAT takes no arguments", line.line);
            // The inner call consumes the lines up to and including the matching '}'. It is given
            // this line's number so that an unclosed block is reported at its REPEAT.
            auto body = read_circuit_block_before(lines, position, true, line.line, depth + 1);
            if (!body) return std::move(body).take_error();
            instruction.is_block = true;
            instruction.name = "REPEAT";
            instruction.count = value;
            instruction.body = std::move(*body);
            out.push_back(std::move(instruction));
            continue;
        }
        instruction.name = std::move(head->name);
        instruction.args = std::move(head->args);
        // The name and arguments have been moved out of the head, but its targets are untouched
        // and the words are views of them.
        const std::vector<std::string_view> words = reader_before::words_of(head->targets);
        instruction.targets.reserve(words.size());
        for (std::string_view word : words) {
            // Splits a word at each '*' and puts a Combiner between the pieces: "X1*Z2" gives X1,
            // Combiner, Z2. Empty pieces add no target, so a '*' standing alone gives one
            // Combiner, and "X1 * Z2" makes the same list.
            std::size_t start = 0;
            bool first = true;
            while (true) {
                std::size_t star = word.find('*', start);
                const bool last = star == std::string_view::npos;
                if (last) star = word.size();
                if (!first) instruction.targets.push_back(CircuitTarget{TargetKind::Combiner, 0, 0, false});
                const std::string_view piece = word.substr(start, star - start);
                if (!piece.empty()) {
                    auto target = reader_before::read_target(line.line, piece);
                    if (!target) return std::move(target).take_error();
                    instruction.targets.push_back(*target);
                }
                first = false;
                if (last) break;
                start = star + 1;
            }
        }
        out.push_back(std::move(instruction));
    }
}

inline CircuitResult<std::vector<CircuitInstruction>> read_detector_circuit_before(std::string_view text) {
    const std::vector<CircuitLine> lines = read_circuit_lines_before(text);
    std::size_t position = 0;
    // With `in_block` false, the block line of 0 reaches no message.
    return read_circuit_block_before(lines, position, false, 0, 0);
}

}  // namespace vop::bench_baseline
