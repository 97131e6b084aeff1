// The reader of detector-circuit text as it was before a head's targets were split where they
// are read: a list of each line's words made first, the instruction list grown as it went. The
// one-shot benchmark reads its baseline jobs' circuits with it (`detector_bench job-before`).
#pragma once

#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "core/unicode_props.hpp"
#include "core/utf8.hpp"
#include "sim/detector/circuit_text.hpp"

namespace vop::bench_baseline {

using namespace vop::detector;

namespace reader_before {

// Splits at runs of Unicode white space; an ASCII byte is its own character, so only the rest
// is decoded.
inline std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t pos = 0;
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

inline CircuitResult<CircuitTarget> read_target(std::uint64_t line, std::string_view piece) {
    // A plain qubit, the most common target, read at once; anything else (or too large) as below.
    if (piece.size() <= 8 && !piece.empty()) {
        std::uint32_t value = 0;
        std::size_t i = 0;
        while (i < piece.size() && piece[i] >= '0' && piece[i] <= '9') value = value * 10 + static_cast<std::uint32_t>(piece[i++] - '0');
        if (i == piece.size() && value < max_circuit_qubits) return CircuitTarget{TargetKind::Qubit, 0, value, false};
    }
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
    if (*qubit >= max_circuit_qubits) {
        return circuit_message("qubit " + std::to_string(*qubit) + " is past the 16777216 a circuit here holds", line);
    }
    target.value = *qubit;
    return target;
}

}  // namespace reader_before

inline std::vector<CircuitLine> read_circuit_lines_before(std::string_view text) {
    std::vector<CircuitLine> lines;
    std::uint64_t number = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) end = text.size();
        std::string_view line = text.substr(start, end - start);
        ++number;
        if (!last && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = trim_white_space(line);
        if (!line.empty()) lines.push_back(CircuitLine{number, line});
        if (last) break;
        start = end + 1;
    }
    return lines;
}

inline CircuitResult<std::vector<CircuitInstruction>> read_circuit_block_before(const std::vector<CircuitLine>& lines,
                                                                  std::size_t& position, bool in_block,
                                                                  std::uint64_t block_line, std::uint32_t depth) {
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
        if (line.text == "}") {
            if (!in_block) return circuit_message("unmatched '}'", line.line);
            return out;
        }
        auto head = read_instruction_head(line.line, line.text);
        if (!head) return std::move(head).take_error();
        CircuitInstruction instruction;
        instruction.tag = std::move(head->tag);
        instruction.line = line.line;
        if (head->name == "REPEAT") {
            std::string_view targets = head->targets;
            const auto refuse = [&]() { return circuit_message("expected 'REPEAT <n> {'", line.line); };
            if (targets.empty() || targets.back() != '{') return refuse();
            std::string_view count = trim_white_space(targets.substr(0, targets.size() - 1));
            if (!count.empty() && count.front() == '+') count.remove_prefix(1);
            if (count.empty()) return refuse();
            std::uint64_t value = 0;
            for (char c : count) {
                if (c < '0' || c > '9') return refuse();
                const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
                if (value > (~std::uint64_t{0} - digit) / 10) return refuse();
                value = value * 10 + digit;
            }
            if (!head->args.empty()) return circuit_message("REPEAT takes no arguments", line.line);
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
        const std::vector<std::string_view> words = reader_before::words_of(head->targets);
        instruction.targets.reserve(words.size());
        for (std::string_view word : words) {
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
    return read_circuit_block_before(lines, position, false, 0, 0);
}

}  // namespace vop::bench_baseline
