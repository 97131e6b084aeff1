/*
 * Turns the text of a calibration body into CalStatement values, in two layers. The lower layer
 * scans raw bytes, stepping over strings and comments, to find where statements end and to refuse
 * oversized sample lists before any token exists. The upper layer lexes one piece, splits its
 * tokens at each `;` outside brackets, and lets the first word of a statement choose how the rest
 * is read; expressions go to the OpenQASM parser. Each piece is lexed as if it stood alone, so a
 * running TextPlace shifts its positions back into the whole text. Nothing is kept between calls,
 * and the first failure comes back as a diagnostic.
 */
#include "pulse/reader/statements.hpp"

#include <algorithm>
#include <array>

#include "qasm/parse.hpp"

namespace vop::pulse {

namespace {

using qasm::TokenKind;

// The three bracket kinds are not told apart: the callers below keep one depth for all of them.
bool opening(const Token& t) { return is_symbol(t, "(") || is_symbol(t, "[") || is_symbol(t, "{"); }
bool closing(const Token& t) { return is_symbol(t, ")") || is_symbol(t, "]") || is_symbol(t, "}"); }

// Matched against a statement's first token only, so that control flow gets its own message
// instead of the general refusal. The array size is written out and must change with the list.
constexpr std::array<std::string_view, 17> control_words = {
    "if",   "for",   "def",   "box",   "end",    "else",   "case",    "gate",    "while",
    "break", "reset", "input", "switch", "output", "default", "measure", "continue"};

// The functions an `extern` line may declare. The refusal in `classify` spells the same names out
// by hand, so the two change together.
constexpr std::array<std::string_view, 6> template_names = {"constant", "gaussian",        "sech",
                                                            "gaussian_square", "drag", "sine"};

// Shared by three cases: a statement that does not begin with a name, one whose first word fits no
// form, and a lone `;`.
const char* const statement_refusal =
    "a statement the pulse reader does not take in a calibration: it takes ports, frames, waveforms, values, bits, "
    "play, delay, shift_phase, set_phase, shift_frequency, set_frequency, captures, barriers and `return`";

Diagnostic at(std::string_view text, const Span& span, std::string_view code, std::string message) {
    return pulse_diagnostic(text, span, code, std::move(message));
}

// `read_typed_value`: from the type word on.
QasmResult<CalStatement> read_typed_value(std::string_view text, std::span<const Token> tokens, const Span& span) {
    // The same seven words as `type_words` in `classify`. A word added only there would be sent
    // here and refused; one added only here would be reached after `const` alone.
    static constexpr std::array<std::string_view, 7> types = {"float", "int", "uint", "angle",
                                                              "duration", "complex", "bool"};
    // The empty case is `const;`, where the caller has already dropped the only token. `const
    // waveform w = …` is refused here too, since `waveform` is not in the list.
    if (tokens.empty() || !is_name(tokens[0]) ||
        std::find(types.begin(), types.end(), std::string_view(tokens[0].text)) == types.end()) {
        return at(text, span, "Q455", "expected a type: float, int, uint, angle, duration, complex or bool");
    }
    // Index of the declared name: 1 in `float x = 1`, and past the width in `float[64] x = 1`,
    // where the `]` is token 3 and the name token 4. The width itself is not kept: type_word is
    // just `float`.
    std::size_t name_at = 1;
    if (tokens.size() > 1 && is_symbol(tokens[1], "[")) {
        auto close = matching_bracket(tokens);
        if (!close) return at(text, span, "Q003", "a `[` that is not closed");
        name_at = *close + 1;
    }
    if (name_at >= tokens.size() || !is_name(tokens[name_at])) {
        return at(text, span, "Q004", "expected the name declared");
    }
    CalStatement out;
    out.kind = CalKind::ValueDecl;
    out.name = std::string(tokens[name_at].text);
    out.type_word = std::string(tokens[0].text);
    if (name_at + 1 >= tokens.size() || !is_symbol(tokens[name_at + 1], "=")) {
        return at(text, span, "Q455",
                  out.name + " is declared without a value: a calibration's values are given where they are declared");
    }
    // The `=` was found at name_at + 1, so this start is at most the size. In `float x =;` the
    // rest is empty and the expression reader answers "expected an expression".
    auto value = read_calibration_expression(text, tokens.subspan(name_at + 2), span);
    if (!value) return std::move(value).take_diagnostic();
    out.value = std::move(*value);
    return out;
}

// Needs at least one token; read_calibration_body refuses an empty statement first. The keyword
// forms come before the general call and assignment forms, so `delay(…)` is told how a delay is
// written and not taken as a call. `port`, `frame` and `waveform` claim the statement only when a
// name follows, and otherwise fall through. The span of the result is left to the caller.
QasmResult<CalStatement> classify(std::string_view text, std::span<const Token> tokens, const Span& span) {
    const std::size_t n = tokens.size();
    const Token& w = tokens[0];
    if (!is_name(w)) return at(text, span, "Q455", statement_refusal);
    const std::string_view word = w.text;
    // Null for a one-word statement, so each use below stands behind a test of `n` or of the
    // pointer.
    const Token* s = n >= 2 ? &tokens[1] : nullptr;
    // Reads everything from token k on as one expression. A subspan starting past the end is
    // undefined, hence the clamp; starting exactly at the end gives no tokens and so a Q004.
    auto expression_from = [&](std::size_t k) { return read_calibration_expression(text, tokens.subspan(std::min(k, n)), span); };

    static constexpr std::array<std::string_view, 7> type_words = {"int",   "uint",    "bool",    "float",
                                                                   "angle", "complex", "duration"};
    if (std::find(type_words.begin(), type_words.end(), word) != type_words.end()) {
        return read_typed_value(text, tokens, span);
    }
    // `const` leaves no trace in the statement: `const int n = 3` and `int n = 3` differ only in
    // their span.
    if (word == "const") return read_typed_value(text, tokens.subspan(1), span);
    if (word == "bit") {
        if (n == 1) return at(text, span, "Q004", "expected the bit's name");
        if (is_name(*s)) {
            CalStatement out;
            out.kind = CalKind::BitDecl;
            out.name = std::string(s->text);
            // Unlike the typed values, a bit may be declared without a value. Returning here also
            // makes tokens[2] exist for the next test.
            if (n == 2) return out;
            if (!is_symbol(tokens[2], "=")) return at(text, span, "Q004", "expected `=` or `;`");
            auto value = expression_from(3);
            if (!value) return std::move(value).take_diagnostic();
            out.value = std::move(*value);
            return out;
        }
        if (is_symbol(*s, "[")) return at(text, span, "Q461", "a bit in a calibration is one bit: `bit b = capture_v2(a0, 1000dt);`");
        return at(text, span, "Q004", "expected the bit's name");
    }
    // Takes exactly two tokens. With more, the second is still a name, so neither the call nor the
    // assignment form fits and the general refusal answers.
    if (word == "port" && n == 2 && is_name(*s)) {
        CalStatement out;
        out.kind = CalKind::PortDecl;
        out.name = std::string(s->text);
        return out;
    }
    if (word == "extern") {
        if (s != nullptr && is_name(*s) && s->text == "port") {
            if (n == 3 && is_name(tokens[2])) {
                CalStatement out;
                out.kind = CalKind::PortDecl;
                out.name = std::string(tokens[2].text);
                return out;
            }
            return at(text, span, "Q004", "a port is declared `extern port d0;`");
        }
        // Only the template's name and the `(` after it are looked at; the parameter list and
        // return type are neither checked nor kept, and the statement carries no name.
        if (s != nullptr && is_name(*s) &&
            std::find(template_names.begin(), template_names.end(), std::string_view(s->text)) != template_names.end() &&
            n >= 3 && is_symbol(tokens[2], "(")) {
            CalStatement out;
            out.kind = CalKind::ExternDecl;
            return out;
        }
        return at(text, span, "Q455",
                  "an `extern` function: its body is outside the program; the pulse reader samples the templates "
                  "constant, gaussian, sech, gaussian_square, drag, sine itself, and takes `extern port`");
    }
    if (word == "frame" && s != nullptr && is_name(*s)) {
        if (n >= 3 && is_symbol(tokens[2], "=")) {
            // Any expression is accepted here; whether it is a `newframe` call is not checked at
            // this stage.
            auto value = expression_from(3);
            if (!value) return std::move(value).take_diagnostic();
            CalStatement out;
            out.kind = CalKind::FrameDecl;
            out.name = std::string(s->text);
            out.value = std::move(*value);
            return out;
        }
        return at(text, span, "Q457", "a frame is made with newframe(port, frequency, phase): `frame f = newframe(d0, 5.0e9, 0);`");
    }
    if (word == "waveform" && s != nullptr && is_name(*s)) {
        if (n >= 3 && is_symbol(tokens[2], "=")) {
            auto value = expression_from(3);
            if (!value) return std::move(value).take_diagnostic();
            CalStatement out;
            out.kind = CalKind::ValueDecl;
            out.name = std::string(s->text);
            // A waveform shares ValueDecl with the numbers, and this word is what tells it apart.
            out.type_word = "waveform";
            out.value = std::move(*value);
            return out;
        }
        return at(text, span, "Q456", "a waveform is declared with its value: `waveform w = gaussian(0.2, 160dt, 40dt);`");
    }
    if (word == "delay") {
        if (s == nullptr || !is_symbol(*s, "[")) return at(text, span, "Q004", "a delay is `delay[d] f, …;`");
        auto close = matching_bracket(tokens);
        if (!close) return at(text, span, "Q003", "a `[` that is not closed");
        // The search for the closing bracket starts at token 2, so `*close - 2` cannot wrap.
        // `delay[] f` has its `]` at 2, which leaves zero tokens and a Q004.
        auto duration = read_calibration_expression(text, tokens.subspan(2, *close - 2), span);
        if (!duration) return std::move(duration).take_diagnostic();
        auto frames = read_expression_list(text, tokens.subspan(*close + 1), span);
        if (!frames) return std::move(frames).take_diagnostic();
        CalStatement out;
        out.kind = CalKind::DelayStmt;
        out.value = std::move(*duration);
        out.frames = std::move(*frames);
        return out;
    }
    // A bare `barrier;` is accepted with an empty frame list, as is a delay that names no frame.
    if (word == "barrier") {
        auto frames = read_expression_list(text, tokens.subspan(1), span);
        if (!frames) return std::move(frames).take_diagnostic();
        CalStatement out;
        out.kind = CalKind::BarrierStmt;
        out.frames = std::move(*frames);
        return out;
    }
    if (word == "return") {
        // A bare `return;` has no tokens after the word, so it ends in "expected an expression".
        auto value = expression_from(1);
        if (!value) return std::move(value).take_diagnostic();
        CalStatement out;
        out.kind = CalKind::ReturnStmt;
        out.value = std::move(*value);
        return out;
    }
    // The whole statement is parsed, callee included, so `value` holds the call expression itself.
    if (n >= 2 && is_symbol(*s, "(")) {
        auto value = expression_from(0);
        if (!value) return std::move(value).take_diagnostic();
        CalStatement out;
        out.kind = CalKind::CallStmt;
        // Starting with `name(` does not make the whole a call: `f(x) + 1` parses as a sum. Such a
        // statement stays a CallStmt, with `call` left at Other.
        if (value->kind() == qasm::ExpressionKind::Call) {
            out.call = cal_call_of(std::get<Expression::Call>(value->payload).name().text.view());
        }
        out.value = std::move(*value);
        return out;
    }
    // Only a plain name can be assigned: in `x[0] = 1` the second token is `[`, so it falls to the
    // refusal below.
    if (n >= 2 && is_symbol(*s, "=")) {
        auto value = expression_from(2);
        if (!value) return std::move(value).take_diagnostic();
        CalStatement out;
        out.kind = CalKind::AssignStmt;
        out.name = std::string(word);
        out.value = std::move(*value);
        return out;
    }
    return at(text, span, "Q455", statement_refusal);
}

}  // namespace

// Needs at least one token, since front and back of an empty span are undefined. Line and column
// are those of the first token.
Span tokens_span(std::span<const Token> tokens) {
    const Token& first = tokens.front();
    const Token& last = tokens.back();
    return Span{first.line, first.column, first.start, std::max(first.end, last.end)};
}

namespace {

// Where a piece of the text starts: the lines before it and the characters before it on its line.
struct TextPlace {
    // Both counts start from zero, while a Span's line and column start from one; the conversions
    // are in place_of and read_calibration_pieces.
    std::uint32_t lines = 0;
    std::uint32_t chars = 0;

