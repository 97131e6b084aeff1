// The parser entry: the version the `OPENQASM` header declares, then every top-level
// statement, each read one level deep.

#include <memory>
#include <utility>

#include "core/huge_pages.hpp"
#include "qasm/parse.hpp"
#include "qasm/parse/statement.hpp"
#include "qasm/parse/token_windows.hpp"

namespace vop::qasm {

namespace {

// About how many top-level statements the tokens hold (each ends in a `;`, a `}` back at
// brace depth 0, or is one captured token), so that the list grows once.
std::size_t top_level_estimate(std::span<const Token> tokens) {
    std::size_t count = 0;
    std::size_t braces = 0;
    for (const Token& token : tokens) {
        if (token.kind == TokenKind::Symbol && token.text.size() == 1) {
            const char c = token.text[0];
            if (c == '{') ++braces;
            if (c == '}' && braces > 0 && --braces == 0) ++count;
            if (c == ';' && braces == 0) ++count;
        } else if (braces == 0 && (token.kind == TokenKind::CalBlock || token.kind == TokenKind::Pragma)) {
            ++count;
        }
    }
    return count;
}

// Statements ending in `;`, about: each top-level one but a block, a definition or a
// captured token ends in one, so the list is sized once for usual programs.
std::size_t semicolon_estimate(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) count += c == ';';
    return count + 1;
}

}  // namespace

QasmResult<ReadProgram> qasm_read_program(std::string_view text, std::size_t window_tokens) {
    parse_detail::TokenWindows windows(text, window_tokens);
    ReadProgram read;
    ParsedProgram& program = read.parsed;
    Arena& arena = StatementListBuilder::arena(program.statements);
    List<Statement>& statements = StatementListBuilder::items(program.statements);
    // Sized once in the arena, which maps a list this large on huge pages of its own; should
    // the estimate fall short, the list grows on the heap.
    statements.reserve(&arena, semicolon_estimate(text));
    // The lexer's first diagnostic comes before any of the parser's.
    const auto parse_failure = [&windows](Diagnostic diagnostic) -> QasmResult<ReadProgram> {
        if (auto rest = windows.drain(); !rest) return std::move(rest).take_diagnostic();
        return diagnostic;
    };
    // Only a text with a `$` somewhere can name a physical qubit; most have none.
    const bool may_name_physical = text.find('$') != std::string_view::npos;
    bool first = true;
    for (;;) {
        auto window = windows.next();
        if (!window) return std::move(window).take_diagnostic();
        if (window->empty()) break;
        if (may_name_physical) {
            for (const Token& token : *window) {
                if (token.kind == TokenKind::Identifier && token.text.starts_with('$')) {
                    read.physical_qubit_tokens.push_back(token);
                }
            }
        }
        if (first) {
            // The first window holds the header and the token after it.
            program.version = parse_detail::declared_version(text, *window);
            first = false;
        }
        Parser parser{text, *window, 0, 0, program.version, &arena};
        while (parser.cursor < window->size()) {
            if (parser.depth >= qasm_nesting_limit) return parse_failure(qasm_too_deep(parser));
            DeeperLevel deeper(parser);
            if (auto step = statement_detail::statement_into(parser, statements.emplace_back()); !step) {
                return parse_failure(std::move(step).take_diagnostic());
            }
        }
    }
    return read;
}

QasmResult<ParsedProgram> qasm_parse_program(std::string_view text, std::span<const Token> tokens) {
    ParsedProgram program;
    Parser parser{text, tokens, 0, 0, parse_detail::declared_version(text, tokens), &StatementListBuilder::arena(program.statements)};
    program.version = parser.version;
    List<Statement>& statements = StatementListBuilder::items(program.statements);
    const std::size_t estimate = top_level_estimate(tokens);
    statements.reserve(nullptr, estimate);
    advise_huge_pages(statements.data(), estimate * sizeof(Statement));
    while (parser.cursor < tokens.size()) {
        if (parser.depth >= qasm_nesting_limit) return qasm_too_deep(parser);
        DeeperLevel deeper(parser);
        if (auto read = statement_detail::statement_into(parser, statements.emplace_back()); !read) {
            return std::move(read).take_diagnostic();
        }
    }
    return program;
}

}  // namespace vop::qasm
