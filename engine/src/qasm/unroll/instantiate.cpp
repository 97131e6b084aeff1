// `instantiate`: lex, refuse brackets nested past the reader's bound, unroll when there is
// anything to work out, check that every input given was taken, and write the tokens back as
// text of a bounded size.
#include <algorithm>

#include "qasm/elab/message.hpp"
#include "qasm/unroll.hpp"
#include "qasm/unroll/state.hpp"

namespace vop::qasm {

namespace {

Error undeclared_input(std::string_view name) {
    return fail(with_code("Q114", qasm_message({"the program declares no `input ", name, "`"})));
}

// What the program's own declarations make of a name an integer may not take.
void fill_declared(UnrollState& state) {
    const std::span<const Token> t = state.tokens;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind != TokenKind::Identifier) continue;
        const std::string_view word = t[i].text;
        std::size_t named = t.size();
        const char* what = "a register";
        if (word == "qreg" || word == "creg") {
            named = i + 1;
        } else if (word == "gate") {
            named = i + 1;
            what = "a gate";
        } else if (word == "bit" || word == "qubit") {
            named = i + 1;
            if (named < t.size() && token_is_symbol(t[named], "[")) {
                while (named < t.size() && !token_is_symbol(t[named], "]")) ++named;
                ++named;
            }
        } else {
            continue;
        }
        if (named < t.size() && t[named].kind == TokenKind::Identifier) {
            state.declared.insert_or_assign(std::string(t[named].text), what);
        }
    }
}

bool holds_unrolled_word(std::span<const Token> tokens) {
    return std::any_of(tokens.begin(), tokens.end(), [](const Token& token) {
        return token.kind == TokenKind::Identifier &&
               (token.text == "for" || token.text == "input" || token.text == "const");
    });
}

}  // namespace

Result<std::string> qasm_instantiate(std::string_view text, const ProgramInputs& inputs) {
    auto lexed = qasm_lex(text);
    if (!lexed) return fail(diagnostic_text(lexed.diagnostic()));
    const std::vector<Token>& tokens = *lexed;
    UnrollState state;
    state.source = text;
    state.tokens = tokens;
    state.inputs = &inputs;
    // Read with the reader's bound first, so that no road walks or writes a deeper program.
    if (auto nested = bracket_nesting_check(state, tokens); !nested) return fail(diagnostic_text(nested.diagnostic()));
    auto written = [&](std::span<const Token> out) -> Result<std::string> {
        auto rendered = render_tokens(state, out);
        if (!rendered) return fail(diagnostic_text(rendered.diagnostic()));
        return std::move(*rendered);
    };
    if (!holds_unrolled_word(tokens)) {
        if (!inputs.empty()) return undeclared_input(inputs.begin()->first);
        return written(tokens);
    }
    fill_declared(state);
    if (auto unrolled = unroll_range(state, 0, tokens.size()); !unrolled) {
        return fail(diagnostic_text(unrolled.diagnostic()));
    }
    for (const auto& [name, value] : inputs) {
        if (std::find(state.inputs_used.begin(), state.inputs_used.end(), name) == state.inputs_used.end()) {
            return undeclared_input(name);
        }
    }
    return written(state.out);
}

}  // namespace vop::qasm
