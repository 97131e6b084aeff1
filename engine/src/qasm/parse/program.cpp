// The parser entry: the version the `OPENQASM` header declares, then every top-level
// statement, each read one level deep.

#include <memory>
#include <utility>

#include "qasm/huge_pages.hpp"
#include "qasm/parse.hpp"
#include "qasm/parse/statement.hpp"

namespace vop::qasm {

// The parser's side of a program's statement list: its arena and its items.
struct StatementListBuilder {
    static Arena& arena(StatementList& list) {
        if (!list.arena_) list.arena_ = std::make_unique<Arena>();
        return *list.arena_;
    }
    static List<Statement>& items(StatementList& list) { return list.list_; }
};

namespace {

// Only a header standing first (pragmas and annotations aside) sets the version; its
// number's text decides: one beginning with 2 is OpenQASM 2, anything else OpenQASM 3.
QasmVersion declared_version(std::string_view text, std::span<const Token> tokens) {
    const Token* head = nullptr;
    for (const Token& token : tokens) {
        if (token.kind != TokenKind::Pragma && token.kind != TokenKind::Annotation) {
            head = &token;
            break;
        }
    }
    if (head == nullptr || !token_is_identifier(*head, "OPENQASM")) return QasmVersion::Unstated;
    // The head is the first "OPENQASM" of the list: nothing before it is an Identifier.
    const std::size_t at = static_cast<std::size_t>(head - tokens.data());
    if (at + 1 >= tokens.size()) return QasmVersion::Unstated;
    const Token& number = tokens[at + 1];
    if ((number.kind == TokenKind::Integer || number.kind == TokenKind::Float) && number.start < text.size() &&
        text[number.start] == '2') {
        return QasmVersion::Two;
    }
    return QasmVersion::Three;
}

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

// The tokens of a streamed read, a window of whole top-level statements at a time. A window
// ends after a `;` outside every brace that no `else` follows: no statement reads past such
// a `;` (a statement's braces are balanced and only `else` continues one after its `;`), so
// each statement sees the very tokens the whole list holds, and a step that fails past the
// window's end can fail only in the last window, as over the whole list.
class TokenWindows {
public:
    TokenWindows(std::string_view text, std::size_t window) : stream_(text), least_(window) {}

    // The next window's tokens (empty once the text is read), or the lexer's diagnostic.
    QasmResult<std::span<const Token>> next() {
        tokens_.erase(tokens_.begin(), tokens_.begin() + static_cast<std::ptrdiff_t>(window_));
        scanned_ -= window_;
        window_ = 0;
        for (;;) {
            if (scanned_ + 1 >= tokens_.size() && !stream_.finished()) {
                if (auto read = stream_.fill(tokens_, tokens_.size() + kStep); !read) {
                    return std::move(read).take_diagnostic();
                }
                continue;
            }
            if (scanned_ >= tokens_.size()) break;  // the text is read: the rest is the last window
            const Token& token = tokens_[scanned_++];
            if (token.kind != TokenKind::Symbol || token.text.size() != 1) continue;
            const char c = token.text[0];
            if (c == '{') ++braces_;
            if (c == '}' && braces_ > 0) --braces_;
            if (c == ';' && braces_ == 0 && scanned_ >= least_ && scanned_ < tokens_.size() &&
                !token_is_identifier(tokens_[scanned_], "else")) {
                window_ = scanned_;
                return std::span<const Token>(tokens_.data(), window_);
            }
        }
        window_ = tokens_.size();
        return std::span<const Token>(tokens_.data(), window_);
    }

    // Lexes what is left, for a diagnostic of the lexer that would come before the parser's.
    QasmStatus drain() { return stream_.drain(); }

private:
    static constexpr std::size_t kStep = 1 << 9;  // tokens lexed at a time

    QasmTokenStream stream_;
    std::size_t least_;          // tokens a window holds at least, unless the text ends
    std::vector<Token> tokens_;  // the window, then tokens lexed past it
    std::size_t window_ = 0;     // tokens of the window given out last
    std::size_t scanned_ = 0;    // tokens whose braces are counted
    std::size_t braces_ = 0;     // braces open after the scanned tokens
};

}  // namespace

QasmResult<ReadProgram> qasm_read_program(std::string_view text, std::size_t window_tokens) {
    TokenWindows windows(text, window_tokens);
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
            program.version = declared_version(text, *window);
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

QasmResult<bool> qasm_read_stretches(std::string_view text,
                                     const std::function<bool(QasmVersion, std::span<const Statement>)>& take,
                                     std::size_t window_tokens) {
    TokenWindows windows(text, window_tokens);
    QasmVersion version = QasmVersion::Unstated;
    bool first = true;
    for (;;) {
        auto window = windows.next();
        if (!window) return std::move(window).take_diagnostic();
        if (window->empty()) return true;
        if (first) {
            version = declared_version(text, *window);
            first = false;
        }
        ParsedProgram stretch;
        Arena& arena = StatementListBuilder::arena(stretch.statements);
        List<Statement>& statements = StatementListBuilder::items(stretch.statements);
        Parser parser{text, *window, 0, 0, version, &arena};
        while (parser.cursor < window->size()) {
            if (parser.depth >= qasm_nesting_limit) return qasm_too_deep(parser);
            DeeperLevel deeper(parser);
            if (auto step = statement_detail::statement_into(parser, statements.emplace_back(&arena)); !step) {
                return std::move(step).take_diagnostic();
            }
        }
        if (!take(version, std::span<const Statement>(stretch.statements.data(), stretch.statements.size()))) {
            return false;
        }
    }
}

QasmResult<ParsedProgram> qasm_parse_program(std::string_view text, std::span<const Token> tokens) {
    ParsedProgram program;
    Parser parser{text, tokens, 0, 0, declared_version(text, tokens), &StatementListBuilder::arena(program.statements)};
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
