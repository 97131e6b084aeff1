// What the parser's readers share: the builder of a statement list, the version a header
// declares, and the windows of whole top-level statements that a streamed read lexes.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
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

// The places of a fed text's bytes (FedText::whole).
std::string_view fed_text_bytes(FedText& fed);

// The tokens of a streamed read, a window of whole top-level statements at a time. A window
// ends after a `;` outside every brace that no `else` follows: no statement reads past such
// a `;` (a statement's braces are balanced and only `else` continues one after its `;`), so
// each statement sees the very tokens the whole list holds, and a step that fails past the
// window's end can fail only in the last window, as over the whole list.
class TokenWindows {
public:
    TokenWindows(std::string_view text, std::size_t window) : stream_(text), text_(text), least_(window) {}
    TokenWindows(FedText& fed, std::size_t window) : stream_(fed), text_(fed_text_bytes(fed)), least_(window) {}

    // The next window's tokens (empty once the text is read), or the lexer's diagnostic.
    QasmResult<std::span<const Token>> next() {
        tokens_.erase(tokens_.begin(), tokens_.begin() + static_cast<std::ptrdiff_t>(window_));
        scanned_ -= window_;
        slow_until_ = slow_until_ > window_ ? slow_until_ - window_ : 0;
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
            if (scanned_ >= slow_until_ && tokens_.size() - scanned_ >= kPassAtLeast) {
                if (auto window = pass_brace_free()) return *window;
                if (scanned_ + 1 >= tokens_.size()) continue;
            }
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

    // About the `;`s of the window given out last, inside braces or not, and never fewer: room
    // for its statements.
    std::size_t semicolons() const { return semicolons_; }
    // The byte just past the window given out last (0 before the first).
    std::size_t window_end() const { return window_ == 0 ? 0 : tokens_[window_ - 1].end; }

    // Lexes what is left, for a diagnostic of the lexer that would come before the parser's.
    QasmStatus drain() { return stream_.drain(); }

private:
    static constexpr std::size_t kStep = 1 << 9;  // tokens lexed at a time
    static constexpr std::size_t kPassAtLeast = 64;

    // The tokens not yet scanned but the last, passed over at once when their text holds no
    // brace (most of a long program): the braces open stay as they are, a window may end only
    // at a `;` as the scan token by token would end it, and the `;` bytes are counted (those
    // of comments and strings too). The window when one ends there; else the tokens passed.
    std::optional<std::span<const Token>> pass_brace_free() {
        const std::size_t last = tokens_.size() - 1;  // kept back: a `;` needs the token after it
        const std::size_t from = tokens_[scanned_].start;
        const std::string_view bytes = text_.substr(from, tokens_[last - 1].end - from);
        if (bytes.find('{') != std::string_view::npos || bytes.find('}') != std::string_view::npos) {
            slow_until_ = last;  // these tokens one by one, each looked at once
            return std::nullopt;
        }
        std::size_t end = last;  // tokens scanned after the pass
        if (braces_ == 0) {
            for (std::size_t i = std::max(scanned_, least_ > 0 ? least_ - 1 : 0); i < last; ++i) {
                if (token_is_symbol(tokens_[i], ";") && !token_is_identifier(tokens_[i + 1], "else")) {
                    end = i + 1;
                    break;
                }
            }
        }
        std::size_t count = 0;
        for (const char c : text_.substr(from, tokens_[end - 1].end - from)) count += c == ';';
        semicolons_ += count;
        scanned_ = end;
        if (end == last) return std::nullopt;
        window_ = end;
        return std::span<const Token>(tokens_.data(), window_);
    }

    QasmTokenStream stream_;
    std::string_view text_;      // every byte's place (of a fed text, only those arrived are read)
    std::size_t least_;          // tokens a window holds at least, unless the text ends
    std::vector<Token> tokens_;  // the window, then tokens lexed past it
    std::size_t window_ = 0;     // tokens of the window given out last
    std::size_t scanned_ = 0;    // tokens whose braces are counted
    std::size_t braces_ = 0;     // braces open after the scanned tokens
    std::size_t semicolons_ = 0; // `;`s among the window's scanned tokens (or bytes, passed over)
    std::size_t slow_until_ = 0; // tokens before this one are scanned one by one
};

}  // namespace parse_detail

}  // namespace vop::qasm