    // The place moved over text[from, to).
    void advance(std::string_view text, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (text[i] == '\n') {
                ++lines;
                chars = 0;
            } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
                // Bytes of the form 10xxxxxx continue a UTF-8 character and are passed over, so
                // columns count characters: the two bytes C3 A9 of `é` add one.
                ++chars;
            }
        }
    }
};

// Declared ahead because read_calibration_pieces uses it before its body. `place` must be the
// place of `start`, or every position it gives is shifted wrongly.
QasmResult<std::vector<Token>> lex_piece(std::string_view text, std::size_t start, std::size_t end, TextPlace place);

// Past a string or comment opening at `i`, or `i` itself when none opens there. An unclosed
// one runs to `end`: the lexer of the piece then says what is wrong.
std::size_t skip_quoted(std::string_view text, std::size_t i, std::size_t end) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
        // A string does not cross lines: the scan stops at a newline as well, steps past it and
        // goes on as code. A backslash has no special meaning here.
        std::size_t j = i + 1;
        while (j < end && text[j] != c && text[j] != '\n') ++j;
        return j < end ? j + 1 : end;
    }
    if (c == '/' && i + 1 < end && text[i + 1] == '/') {
        // The newline itself is not skipped, so the caller meets it next as ordinary code. The
        // search may run beyond `end`, hence the comparison with it.
        const std::size_t line = text.find('\n', i);
        return line == std::string_view::npos || line >= end ? end : line;
    }
    if (c == '/' && i + 1 < end && text[i + 1] == '*') {
        const std::size_t close = text.find("*/", i + 2);
        return close == std::string_view::npos || close + 2 > end ? end : close + 2;
    }
    // A pragma or an annotation runs to its line's end.
    if (c == '#' || c == '@') {
        const std::size_t line = text.find('\n', i);
        return line == std::string_view::npos || line >= end ? end : line;
    }
    // Reached for a `/` that is a division; the unchanged index tells the caller that the byte is
    // code.
    return i;
}

