// The unroller's working record and the routines that share it. One run owns one state on
// one thread; tokens are only appended to `out`, and every failure ends the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qasm/elab/context.hpp"
#include "qasm/lex.hpp"
#include "qasm/parse/diagnostic.hpp"
#include "qasm/unroll/int_expr.hpp"

namespace vop::qasm {

inline constexpr std::size_t unroll_token_limit = 6710886;     // Q130: that many 80-byte tokens fill 512 MiB
inline constexpr std::uint64_t unroll_pass_limit = 20000000;   // Q312, per loop and per run
inline constexpr std::size_t unroll_text_limit = std::size_t{64} << 20;  // Q130: bytes of text written out

// `{`, `(` and `[` open at a point of a token list. The reader takes no more than
// `unroll_depth_limit` of them open at once.
struct BracketNesting {
    std::size_t open = 0;
    // False when `token` would open one past the limit (nothing is counted then).
    bool take(const Token& token);
};

struct UnrollState {
    std::vector<Token> out;                      // the program written so far
    std::vector<std::string_view> inputs_used;   // names of the inputs consumed, in order met
    std::string_view source;                     // for diagnostic positions only
    std::span<const Token> tokens;               // the program's tokens
    const ProgramInputs* inputs = nullptr;       // the caller's integer inputs
    KnownInts constants;                         // names known on reading here
    std::unordered_map<std::string, std::string, NameHash, std::equal_to<>> declared;  // "a register", "a gate"
    ShadowedNames shadowed;                      // parameters of the definition being copied
    std::uint64_t iterations = 0;                // loop passes in the whole run
    std::size_t depth = 0;                       // unroll_range and compound_extent calls open
    BracketNesting written;                      // brackets written and not yet closed
    std::size_t token_limit = unroll_token_limit;  // lowered only by tests
    std::size_t text_limit = unroll_text_limit;    // lowered only by tests
};

// Counts one level of `depth` for as long as it lives.
class UnrollLevel {
public:
    explicit UnrollLevel(UnrollState& state) : state_(state) { ++state_.depth; }
    ~UnrollLevel() { --state_.depth; }
    UnrollLevel(const UnrollLevel&) = delete;
    UnrollLevel& operator=(const UnrollLevel&) = delete;

private:
    UnrollState& state_;
};

// A diagnostic at token i (the last token when i is past the end; no position without tokens).
Diagnostic unroll_error(const UnrollState& state, std::size_t i, std::string message, std::string_view code);
// A diagnostic at a token's own position.
Diagnostic unroll_error_at(const UnrollState& state, const Token& token, std::string message, std::string_view code);
// The Q006 refusal when `depth` is at its limit, placed at token min(i, last).
QasmStatus unroll_depth_check(const UnrollState& state, std::size_t i);
// The Q006 refusal at the first of `tokens` that opens a bracket past the reader's bound.
QasmStatus bracket_nesting_check(const UnrollState& state, std::span<const Token> tokens);

bool token_is_word(const UnrollState& state, std::size_t i, std::string_view word);
bool token_is_punct(const UnrollState& state, std::size_t i, std::string_view symbol);
// A point of the writing where a statement may begin, judged from `out` alone.
bool at_statement_start(const UnrollState& state);

struct Extent {
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t next = 0;
};
using Piece = std::pair<std::size_t, std::size_t>;

QasmResult<Extent> statement_extent(UnrollState& state, std::size_t i);
QasmResult<std::size_t> compound_extent(UnrollState& state, std::size_t i);
QasmResult<std::size_t> if_chain_extent(UnrollState& state, std::size_t i);
QasmResult<std::size_t> matching_close(const UnrollState& state, std::size_t i, std::string_view open,
                                       std::string_view close);
std::vector<Piece> split_top_level(const UnrollState& state, std::size_t from, std::size_t to, std::string_view c);
QasmResult<std::size_t> expect_char(const UnrollState& state, std::size_t i, std::string_view c);

struct IntType {
    bool is_unsigned = false;
    std::size_t next = 0;
};
// Nothing when token i is not `int` or `uint`; a designator is skipped and never narrows.
QasmResult<std::optional<IntType>> read_int_type(const UnrollState& state, std::size_t i);

QasmResult<std::optional<std::int64_t>> bind_constant(UnrollState& state, std::string_view name, std::int64_t value,
                                                      std::size_t at);
void restore_binding(UnrollState& state, std::string_view name, std::optional<std::int64_t> previous);

// `parenthesized` writes a negative value as `( - n )`, for a value that stands for a name.
QasmStatus emit_int_value(UnrollState& state, std::int64_t value, std::size_t at, bool parenthesized = false);
QasmStatus push_token(UnrollState& state, const Token& token);
QasmStatus push_copy(UnrollState& state, std::size_t i);
// Writes a punctuation token made here, with the position of token `at`.
QasmStatus push_punct(UnrollState& state, std::string_view symbol, std::size_t at);
// False when the request scope's budget is used up.
bool charge_step();
Diagnostic unroll_budget_error(const UnrollState& state, std::size_t i);

// Whether what comes next is the body of a construct written unchanged (after `else` or
// the `)` of an `if (...)` or `while (...)`): what stands there must stay one statement.
bool at_dependent_body(const UnrollState& state);

QasmStatus unroll_range(UnrollState& state, std::size_t from, std::size_t to);
QasmStatus copy_with_substitution(UnrollState& state, std::size_t from, std::size_t to);
QasmResult<std::size_t> unroll_for(UnrollState& state, std::size_t i);

// The tokens written as program text: one statement a line, blocks indented two spaces; a
// text that would pass `text_limit` bytes is refused (Q130) at the token that passes it.
QasmResult<std::string> render_tokens(const UnrollState& state, std::span<const Token> tokens);

}  // namespace vop::qasm
