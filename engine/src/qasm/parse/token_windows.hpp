// What the parser's readers share: the builder of a statement list, the version a header
// declares, and the windows of whole top-level statements that a streamed read lexes.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "qasm/lex.hpp"
#include "qasm/parse.hpp"

namespace vop::qasm {

// The parser's side of a program's statement list: its arena and its items.
struct StatementListBuilder {
    static Arena& arena(StatementList& list) {
        if (!list.arena_) list.arena_ = std::make_unique<Arena>();
        return *list.arena_;
    }
    static List<Statement>& items(StatementList& list) { return list.list_; }
    // Empties an arena list for the parser to fill again on its arena's memory.
    static void recycle(StatementList& list) {
        list.list_.abandon();
        if (list.arena_) list.arena_->rewind();
    }
};

namespace parse_detail {

// Only a header standing first (pragmas and annotations aside) sets the version; its
// number's text decides: one beginning with 2 is OpenQASM 2, anything else OpenQASM 3.
QasmVersion declared_version(std::string_view text, std::span<const Token> tokens);

// The tokens of a streamed read, a window of whole top-level statements at a time. A window
// ends after a `;` outside every brace that no `else` follows: no statement reads past such
// a `;` (a statement's braces are balanced and only `else` continues one after its `;`), so
// each statement sees the very tokens the whole list holds, and a step that fails past the
// window's end can fail only in the last window, as over the whole list.
class TokenWindows {
public:
    TokenWindows(std::string_view text, std::size_t window) : stream_(text), least_(window) {}
    TokenWindows(FedText& fed, std::size_t window) : stream_(fed), least_(window) {}

    // The next window's tokens (empty once the text is read), or the lexer's diagnostic.
    QasmResult<std::span<const Token>> next() {
        tokens_.erase(tokens_.begin(), tokens_.begin() + static_cast<std::ptrdiff_t>(window_));
        scanned_ -= window_;
        window_ = 0;
        semicolons_ = 0;
        for (;;) {
            if (scanned_ + 1 >= tokens_.size() && !stream_.finished()) {
                if (auto read = stream_.fill(tokens_, tokens_.size() + kStep); !read) {
                    return std::move(read).take_diagnostic();
                }
                continue;
            }
            if (scanned_ >= tokens_.size()) break;  // the text is read: the rest is the last window
            const Token& token = tokens_[scanned_++];
            // Only one-character symbols count; every other token reads as no character, without
            // a branch on its kind (every token's text can be read: an empty one is "").
            const char first = *token.text.data();
            const char c = token.kind == TokenKind::Symbol && token.text.size() == 1 ? first : '\0';
            braces_ += c == '{';
            braces_ -= c == '}' && braces_ > 0;
            semicolons_ += c == ';';
            if (scanned_ >= least_ && c == ';' && braces_ == 0 && scanned_ < tokens_.size() &&
                !token_is_identifier(tokens_[scanned_], "else")) {
                window_ = scanned_;
                return std::span<const Token>(tokens_.data(), window_);
            }
        }
        window_ = tokens_.size();
        return std::span<const Token>(tokens_.data(), window_);
    }

    // The `;`s of the window given out last, inside braces or not.
    std::size_t semicolons() const { return semicolons_; }
    // The byte just past the window given out last (0 before the first).
    std::size_t window_end() const { return window_ == 0 ? 0 : tokens_[window_ - 1].end; }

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
    std::size_t semicolons_ = 0; // `;`s among the window's scanned tokens
};

}  // namespace parse_detail

}  // namespace vop::qasm