// The first index of text[from, end) outside strings, comments, pragmas and annotations at
// which `stop` answers true, the characters visited in order; nothing when there is none.
template <typename Stop>
std::optional<std::size_t> find_in_code(std::string_view text, std::size_t from, std::size_t end, Stop stop) {
    // The bytes that may open a string, a comment, a pragma or an annotation: any other is
    // code, told without a call (a waveform's listed samples are hundreds of kilobytes).
    static constexpr auto opens = [] {
        std::array<bool, 256> table{};
        for (unsigned char c : std::string_view("\"'/#@")) table[c] = true;
        return table;
    }();
    // There is no step in the loop header, as each branch moves or returns. skip_quoted answers
    // more than `i` whenever something opens, so the loop ends.
    for (std::size_t i = from; i < end;) {
        if (opens[static_cast<unsigned char>(text[i])] && skip_quoted(text, i, end) != i) {
            i = skip_quoted(text, i, end);
        } else if (stop(i)) {
            // `stop` has seen each code byte before this one once and in order, which is what lets
            // the callers keep a bracket depth or a stack inside it.
            return i;
        } else {
            ++i;
        }
    }
    return std::nullopt;
}

}  // namespace

std::size_t next_code_character(std::string_view text, std::size_t from, std::size_t end) {
    std::size_t i = from;
    while (i < end) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (c == '/' && i + 1 < end && (text[i + 1] == '/' || text[i + 1] == '*')) {
            // After a line comment this lands on the newline, which the next turn skips as white
            // space.
            i = skip_quoted(text, i, end);
        } else {
            break;
        }
    }
    return i;
}

