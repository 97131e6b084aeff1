// Float and angle inputs: found in the tokens, listed, and bound into a program's text as
// constants before it is read.
#include <cmath>

#include "core/double_text.hpp"
#include "qasm/elab/message.hpp"
#include "qasm/unroll.hpp"

namespace vop::qasm {

std::vector<InputSpan> qasm_input_scan(std::span<const Token> tokens) {
    std::vector<InputSpan> spans;
    const std::size_t n = tokens.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!token_is_identifier(tokens[i], "input") || i + 1 >= n) continue;
        if (!token_is_identifier(tokens[i + 1], "float") && !token_is_identifier(tokens[i + 1], "angle")) continue;
        const std::uint64_t type_start = tokens[i + 1].start;
        std::uint64_t type_end = tokens[i + 1].end;
        std::size_t j = i + 2;
        if (j < n && token_is_symbol(tokens[j], "[")) {
            while (j < n && !token_is_symbol(tokens[j], "]")) ++j;
            if (j < n) type_end = tokens[j].end;
            ++j;
        }
        if (j + 1 < n && tokens[j].kind == TokenKind::Identifier && token_is_symbol(tokens[j + 1], ";")) {
            spans.push_back(InputSpan{tokens[j].text, type_start, type_end, tokens[i].start, tokens[j + 1].end});
            i = j + 1;
        }
    }
    return spans;
}

Result<std::vector<InputDeclaration>> qasm_input_declarations(std::string_view text) {
    // A text that never spells `input` declares none: it need not be held as tokens, which
    // for a large program is the largest thing its read would hold.
    if (text.find("input") == std::string_view::npos) {
        if (auto read = QasmTokenStream(text).drain(); !read) return fail(diagnostic_text(read.diagnostic()));
        return std::vector<InputDeclaration>{};
    }
    auto tokens = qasm_lex(text);
    if (!tokens) return fail(diagnostic_text(tokens.diagnostic()));
    std::vector<InputDeclaration> declarations;
    for (InputSpan& span : qasm_input_scan(*tokens)) {
        declarations.push_back(
            InputDeclaration{std::move(span.name), std::string(text.substr(span.type_start, span.type_end - span.type_start))});
    }
    return declarations;
}

Result<std::string> qasm_bind_inputs(std::string_view text, const FloatInputs& values) {
    auto tokens = qasm_lex(text);
    if (!tokens) return fail(diagnostic_text(tokens.diagnostic()));
    const std::vector<InputSpan> spans = qasm_input_scan(*tokens);
    // Every name is checked before any value: an unknown name outranks a value that is not finite.
    for (const auto& [name, value] : values) {
        bool declared = false;
        for (const InputSpan& span : spans) declared = declared || span.name == name;
        if (!declared) {
            return fail(with_code("Q114", qasm_message({"the program declares no `input float ", name,
                                                        "` or `input angle ", name, "`"})));
        }
    }
    std::string out;
    out.reserve(text.size() + 16 * values.size());
    std::uint64_t copied = 0;
    for (const InputSpan& span : spans) {
        auto value = values.find(span.name);
        if (value == values.end()) continue;
        if (!std::isfinite(value->second)) {
            return fail(with_code("Q114", qasm_message({span.name, ": a value that is not a finite number"})));
        }
        out.append(text.substr(copied, span.decl_start - copied));
        out.append("const ")
            .append(text.substr(span.type_start, span.type_end - span.type_start))
            .append(" ")
            .append(span.name)
            .append(" = ")
            .append(double_debug_text(value->second))
            .append(";");
        copied = span.decl_end;
    }
    out.append(text.substr(copied));
    return out;
}

}  // namespace vop::qasm
