// Calibration statements: the body of a `cal` or `defcal` block read into a list of
// straight-line statements (ports, frames, values, bits, calls, delays, barriers, assignments,
// `return`), whole or a piece of the body's text at a time, with the small token and text
// routines the pulse reader shares. Nothing is evaluated here:
// expressions stay syntax trees. What a calibration does not take (control flow, nested
// blocks, frame attributes) is refused with a coded message naming what is taken instead.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pulse/reader/cal_value.hpp"
#include "pulse/reader/schedule.hpp"
#include "qasm/lex.hpp"

namespace vop::pulse {

using qasm::Expression;
using qasm::Token;

enum class CalKind : std::uint8_t {
    PortDecl = 0,
    ExternDecl = 1,
    FrameDecl = 2,
    ValueDecl = 3,
    BitDecl = 4,
    CallStmt = 5,
    DelayStmt = 6,
    BarrierStmt = 7,
    AssignStmt = 8,
    ReturnStmt = 9,
};

// What a call statement does, told once when its body is read.
enum class CalCall : std::uint8_t {
    Other = 0,
    Play = 1,
    ShiftPhase = 2,
    SetPhase = 3,
    ShiftFrequency = 4,
    SetFrequency = 5,
    Capture = 6,
};

// The call statement's kind by the callee's name; Other for anything else.
CalCall cal_call_of(std::string_view name);

struct CalStatement {
    CalKind kind = CalKind::CallStmt;
    CalCall call = CalCall::Other;  // CallStmt
    Span span;
    std::string name;                // PortDecl, FrameDecl, ValueDecl, BitDecl, AssignStmt
    std::string type_word;           // ValueDecl: "waveform", "int", "uint", "bool", "float", …
    std::optional<Expression> value;  // the value, call, duration (DelayStmt) or returned expression
    std::vector<Expression> frames;  // DelayStmt, BarrierStmt
    // A call's first two arguments once evaluated, kept when they name nothing a call binds and
    // no bit: every later run of the statement gives them again, so it reuses them.
    mutable std::array<std::optional<CalValue>, 2> fixed;
    // A play or a phase change whose run went through with both arguments fixed: a later run
    // does the same, so it repeats the run without its checks.
    mutable bool settled = false;
};

// Lexes text[start, end) with the OpenQASM lexer, positions shifted into the whole text; a
// stray `.` (a frame attribute) is refused in the reader's words.
QasmResult<std::vector<Token>> lex_calibration_text(std::string_view text, std::size_t start, std::size_t end);

// The statements of the tokens between a block's braces, or the first diagnostic.
QasmResult<std::vector<CalStatement>> read_calibration_body(std::string_view text, std::span<const Token> tokens);

// The text of a block's body, text[start, end) (what stands between its braces), read a piece
// at a time: each piece ends after a statement's `;` and holds about `piece_bytes` of text, its
// tokens lexed alone and dropped once `take` has its statements. A block of a million
// statements never holds all its tokens at once. The first failure, of the reading or of
// `take`, ends it.
using TakeStatements = std::function<QasmStatus(std::vector<CalStatement>&& statements, std::size_t tokens)>;
inline constexpr std::size_t kCalibrationPiece = std::size_t{64} << 10;
// `block` is the span of the statement that holds the body: its line and column are those of
// its first byte, at or before `start`, so that no read of a block looks at the text before it.
QasmStatus read_calibration_pieces(std::string_view text, const Span& block, std::size_t start, std::size_t end,
                                   const TakeStatements& take, std::size_t piece_bytes = kCalibrationPiece);

// lex_calibration_text with the place of `block`'s first byte known, as above.
QasmResult<std::vector<Token>> lex_calibration_text(std::string_view text, const Span& block, std::size_t start,
                                                    std::size_t end);

// How many statements text[start, end) holds, counted by their `;` (outside brackets,
// strings and comments; a last one without `;` counts too), before any is read.
std::size_t count_calibration_statements(std::string_view text, std::size_t start, std::size_t end);

// The first character at or after `from` (before `end`) that is neither white space nor in a
// comment, or `end`.
std::size_t next_code_character(std::string_view text, std::size_t from, std::size_t end);

// The first `{` at or after `from` (before `end`) outside brackets, strings and comments.
std::optional<std::size_t> first_open_brace(std::string_view text, std::size_t from, std::size_t end);

// One whole expression of the tokens; "expected an expression" at `span` when there are none.
QasmResult<Expression> read_calibration_expression(std::string_view text, std::span<const Token> tokens,
                                                   const Span& span);

// Comma-separated expressions (none for no tokens).
QasmResult<std::vector<Expression>> read_expression_list(std::string_view text, std::span<const Token> tokens,
                                                         const Span& span);

// The index of the token that closes the bracket at index 1, or nothing.
std::optional<std::size_t> matching_bracket(std::span<const Token> tokens);

// The item slices between the commas outside brackets.
std::vector<std::span<const Token>> split_top_level(std::span<const Token> tokens);

// `$` and one to six decimal digits: the qubit; anything else: nothing.
std::optional<std::uint32_t> physical_qubit_index(std::string_view text);

// Appends the frames that the expression's pulse instructions name, each once.
void frames_named_in(const Expression& expression, std::vector<std::string>& names);

// The span from the first token to the last (the larger end of the two).
Span tokens_span(std::span<const Token> tokens);

inline bool is_symbol(const Token& token, std::string_view text) { return qasm::token_is_symbol(token, text); }
inline bool is_name(const Token& token) { return token.kind == qasm::TokenKind::Identifier; }

}  // namespace vop::pulse