std::optional<std::size_t> first_open_brace(std::string_view text, std::size_t from, std::size_t end) {
    // Counts `(` and `[` only: a `{` inside them is passed over, and one outside ends the search.
    // In `g({1}) {` the brace at 2 is at depth 1, so the answer is 7. An unmatched closer leaves
    // the depth at zero, so a later brace can still be found.
    std::int64_t depth = 0;
    return find_in_code(text, from, end, [&](std::size_t i) {
        const char c = text[i];
        if (c == '{' && depth == 0) return true;
        if (c == '(' || c == '[') ++depth;
        if ((c == ')' || c == ']') && depth > 0) --depth;
        return false;
    });
}

namespace {

// Just past the first statement's `;` (outside brackets, strings and comments) at or after
// `at`, scanning from `from`; `end` when there is none.
std::size_t statement_end(std::string_view text, std::size_t from, std::size_t at, std::size_t end) {
    // The scan begins at `from`, which must lie outside any bracket, and not at `at`, whose depth
    // would be unknown. With from 0 and at 9, a `;` at 8 is passed over and one at 9 gives 10.
    std::int64_t depth = 0;
    const auto semicolon = find_in_code(text, from, end, [&](std::size_t i) {
        const char c = text[i];
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') --depth;
        return c == ';' && depth == 0 && i >= at;
    });
    return semicolon ? *semicolon + 1 : end;
}

// The first `{` of text[from, to) whose list holds more samples than a waveform may, counted by
// its commas before anything is lexed, so that such a list is refused before it is read.
std::optional<std::size_t> overfull_sample_list(std::string_view text, std::size_t from, std::size_t to) {
    // One open bracket: its offset, whether it is a `{`, and the commas directly inside it.
    // Keeping commas per level means that in `{f(1, 2), 3}` the list has one comma, not two.
    struct Level {
        std::size_t open;
        bool brace;
        std::uint64_t commas;
    };
    std::vector<Level> levels;
    const auto comma = find_in_code(text, from, to, [&](std::size_t i) {
        const char c = text[i];
        if (c == '{' || c == '(' || c == '[') levels.push_back({i, c == '{', 0});
        if ((c == '}' || c == ')' || c == ']') && !levels.empty()) levels.pop_back();
        // A list of n samples has n - 1 commas, so reaching the limit in commas means the list
        // goes past it. Were the limit 4, `{1,2,3,4}` would pass with 3 commas and a fifth
        // sample's comma would stop the scan.
        return c == ',' && !levels.empty() && levels.back().brace && ++levels.back().commas >= kMaxWaveformSamples;
    });
    if (!comma) return std::nullopt;
    // A comma neither pushes nor pops, so the top level is still the list that stopped the scan.
    return levels.back().open;
}

}  // namespace

