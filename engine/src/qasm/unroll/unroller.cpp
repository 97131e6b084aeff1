// The unroller's walk: known names and brackets replaced by their values, known `if`s
// resolved, integer inputs and constants taken in, definitions copied with their own
// parameters left alone. Everything else is written as it stands.
#include <algorithm>
#include <limits>

#include "qasm/elab/message.hpp"
#include "qasm/elab/request_steps.hpp"
#include "qasm/elab/size_rules.hpp"
#include "core/huge_pages.hpp"
#include "qasm/unroll/state.hpp"

namespace vop::qasm {

namespace {

// Writes the known value of the name at i when it may be replaced here.
QasmStatus write_name(UnrollState& state, std::size_t i) {
    const Token& word = state.tokens[i];
    if (!at_statement_start(state) && !state.shadowed.contains(std::string_view(word.text))) {
        auto known = state.constants.find(std::string_view(word.text));
        if (known != state.constants.end()) return emit_int_value(state, known->second, i, true);
    }
    return push_copy(state, i);
}

// The value of [from, to) when it is known on reading, else nothing.
QasmResult<std::optional<std::int64_t>> unroller_known_value(UnrollState& state, std::size_t from, std::size_t to) {
    if (!is_known_int_expr(state.tokens, state.constants, state.shadowed, from, to)) {
        return std::optional<std::int64_t>{};
    }
    auto value = eval_int_expr(state.source, state.tokens, state.constants, from, to);
    if (!value) return std::move(value).take_diagnostic();
    return std::optional<std::int64_t>{*value};
}

// The word whose size the `[` at i holds: `qubit`, `bit` and the type words before it, and
// `qreg q[` and `creg c[` as `qubit` and `bit`; empty for any other bracket.
std::string_view sized_word(const UnrollState& state, std::size_t i) {
    if (i >= 1 && state.tokens[i - 1].kind == TokenKind::Identifier) {
        if (i >= 2 && state.tokens[i - 2].kind == TokenKind::Identifier) {
            if (state.tokens[i - 2].text == "qreg") return "qubit";
            if (state.tokens[i - 2].text == "creg") return "bit";
        }
        return state.tokens[i - 1].text;
    }
    return {};
}

// The `[` at i: a known integer inside is written as its value; otherwise the `[` alone is
// written and the inside is walked token by token. Answers where to go on. A size written
// out is held to the reader's bounds, so that no program is written that its run refuses.
QasmResult<std::size_t> reduce_bracket(UnrollState& state, std::size_t i) {
    auto close = matching_close(state, i, "[", "]");
    if (!close) return close;
    const std::size_t c = *close;
    auto value = unroller_known_value(state, i + 1, c - 1);
    if (!value) return std::move(value).take_diagnostic();
    if (*value) {
        if (auto refused = qasm_size_refusal(sized_word(state, i), **value)) {
            return unroll_error(state, i + 1, std::move(refused->message), refused->code);
        }
    }
    if (auto pushed = push_copy(state, i); !pushed) return std::move(pushed).take_diagnostic();
    if (!*value) return i + 1;
    if (auto pushed = emit_int_value(state, **value, i + 1); !pushed) return std::move(pushed).take_diagnostic();
    if (auto pushed = push_copy(state, c - 1); !pushed) return std::move(pushed).take_diagnostic();
    return c;
}

// Writes the branch taken, if any. After a head written unchanged (`else`, `if (...)`) it is
// wrapped in braces, so that it stays that head's one statement even when it writes several
// or none.
QasmStatus write_branch(UnrollState& state, const Extent* branch, bool braced, std::size_t at) {
    if (braced) {
        if (auto pushed = push_punct(state, "{", at); !pushed) return pushed;
    }
    if (branch) {
        if (auto written = unroll_range(state, branch->start, branch->end); !written) return written;
    }
    if (braced) return push_punct(state, "}", at);
    return {};
}

// The `if` at i, `(` at i + 1. Answers where to go on.
QasmResult<std::size_t> resolve_if(UnrollState& state, std::size_t i) {
    auto close = matching_close(state, i + 1, "(", ")");
    if (!close) return close;
    const std::size_t c = *close;
    auto value = unroller_known_value(state, i + 2, c - 1);
    if (!value) return std::move(value).take_diagnostic();
    if (!*value) {
        if (auto pushed = push_copy(state, i); !pushed) return std::move(pushed).take_diagnostic();
        return i + 1;
    }
    const bool holds = **value != 0;
    const bool braced = at_dependent_body(state);
    auto first = statement_extent(state, c);
    if (!first) return std::move(first).take_diagnostic();
    const std::size_t t1 = first->next;
    if (!token_is_word(state, t1, "else")) {
        auto written = write_branch(state, holds ? &*first : nullptr, braced, i);
        if (!written) return std::move(written).take_diagnostic();
        return t1;
    }
    if (token_is_word(state, t1 + 1, "if")) {
        // A false condition hands over to the `else if`, taken afresh as the next statement.
        if (!holds) return t1 + 1;
        auto end = if_chain_extent(state, t1 + 1);
        if (!end) return end;
        auto written = write_branch(state, &*first, braced, i);
        if (!written) return std::move(written).take_diagnostic();
        return *end;
    }
    auto second = statement_extent(state, t1 + 1);
    if (!second) return std::move(second).take_diagnostic();
    auto written = write_branch(state, holds ? &*first : &*second, braced, i);
    if (!written) return std::move(written).take_diagnostic();
    return second->next;
}

// The `def` or `gate` at i, copied whole with its own parameters shadowed. Answers where to
// go on.
QasmResult<std::size_t> copy_definition(UnrollState& state, std::size_t i, std::size_t to) {
    std::size_t brace = i + 1;
    while (brace < to && !token_is_punct(state, brace, "{")) ++brace;
    auto close = matching_close(state, brace, "{", "}");
    if (!close) return close;
    const bool is_gate = token_is_word(state, i, "gate");
    ShadowedNames kept = state.shadowed;
    for (std::size_t k = i + 2; k < brace && k < state.tokens.size(); ++k) {
        if (state.tokens[k].kind != TokenKind::Identifier) continue;
        if (is_gate || token_is_punct(state, k + 1, ")") || token_is_punct(state, k + 1, ",")) {
            state.shadowed.emplace(state.tokens[k].text);
        }
    }
    auto copied = copy_with_substitution(state, i, *close);
    state.shadowed = std::move(kept);
    if (!copied) return std::move(copied).take_diagnostic();
    return *close;
}

Diagnostic negative_uint(const UnrollState& state, std::size_t i, std::string_view name, std::int64_t value) {
    return unroll_error(state, i, qasm_message({name, " is a `uint`, and ", std::to_string(value), " is negative"}),
                        "Q112");
}

Diagnostic declared_twice(const UnrollState& state, std::size_t i, std::string_view name) {
    return unroll_error(state, i, qasm_message({name, " is declared twice"}), "Q101");
}

// The `input` at i: an integer input is bound to the caller's value and not written.
QasmResult<std::size_t> take_input(UnrollState& state, std::size_t i) {
    auto type = read_int_type(state, i + 1);
    if (!type) return std::move(type).take_diagnostic();
    if (!*type) {
        const std::string_view found =
            i + 1 < state.tokens.size() && state.tokens[i + 1].kind == TokenKind::Identifier
                ? std::string_view(state.tokens[i + 1].text)
                : std::string_view("?");
        return unroll_error(state, i, qasm_message({"only `int` and `uint` are read here, not `", found, "`"}),
                            "Q115");
    }
    const std::size_t k = (*type)->next;
    if (k >= state.tokens.size() || state.tokens[k].kind != TokenKind::Identifier) {
        return unroll_error(state, k, "expected a name", "Q004");
    }
    const std::string_view name = state.tokens[k].text;
    auto next = expect_char(state, k + 1, ";");
    if (!next) return next;
    static const ProgramInputs none;
    const ProgramInputs& inputs = state.inputs ? *state.inputs : none;
    auto given = inputs.find(std::string(name));
    if (given == inputs.end()) {
        return unroll_error(state, i,
                            qasm_message({"the program takes `input ", (*type)->is_unsigned ? "uint" : "int", " ",
                                          name, "`; give ", name, " a value"}),
                            "Q114");
    }
    if ((*type)->is_unsigned && given->second < 0) return negative_uint(state, i, name, given->second);
    auto previous = bind_constant(state, name, given->second, k);
    if (!previous) return std::move(previous).take_diagnostic();
    if (*previous) return declared_twice(state, i, name);
    state.inputs_used.push_back(given->first);
    return *next;
}

// The `const` at i: an integer constant known on reading is bound and not written; any
// other constant is written with its known names replaced.
QasmResult<std::size_t> take_constant(UnrollState& state, std::size_t i, std::size_t to) {
    auto type = read_int_type(state, i + 1);
    if (!type) return std::move(type).take_diagnostic();
    if (!*type) {
        const std::size_t semicolon = split_top_level(state, i, to, ";").front().second;
        const std::size_t end = std::min(semicolon + 1, to);
        if (auto copied = copy_with_substitution(state, i, end); !copied) return std::move(copied).take_diagnostic();
        return end;
    }
    const std::size_t k = (*type)->next;
    if (k >= state.tokens.size() || state.tokens[k].kind != TokenKind::Identifier) {
        return unroll_error(state, k, "expected a name", "Q004");
    }
    const std::string_view name = state.tokens[k].text;
    auto value_start = expect_char(state, k + 1, "=");
    if (!value_start) return value_start;
    const std::size_t m = *value_start;
    const std::size_t s = split_top_level(state, m, to, ";").front().second;
    if (s >= to) return unroll_error(state, i, "expected `;`", "Q004");
    auto value = unroller_known_value(state, m, s);
    if (!value) return std::move(value).take_diagnostic();
    if (!*value) {
        if (auto copied = copy_with_substitution(state, i, s + 1); !copied) return std::move(copied).take_diagnostic();
        return s + 1;
    }
    if ((*type)->is_unsigned && **value < 0) return negative_uint(state, i, name, **value);
    auto previous = bind_constant(state, name, **value, k);
    if (!previous) return std::move(previous).take_diagnostic();
    if (*previous) return declared_twice(state, i, name);
    return s + 1;
}

Token made_token(const UnrollState& state, std::size_t at) {
    return state.tokens.empty() ? Token{} : state.tokens[std::min(at, state.tokens.size() - 1)];
}

}  // namespace

QasmResult<std::optional<std::int64_t>> bind_constant(UnrollState& state, std::string_view name, std::int64_t value,
                                                      std::size_t at) {
    if (qasm_is_reserved_name(name)) {
        return unroll_error(state, at,
                            qasm_message({"`", name, "` is a word of the language; give the integer another name"}),
                            "Q106");
    }
    if (auto what = state.declared.find(name); what != state.declared.end()) {
        return unroll_error(state, at,
                            qasm_message({"`", name, "` is also ", what->second, "; give the integer another name"}),
                            "Q101");
    }
    auto [slot, inserted] = state.constants.try_emplace(std::string(name), value);
    if (inserted) return std::optional<std::int64_t>{};
    const std::int64_t previous = slot->second;
    slot->second = value;
    return std::optional<std::int64_t>{previous};
}

void restore_binding(UnrollState& state, std::string_view name, std::optional<std::int64_t> previous) {
    auto slot = state.constants.find(name);
    if (previous) {
        if (slot != state.constants.end()) slot->second = *previous;
        else state.constants.emplace(std::string(name), *previous);
    } else if (slot != state.constants.end()) {
        state.constants.erase(slot);
    }
}

QasmStatus emit_int_value(UnrollState& state, std::int64_t value, std::size_t at, bool parenthesized) {
    Token number = made_token(state, at);
    number.kind = TokenKind::Integer;
    number.text = {};
    if (value >= 0) {
        number.set_integer(static_cast<UInt128>(value));
        return push_token(state, number);
    }
    // The magnitude of the least value is one past the largest: negate in unsigned.
    number.set_integer(static_cast<UInt128>(std::uint64_t{0} - static_cast<std::uint64_t>(value)));
    if (parenthesized) {
        if (auto pushed = push_punct(state, "(", at); !pushed) return pushed;
    }
    if (auto pushed = push_punct(state, "-", at); !pushed) return pushed;
    if (auto pushed = push_token(state, number); !pushed) return pushed;
    if (parenthesized) return push_punct(state, ")", at);
    return {};
}

Diagnostic unroll_budget_error(const UnrollState& state, std::size_t i) {
    return unroll_error(state, i, request_budget_message, "Q312");
}

QasmStatus push_token(UnrollState& state, const Token& token) {
    const std::size_t n = state.out.size();
    if (n >= state.token_limit) {
        return unroll_error_at(state, token,
                               "the program written out would hold more than 512 MiB of tokens; write it out on your "
                               "own machine, or at smaller inputs",
                               "Q130");
    }
    if (n % 16 == 15 && !charge_request_step()) return unroll_error_at(state, token, request_budget_message, "Q312");
    // The text written nests no deeper than the reader takes: blocks walked token by token
    // would otherwise be written with an indentation that grows as the square of their depth.
    if (!state.written.take(token)) return unroll_error_at(state, token, unroll_too_deep_message, "Q006");
    if (n == state.out.capacity()) {
        // A first touch of fresh memory costs more than the copy: large buffers on huge pages.
        state.out.reserve(std::max<std::size_t>(2 * n, 1024));
        advise_huge_pages(state.out.data(), state.out.capacity() * sizeof(Token));
    }
    state.out.push_back(token);
    return {};
}

QasmStatus push_copy(UnrollState& state, std::size_t i) { return push_token(state, state.tokens[i]); }

QasmStatus push_punct(UnrollState& state, std::string_view symbol, std::size_t at) {
    Token made = made_token(state, at);
    made.kind = TokenKind::Symbol;
    made.text = symbol;
    made.integer_low = 0;
    return push_token(state, made);
}

bool charge_step() { return charge_request_step(); }

QasmStatus unroll_range(UnrollState& state, std::size_t from, std::size_t to) {
    if (auto deep = unroll_depth_check(state, from); !deep) return deep;
    UnrollLevel level(state);
    to = std::min(to, state.tokens.size());
    std::size_t i = from;
    while (i < to) {
        const Token& token = state.tokens[i];
        QasmResult<std::size_t> next = i + 1;
        if (token.kind == TokenKind::Identifier) {
            const std::string_view word = token.text;
            const bool start = at_statement_start(state);
            if (word == "if" && token_is_punct(state, i + 1, "(")) {
                next = resolve_if(state, i);
            } else if (start && word == "for") {
                next = unroll_for(state, i);
            } else if (start && (word == "def" || word == "gate")) {
                next = copy_definition(state, i, to);
            } else if (start && (word == "input" || word == "const")) {
                // A declaration taken in writes nothing; as the body of a head written
                // unchanged it leaves `{ }`, so the next statement does not take its place.
                const bool dependent = at_dependent_body(state);
                const std::size_t written = state.out.size();
                next = word == "input" ? take_input(state, i) : take_constant(state, i, to);
                if (next && dependent && state.out.size() == written) {
                    if (auto braced = write_branch(state, nullptr, true, i); !braced) return braced;
                }
            } else if (auto written = write_name(state, i); !written) {
                return written;
            }
        } else if (token_is_symbol(token, "[")) {
            next = reduce_bracket(state, i);
        } else if (auto pushed = push_copy(state, i); !pushed) {
            return pushed;
        }
        if (!next) return std::move(next).take_diagnostic();
        i = *next;
    }
    return {};
}

QasmStatus copy_with_substitution(UnrollState& state, std::size_t from, std::size_t to) {
    to = std::min(to, state.tokens.size());
    std::size_t i = from;
    while (i < to) {
        const Token& token = state.tokens[i];
        if (token.kind == TokenKind::Identifier) {
            if (auto written = write_name(state, i); !written) return written;
            ++i;
        } else if (token_is_symbol(token, "[")) {
            auto next = reduce_bracket(state, i);
            if (!next) return std::move(next).take_diagnostic();
            i = *next;
        } else {
            if (auto pushed = push_copy(state, i); !pushed) return pushed;
            ++i;
        }
    }
    return {};
}

}  // namespace vop::qasm
