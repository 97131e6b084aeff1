// The answer's line reader: body, fenced programs, statements and marker lines, one line at a time.
#include "answer/syntax.hpp"

#include <algorithm>

#include "core/unicode_props.hpp"
#include "json/json_text.hpp"
#include "qasm/elab.hpp"

namespace vop::answer {

namespace {

// The fault is put on the line being read now, by `lines_read`, and names no declaration.
void line_fault(ParsedAnswer& parsed, std::string code, std::string message, std::uint32_t column) {
    push_answer_diagnostic(parsed, AnswerDiagnostic{std::move(message), std::nullopt, std::move(code),
                                                    parsed.lines_read, column});
}

// Past the most diagnostics a line's fault is only counted, so its message is never written:
// a long answer of prose costs its reading, not a sentence a line.
bool line_faults_counted_only(const ParsedAnswer& parsed) {
    return parsed.diagnostics.size() >= max_answer_diagnostics;
}

void count_line_fault(ParsedAnswer& parsed) {
    // The line is noted only while the count is still zero, so this has to come before the count
    // goes up. push_answer_diagnostic keeps the same pair by the same rule.
    if (parsed.diagnostics_left_out == 0) parsed.first_left_out_line = parsed.lines_read;
    parsed.diagnostics_left_out += 1;
}

// The words of a fence line after its backticks, split at white space.
std::vector<std::string> fence_words(std::string_view rest) {
    LineCursor cursor = line_cursor(rest);
    std::vector<std::string> words;
    for (;;) {
        skip_whitespace(cursor);
        if (cursor.at_end()) break;
        const std::size_t start = cursor.pos;
        while (!cursor.at_end() && !unicode_white_space(cursor.peek())) ++cursor.pos;
        words.push_back(chars_to_string(std::u32string_view(cursor.chars).substr(start, cursor.pos - start)));
    }
    return words;
}

void read_marker_line(ParsedAnswer& parsed, std::string_view trimmed) {
    // This is set even when the marker turns out to be unreadable: from here on no line joins the
    // body and statements are refused.
    parsed.markers_begun = true;
    const std::string_view after = trimmed.substr(marker_prefix.size());
    const std::size_t space = after.find(' ');
    const std::string_view word = space == std::string_view::npos ? after : after.substr(0, space);
    const std::string_view argument =
        space == std::string_view::npos ? std::string_view{} : trim_white_space(after.substr(space + 1));
    if (word == "receipt" && !argument.empty()) {
        auto json = read_json_text(argument);
        if (json && json->is_object()) {
            auto statement = json->find("statement");
            auto receipt = json->find("receipt");
            // A receipt is kept whole, and only with a string `statement` and an object `receipt`.
            // Anything less falls through to the same fault as an unknown marker, and a later good
            // receipt replaces an earlier one.
            if (statement != json->end() && statement->is_string() && receipt != json->end() && receipt->is_object()) {
                parsed.receipt = std::move(*json);
                return;
            }
        }
    }
    line_fault(parsed, "J100", "a marker this layer does not read: ]]>vop:" + std::string(word), 1);
}

void open_fence(ParsedAnswer& parsed, std::string_view trimmed) {
    const std::vector<std::string> words = fence_words(trimmed.substr(3));
    // Exactly two words are taken, so a fence without a name, or with something after the name,
    // opens nothing and the lines after it are still read as statements.
    if (words.size() == 2 && (words[0] == "qasm" || words[0] == "openqasm") && is_answer_name(words[1])) {
        parsed.open_program = OpenProgram{words[1], parsed.lines_read, {}};
        return;
    }
    line_fault(parsed, "J100", "a program opens with ```qasm NAME, its name on the fence", 1);
}

// The program is moved out and the slot emptied first, so every way out of here leaves the reader
// outside a program.
void close_program(ParsedAnswer& parsed) {
    OpenProgram open = std::move(*parsed.open_program);
    parsed.open_program.reset();
    // Past the statement cap the program would be dropped anyway, so it is not worth running the
    // front end on it.
    if (parsed.statements_capped) return;
    ProgramBlock block;
    block.close_line = parsed.lines_read;
    // It starts as true, so `same_whole` is claimed only when the front end has itself set this to
    // false.
    bool controls_consulted = true;
    auto read = qasm::qasm_front_end(open.text, qasm::ProgramInputs{}, false, &controls_consulted);
    auto add = [&](const qasm::Diagnostic& d) {
        AnswerDiagnostic out{d.message, open.name, std::string(d.code), open.fence_line, 1};
        if (d.position) {
            out.line = open.fence_line + d.position->line;
            out.column = d.position->column;
        }
        push_answer_diagnostic(parsed, std::move(out));
    };
    if (read) {
        for (const qasm::Diagnostic& warning : read->warnings) add(warning);
        block.reads = true;
        block.qubits = read->num_qubits;
        block.bits = read->num_bits;
        block.read = std::make_shared<const qasm::Program>(std::move(*read));
        block.same_whole = !controls_consulted;
    } else {
        // A program that does not read is declared all the same, with its text but without `read`,
        // so its name is taken and an earlier declaration of it is replaced.
        add(read.error());
    }
    // The text is moved only now, because the front end reads it above.
    block.text = std::move(open.text);
    Declaration declaration{open.name, open.fence_line, std::move(block)};
    define_declaration(parsed, std::move(declaration));
}

// Steps 4 to 6 of a statement; a failure is the statement's one diagnostic (without its
// message when `counted_only`).
ValueOr<Declaration, SyntaxError> statement_of(LineCursor& cursor, std::uint64_t line, bool counted_only) {
    std::string name = read_name(cursor);
    skip_whitespace(cursor);
    if (cursor.at_end() || cursor.peek() != U'=') {
        // Only the wording is left out; column and at_end are filled in as usual.
        if (counted_only) return SyntaxError{{}, cursor.column(), cursor.at_end()};
        return SyntaxError{"expected `=` after `" + name + "`: a statement is `" + name + " = View(...)`",
                           cursor.column(), cursor.at_end()};
    }
    ++cursor.pos;
    skip_whitespace(cursor);
    auto expr = read_expr(cursor, 0);
    if (!expr) return std::move(expr).take_error();
    skip_whitespace(cursor);
    // Both slashes have to be there: a single `/` after the expression is unexpected text.
    const bool comment = cursor.pos + 1 < cursor.chars.size() && cursor.chars[cursor.pos] == U'/' &&
                         cursor.chars[cursor.pos + 1] == U'/';
    if (!cursor.at_end() && !comment) {
        return SyntaxError{"unexpected text after the expression: a statement is one expression on one line",
                           cursor.column(), false};
    }
    return Declaration{std::move(name), line, std::move(*expr)};
}

void read_statement(ParsedAnswer& parsed, std::string_view line, bool final) {
    LineCursor& cursor = parsed.line;
    fill_line_cursor(cursor, line);
    skip_whitespace(cursor);
    const bool counted_only = line_faults_counted_only(parsed);
    if (!is_name_start(cursor.peek())) {
        if (counted_only) {
            count_line_fault(parsed);
            return;
        }
        line_fault(parsed, "J100", "a statement starts with its name: `name = View(...)`", cursor.column());
        return;
    }
    // A line with a name and a `=` is still read past the diagnostics cap, since it may be a good
    // declaration. Only lines that cannot be one are turned away here.
    if (counted_only) {
        // A line of prose past the cap is counted without its name being copied out.
        std::size_t at = cursor.pos;
        const auto name_char = [](char32_t c) { return is_name_start(c) || (c >= U'0' && c <= U'9'); };
        while (at < cursor.chars.size() && name_char(cursor.chars[at])) ++at;
        while (at < cursor.chars.size() && unicode_white_space(cursor.chars[at])) ++at;
        if (at >= cursor.chars.size() || cursor.chars[at] != U'=') {
            count_line_fault(parsed);
            return;
        }
    }
    auto declaration = statement_of(cursor, parsed.lines_read, counted_only);
    if (declaration) {
        // The total is tested before the declaration is stored. A statement too big for what is
        // left is dropped alone, and a smaller one after it can still fit.
        if (parsed.items + cursor.items > max_answer_items) {
            line_fault(parsed, "J100",
                       declaration->name + " is left out: an answer holds at most " + std::to_string(max_answer_items) +
                           " items (values, list items, members and arguments) in all its statements",
                       1);
            return;
        }
        const std::size_t items = cursor.items;
        // Items are charged only for a statement that was stored. A later declaration of the same
        // name does not give back what the earlier one was charged.
        if (define_declaration(parsed, std::move(*declaration))) parsed.items += items;
        return;
    }
    const SyntaxError& error = declaration.error();
    if (counted_only) {
        count_line_fault(parsed);
        return;
    }
    // Only the last line can be one that was cut short, so running out of text on an earlier line
    // is an ordinary fault.
    if (final && error.at_end) {
        line_fault(parsed, "J108", "the answer ends inside a statement: " + error.message, error.column);
    } else {
        line_fault(parsed, "J100", error.message, error.column);
    }
}

}  // namespace

void push_answer_diagnostic(ParsedAnswer& parsed, AnswerDiagnostic diagnostic) {
    if (parsed.diagnostics.size() >= max_answer_diagnostics) {
        if (parsed.diagnostics_left_out == 0) parsed.first_left_out_line = diagnostic.line;
        parsed.diagnostics_left_out += 1;
        return;
    }
    parsed.diagnostics.push_back(std::move(diagnostic));
}

// An empty name marks an entry that was replaced; live ones have a name, since both ways of
// declaring require one. Erasing shifts the entries after it, so every index in `declared` is
// written anew, and places remembered from before no longer hold.
void settle_declarations(ParsedAnswer& parsed) {
    if (parsed.stale == 0) return;
    std::erase_if(parsed.declarations, [](const Declaration& d) { return d.name.empty(); });
    parsed.stale = 0;
    for (std::size_t i = 0; i < parsed.declarations.size(); ++i) parsed.declared[parsed.declarations[i].name] = i;
}

// The last declaration of a name stands, at its own place in the order. False means that nothing
// was stored, which happens only at the statement cap.
bool define_declaration(ParsedAnswer& parsed, Declaration&& declaration) {
    if (parsed.statements_capped) return false;
    const std::size_t place = parsed.declarations.size();
    auto [slot, fresh] = parsed.declared.try_emplace(declaration.name, place);
    // `place - stale` is the number of live declarations, so replaced ones do not use up the cap.
    // A name already declared can be declared again even when the cap is reached.
    if (fresh && place - parsed.stale >= max_answer_statements) {
        // The lookup above has already entered the new name. It has to come out again, or it would
        // point at a place that holds no declaration.
        parsed.declared.pop_last();
        push_answer_diagnostic(parsed, AnswerDiagnostic{"an answer holds at most " +
                                                            std::to_string(max_answer_statements) +
                                                            " statements and programs: this one and all after it "
                                                            "are left out",
                                                        declaration.name, "J100", declaration.line, 1});
        parsed.statements_capped = true;
        return false;
    }
    if (!fresh) {
        Declaration& earlier = parsed.declarations[slot->second];
        const std::uint64_t old_line = earlier.line;
        // The old entry is emptied in its place rather than erased, so the indices of the others
        // stay right. Its body is replaced too, which frees the old tree or program at once.
        earlier.name.clear();
        earlier.body = ProgramBlock{};
        parsed.stale += 1;
        slot->second = place;
        push_answer_diagnostic(parsed, AnswerDiagnostic{declaration.name + " is declared again (it was on line " +
                                                            std::to_string(old_line) + "): this declaration stands",
                                                        declaration.name, "J110", declaration.line, 1});
    }
    parsed.declarations.push_back(std::move(declaration));
    // Emptied entries never outnumber the live ones, so the list stays linear in the answer.
    if (parsed.stale > 64 && parsed.stale * 2 > parsed.declarations.size()) settle_declarations(parsed);
    return true;
}

// Lines have to come in order, since what one means depends on those before it: an open program
// takes everything up to its closing fence, and a marker ends the statements. `final` is for the
// answer's last line.
void read_answer_line(ParsedAnswer& parsed, std::string_view line, bool final) {
    parsed.lines_read += 1;
    const std::string_view trimmed = trim_white_space(line);
    const bool marker_like = trimmed.starts_with(marker_prefix);
    // `markers_begun` is set further down, so the first marker line has to be recognised here by
    // its prefix to stay out of the body. Body lines are kept untrimmed, program lines among them.
    if (!parsed.markers_begun && !marker_like) {
        parsed.body.append(line);
        parsed.body.push_back('\n');
    }
    // This comes before the tests for blank lines, comments and markers, so inside a program such
    // lines are its text. Only a line of three backticks alone closes it.
    if (parsed.open_program) {
        if (trimmed == "```") {
            close_program(parsed);
        } else {
            parsed.open_program->text.append(line);
            parsed.open_program->text.push_back('\n');
        }
        return;
    }
    // Standing ahead of the marker test, this lets blank lines and comments follow the markers
    // without a fault.
    if (trimmed.empty() || trimmed.starts_with("//")) return;
    if (marker_like) {
        read_marker_line(parsed, trimmed);
        return;
    }
    if (parsed.markers_begun) {
        line_fault(parsed, "J100", "only markers follow an answer's first marker", 1);
        return;
    }
    if (trimmed.starts_with("```")) {
        open_fence(parsed, trimmed);
        return;
    }
    read_statement(parsed, line, final);
    // A long line's room is let go, so a held answer does not keep it.
    // (A string's move from an empty one would keep the room: the swap hands it to a temporary.)
    if (parsed.line.chars.capacity() > 4096) std::u32string().swap(parsed.line.chars);
}

}  // namespace vop::answer