std::size_t count_calibration_statements(std::string_view text, std::size_t start, std::size_t end) {
    start = std::min(start, text.size());
    // `start` is clamped first, so that the lower bound given here never exceeds the upper one. An
    // `end` before `start` becomes an empty range.
    end = std::clamp(end, start, text.size());
    std::size_t count = 0;
    // Whatever follows the last `;` counts as one more, even white space alone: `a; b;` and a
    // newline give 3. The count can thus be above the number of statements read.
    for (std::size_t from = start; from < end; ++count) from = statement_end(text, from, from, end);
    return count;
}

namespace {

// The place of `start`, from the place of `block`'s first byte when it comes before `start`.
TextPlace place_of(std::string_view text, const Span& block, std::size_t start) {
    TextPlace place;
    // A line or column of zero is no position, and subtracting one from it would wrap. In that
    // case, or when the block begins after `start`, the count is made from the top of the text.
    if (block.start > start || block.line == 0 || block.column == 0) {
        place.advance(text, 0, start);
        return place;
    }
    place.lines = block.line - 1;
    place.chars = block.column - 1;
    place.advance(text, block.start, start);
    return place;
}

}  // namespace

QasmStatus read_calibration_pieces(std::string_view text, const Span& block, std::size_t start, std::size_t end,
                                   const TakeStatements& take, std::size_t piece_bytes) {
    start = std::min(start, text.size());
    end = std::clamp(end, start, text.size());
    TextPlace place = place_of(text, block, start);
    std::size_t from = start;
    // `cut` is always past `from`, so each turn makes progress. An empty body makes no turn:
    // `take` is not called and the read succeeds.
    while (from < end) {
        // The piece ends after the first statement's `;` once it holds piece_bytes; a statement
        // is never cut.
        const std::size_t cut = statement_end(text, from, from + piece_bytes - 1, end);
        if (auto open = overfull_sample_list(text, from, cut)) {
            // This local hides the helper function `at`, which is why the diagnostic below is
            // built with pulse_diagnostic directly. It is a copy, so `place` stays at the start of
            // the piece.
            TextPlace at = place;
            at.advance(text, from, *open);
            const Span span{at.lines + 1, at.chars + 1, static_cast<std::uint32_t>(*open), static_cast<std::uint32_t>(*open + 1)};
            return pulse_diagnostic(text, span, "Q456",
                                    "a waveform holds 1 to " + std::to_string(kMaxWaveformSamples) + " samples");
        }
        auto tokens = lex_piece(text, from, cut, place);
        if (!tokens) return std::move(tokens).take_diagnostic();
        auto statements = read_calibration_body(text, *tokens);
        if (!statements) return std::move(statements).take_diagnostic();
        // Read before the tokens are released, as `take` is told how many there were.
        const std::size_t count = tokens->size();
        // Swapping with an empty vector gives the memory back, where clear() would keep the
        // capacity. It is done before `take` runs, so the tokens are not held while the statements
        // are worked on.
        std::vector<Token>().swap(*tokens);
        // The statements of earlier pieces have been handed over by now, so a failure in a later
        // piece does not undo them.
        if (auto taken = take(std::move(*statements), count); !taken) return taken;
        // Moves the place over this piece only, so over the whole read the text is walked once for
        // positions and not again for each piece.
        place.advance(text, from, cut);
        from = cut;
    }
    return {};
}

QasmResult<std::vector<Token>> lex_calibration_text(std::string_view text, std::size_t start, std::size_t end) {
    // This span stands for the first byte of the text, so the place of `start` is counted from the
    // very top. A caller that knows its block's span saves that walk with the other overload.
    return lex_calibration_text(text, Span{1, 1, 0, 0}, start, end);
}

QasmResult<std::vector<Token>> lex_calibration_text(std::string_view text, const Span& block, std::size_t start,
                                                    std::size_t end) {
    start = std::min(start, text.size());
    end = std::clamp(end, start, text.size());
    return lex_piece(text, start, end, place_of(text, block, start));
}

namespace {

QasmResult<std::vector<Token>> lex_piece(std::string_view text, std::size_t start, std::size_t end, TextPlace place) {
    const std::uint32_t lines = place.lines;
    const std::uint32_t chars = place.chars;
    auto tokens = qasm::qasm_lex(text.substr(start, end - start));
    if (!tokens) {
        Diagnostic d = std::move(tokens).take_diagnostic();
        // The stray dot is recognised by the lexer's code and the wording of its message, so a
        // change to either there must be followed here.
        if (d.code == "Q001" && d.message.find("'.'") != std::string::npos) {
            d.message = "a frame's attributes (`f.phase`, `f.frequency`, `f.time`) are not taken: write set_phase, "
                        "shift_phase, set_frequency and shift_frequency";
            d.code = "Q455";
        }
        if (d.position) {
            // Only the piece's first line shares its line with earlier text, so only there does
            // the column move. The test must come before the line is shifted. With 4 lines and 10
            // characters before the piece, 1:3 becomes 5:13 and 2:3 becomes 6:3.
            if (d.position->line == 1) d.position->column += chars;
            d.position->line += lines;
        }
        return d;
    }
    std::vector<Token> out = std::move(*tokens);
    for (Token& t : out) {
        if (t.line == 1) t.column += chars;
        t.line += lines;
        // Offsets move by the piece's start on every line, so that a token's span indexes the
        // whole text.
        t.start += static_cast<std::uint32_t>(start);
        t.end += static_cast<std::uint32_t>(start);
    }
    return out;
}

}  // namespace

QasmResult<std::vector<CalStatement>> read_calibration_body(std::string_view text, std::span<const Token> tokens) {
    std::vector<CalStatement> out;
    std::size_t i = 0;
    while (true) {
        while (i < tokens.size() &&
               (tokens[i].kind == qasm::TokenKind::Pragma || tokens[i].kind == qasm::TokenKind::Annotation)) {
            ++i;
        }
        if (i >= tokens.size()) break;
        const Token& first = tokens[i];
        if (first.kind == qasm::TokenKind::CalBlock) {
            return at(text, token_span(first), "Q455",
                      "a calibration inside a calibration: `cal` and `defcal` stand at the top level");
        }
        // Looks at the first token alone: a control word further on, as in `bit b = measure $0;`,
        // is not caught here but left to the reading of the expression.
        if (is_name(first) &&
            std::find(control_words.begin(), control_words.end(), std::string_view(first.text)) != control_words.end()) {
            return at(text, token_span(first), "Q455",
                      "`" + std::string(first.text) +
                          "` in a calibration: the pulse reader takes straight-line calibrations (plays, delays, phase "
                          "and frequency changes, captures, barriers), each a statement of its own");
        }
        // Finds the `;` that ends the statement, at index j. One inside brackets does not count.
        std::int64_t depth = 0;
        std::size_t j = i;
        for (; j < tokens.size(); ++j) {
            if (opening(tokens[j])) {
                ++depth;
            } else if (closing(tokens[j])) {
                --depth;
            } else if (depth == 0 && is_symbol(tokens[j], ";")) {
                break;
            }
        }
        if (j >= tokens.size()) return at(text, token_span(tokens.back()), "Q004", "expected `;`");
        // A lone `;` must be refused before the calls below, as both tokens_span and `classify`
        // read the first token unasked.
        if (j == i) return at(text, token_span(tokens[j]), "Q455", statement_refusal);
        const std::span<const Token> statement = tokens.subspan(i, j - i);
        const Span span = tokens_span(statement);
        auto read = classify(text, statement, span);
        if (!read) return std::move(read).take_diagnostic();
        // `classify` uses the span only for its diagnostics, so the statement gets it here,
        // whichever branch built it.
        read->span = span;
        out.push_back(std::move(*read));
        i = j + 1;
    }
    return out;
}

QasmResult<Expression> read_calibration_expression(std::string_view text, std::span<const Token> tokens,
                                                   const Span& span) {
    if (tokens.empty()) return at(text, span, "Q004", "expected an expression");
    qasm::Parser parser;
    parser.text = text;
    parser.tokens = tokens;
    parser.version = qasm::QasmVersion::Three;
    auto parsed = qasm::qasm_parse_binary(parser, 0);
    if (!parsed) return std::move(parsed).take_diagnostic();
    // The parser stops where the expression ends, without complaint about what follows. In `1 2`
    // it leaves the `2`, which is reported here at its own position.
    if (parser.cursor < tokens.size()) {
        const Token& extra = tokens[parser.cursor];
        return at(text, token_span(extra), "Q004",
                  "expected the end of the statement, not `" + qasm::qasm_token_text(extra) + "`");
    }
    return std::move(parsed->expression);
}

QasmResult<std::vector<Expression>> read_expression_list(std::string_view text, std::span<const Token> tokens,
                                                         const Span& span) {
    std::vector<Expression> out;
    if (tokens.empty()) return out;
    // An empty item reaches the expression reader without tokens, so `f, , g` and a trailing
    // comma, as in `f,`, are refused.
    for (std::span<const Token> item : split_top_level(tokens)) {
        auto e = read_calibration_expression(text, item, span);
        if (!e) return std::move(e).take_diagnostic();
        out.push_back(std::move(*e));
    }
    return out;
}

std::optional<std::size_t> matching_bracket(std::span<const Token> tokens) {
    if (tokens.size() < 2) return std::nullopt;
    // Token 0 is the word before the bracket and is not looked at. The callers make sure that
    // token 1 opens one, so the depth starts at 1. In `delay[(a)]` the `)` at 4 brings the depth
    // from 2 to 1, and the `]` at 5 is the answer.
    std::int64_t depth = opening(tokens[1]) ? 1 : closing(tokens[1]) ? -1 : 0;
    for (std::size_t i = 2; i < tokens.size(); ++i) {
        if (opening(tokens[i])) {
            ++depth;
        } else if (closing(tokens[i])) {
            if (depth == 1) return i;
            --depth;
        }
    }
    return std::nullopt;
}

std::vector<std::span<const Token>> split_top_level(std::span<const Token> tokens) {
    std::vector<std::span<const Token>> items;
    std::int64_t depth = 0;
    std::size_t from = 0;
    bool split = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (opening(tokens[i])) {
            ++depth;
        } else if (closing(tokens[i])) {
            --depth;
        } else if (depth == 0 && is_symbol(tokens[i], ",")) {
            items.push_back(tokens.subspan(from, i - from));
            from = i + 1;
            split = true;
        }
    }
    // `split` keeps the empty item after a trailing comma: `a,` gives `a` and an empty slice, so
    // the comma is not silently lost. No tokens at all give no items.
    if (from < tokens.size() || split) items.push_back(tokens.subspan(from));
    return items;
}

std::optional<std::uint32_t> physical_qubit_index(std::string_view text) {
    // Seven characters are `$` and six digits, at most 999999, so the sum below cannot overflow 32
    // bits. Leading zeros are accepted: `$007` is 7.
    if (text.size() < 2 || text.size() > 7 || text[0] != '$') return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
    }
    return value;
}

CalCall cal_call_of(std::string_view name) {
    if (name == "play") return CalCall::Play;
    if (name == "shift_phase") return CalCall::ShiftPhase;
    if (name == "set_phase") return CalCall::SetPhase;
    if (name == "shift_frequency") return CalCall::ShiftFrequency;
    if (name == "set_frequency") return CalCall::SetFrequency;
    // The versions are not told apart in the result; code that needs to know which one was called
    // must look at the callee's name.
    if (name == "capture" || name == "capture_v0" || name == "capture_v1" || name == "capture_v2" ||
        name == "capture_v3" || name == "capture_v4") {
        return CalCall::Capture;
    }
    return CalCall::Other;
}

void frames_named_in(const Expression& expression, std::vector<std::string>& names) {
    // Only calls are searched: an instruction inside any other expression, such as a sum, is not
    // found.
    if (expression.kind() != qasm::ExpressionKind::Call) return;
    const auto& call = std::get<Expression::Call>(expression.payload);
    // The same eleven names that cal_call_of gives a kind of their own. An instruction added there
    // needs adding here, or its frame is not collected.
    static constexpr std::array<std::string_view, 11> instructions = {
        "play",       "capture",    "capture_v0", "capture_v1",    "capture_v2",     "capture_v3",
        "capture_v4", "set_phase",  "shift_phase", "set_frequency", "shift_frequency"};
    const std::string_view callee = call.name().text.view();
    const auto& args = call.arguments();
    // The frame is the first argument, and counts only when written as a plain name: `play(f, w)`
    // adds `f` and not `w`.
    if (std::find(instructions.begin(), instructions.end(), callee) != instructions.end() && !args.empty() &&
        args[0].kind() == qasm::ExpressionKind::Name) {
        std::string name(std::get<Expression::Name>(args[0].payload).text.view());
        // Names keep the order of their first appearance, and those already in the caller's list
        // are not added again, so one list can gather a whole body.
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    }
    // Instructions nested in the arguments are searched too, whether or not the outer call is an
    // instruction itself.
    for (const Expression& arg : args) frames_named_in(arg, names);
}

}  // namespace vop::pulse
