#include "editor/lex.hpp"

#include <array>

#include "core/huge_pages.hpp"
#include "core/unicode_props.hpp"
#include "core/utf8.hpp"

namespace vop::editor {

namespace {

bool ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Digits and `$` may continue a name but not begin one, so `a1` is one word while `1a` is scanned
// as a number.
bool name_start(char32_t c) { return ascii_letter(c) || c == '_' || (c >= 0x80 && unicode_alphabetic(c)); }
bool name_char(char32_t c) {
    return ascii_letter(c) || ascii_digit(c) || c == '_' || c == '$' ||
           (c >= 0x80 && (unicode_alphabetic(c) || unicode_numeric(c)));
}
// Letters count, so prefixes, exponents and units stay in one token: `0x1F`, `1_000` and `10ns`
// are each a single number.
bool number_char(char32_t c) {
    return ascii_letter(c) || ascii_digit(c) || c == '_' || c == '.' ||
           (c >= 0x80 && (unicode_alphabetic(c) || unicode_numeric(c)));
}
bool white_space(char32_t c) { return c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x80 && unicode_white_space(c)); }

constexpr std::array<std::string_view, 3> kThreeCharOperators = {"<<=", ">>=", "**="};
constexpr std::array<std::string_view, 19> kTwoCharOperators = {"->", "**", "==", "!=", "<=", ">=", "&&",
                                                                "||", "<<", ">>", "++", "+=", "-=", "*=",
                                                                "/=", "%=", "&=", "|=", "^="};
constexpr std::string_view kOneCharOperators = ";,()[]{}=+-*/%<>^@:!~&|?.";

class Scanner {
public:
    explicit Scanner(std::string_view text) : t_(text) {
        // Programs average well over three bytes a token; one reservation spares the copies of
        // a growing list, and huge pages spare most first touches of a large one.
        out_.tokens.reserve(text.size() / 3 + 16);
        // Has to follow the reserve, because the address and capacity passed here are those of the
        // storage just obtained.
        advise_huge_pages(out_.tokens.data(), out_.tokens.capacity() * sizeof(EditorToken));
    }

    EditorLexResult run() {
        std::size_t pos = 0;
        while (pos < t_.size()) {
            std::size_t length = 0;
            const char32_t c = at(pos, length);
            if (white_space(c)) {
                pos += length;
                continue;
            }
            const std::size_t end = token(pos, c, length);
            // Forces progress: an end that did not move past pos would otherwise repeat the same
            // token forever.
            pos = end > pos ? end : pos + 1;
        }
        // The explicit move is needed because a member is not moved from implicitly on return. It
        // empties the scanner's result, so run serves one call per scanner.
        return std::move(out_);
    }

private:
    // The character at pos and its byte length; a byte that starts no UTF-8 character counts
    // as one character of its own.
    char32_t at(std::size_t pos, std::size_t& length) const {
        char32_t c = 0;
        length = utf8_decode(t_, pos, c);
        if (length == 0) {
            length = 1;
            return 0xFFFD;
        }
        return c;
    }
    // Reads as 0 past the end of the text. Since 0 is neither a digit nor a name character,
    // callers can look one character ahead without a bounds check of their own.
    char32_t at(std::size_t pos) const {
        std::size_t length = 0;
        return pos < t_.size() ? at(pos, length) : 0;
    }

    // Where the line's text ends, before its line end (core/line_ends.hpp): every carriage
    // return ends a line's text, alone or before a line feed.
    std::size_t line_end(std::size_t pos) const {
        const std::size_t end = t_.find_first_of("\n\r", pos);
        return end == std::string_view::npos ? t_.size() : end;
    }

    // Past the name characters from pos.
    std::size_t name_end(std::size_t pos) const {
        while (pos < t_.size()) {
            std::size_t length = 0;
            if (!name_char(at(pos, length))) break;
            pos += length;
        }
        return pos;
    }

    void emit(std::size_t start, std::size_t end, EditorTokenClass cls) {
        out_.tokens.push_back({start, end, cls});
        if (cls == EditorTokenClass::LineComment || cls == EditorTokenClass::BlockComment) return;
        if (cls == EditorTokenClass::PragmaLine || cls == EditorTokenClass::AnnotationLine) {
            statement_start_ = true;
        } else if (cls == EditorTokenClass::Punctuation && end - start == 1 &&
                   (t_[start] == ';' || t_[start] == '{' || t_[start] == '}')) {
            statement_start_ = true;
        } else {
            statement_start_ = false;
        }
    }

    void diagnose(std::size_t start, std::size_t end, std::string message) {
        out_.diagnostics.push_back({start, end, std::move(message)});
    }

    std::size_t unexpected(std::size_t pos, std::size_t length) {
        emit(pos, pos + length, EditorTokenClass::Unexpected);
        std::string shown(t_.substr(pos, length));
        // A stray byte is not valid UTF-8 by itself, so the replacement character stands in for it
        // and the message stays valid text.
        if (!utf8_valid(shown)) shown = "\uFFFD";
        diagnose(pos, pos + length, "unexpected character " + shown);
        return pos + length;
    }

    // A sign joins the number only between an exponent letter and a digit: `1e-3` is one token,
    // while `1e-x` stops after `1e`. In hexadecimal `e` is a digit, so `0x1e-3` gives `0x1e`, `-`
    // and `3`.
    std::size_t number(std::size_t pos) {
        const bool hexadecimal = t_.substr(pos, 2) == "0x" || t_.substr(pos, 2) == "0X";
        std::size_t end = pos;
        while (end < t_.size()) {
            std::size_t length = 0;
            const char32_t c = at(end, length);
            if (number_char(c)) {
                end += length;
            } else if ((c == '+' || c == '-') && !hexadecimal && end > pos && (t_[end - 1] == 'e' || t_[end - 1] == 'E') &&
                       ascii_digit(at(end + 1))) {
                end += 1;
            } else {
                break;
            }
        }
        emit(pos, end, EditorTokenClass::Number);
        return end;
    }

    // Closes at the first quote of the same kind; the other kind is ordinary content, and a
    // backslash has no special effect. Comparing bytes is enough, since no byte of a multi-byte
    // UTF-8 character equals an ASCII quote.
    std::size_t quoted(std::size_t pos) {
        const char quote = t_[pos];
        const std::size_t end = line_end(pos + 1);
        for (std::size_t i = pos + 1; i < end; ++i)
            if (t_[i] == quote) {
                emit(pos, i + 1, EditorTokenClass::Quoted);
                return i + 1;
            }
        // The token stops before the line end, so a missing quote cannot swallow the lines below
        // it.
        emit(pos, end, EditorTokenClass::Quoted);
        diagnose(pos, end, "a string is not closed on its line");
        return end;
    }

    // The order of the tests matters: comments come before the `/` operator, a number like `.5`
    // before the `.` operator, and the statement-start forms of `#` and `@` before their general
    // ones.
    std::size_t token(std::size_t pos, char32_t c, std::size_t length) {
        const std::string_view rest = t_.substr(pos);
        if (rest.starts_with("//")) {
            const std::size_t end = line_end(pos);
            emit(pos, end, EditorTokenClass::LineComment);
            return end;
        }
        if (rest.starts_with("/*")) {
            const std::size_t close = t_.find("*/", pos + 2);
            const std::size_t end = close == std::string_view::npos ? t_.size() : close + 2;
            emit(pos, end, EditorTokenClass::BlockComment);
            if (close == std::string_view::npos) diagnose(pos, end, "a comment opened with /* is not closed");
            return end;
        }
        if (c == '#' && statement_start_ && rest.substr(1).starts_with("pragma")) {
            const std::size_t end = line_end(pos);
            emit(pos, end, EditorTokenClass::PragmaLine);
            return end;
        }
        // Away from a statement start, or with no name right after it, `@` falls through to
        // punctuation, as in `ctrl @ x`.
        if (c == '@' && statement_start_ && pos + 1 < t_.size() && name_start(at(pos + 1))) {
            const std::size_t end = line_end(pos);
            emit(pos, end, EditorTokenClass::AnnotationLine);
            return end;
        }
        if (ascii_digit(c) || (c == '.' && ascii_digit(at(pos + 1)))) return number(pos);
        if (name_start(c)) {
            const std::size_t end = name_end(pos);
            if (statement_start_ && t_.substr(pos, end - pos) == "pragma") {
                const std::size_t line = line_end(pos);
                emit(pos, line, EditorTokenClass::PragmaLine);
                return line;
            }
            emit(pos, end, EditorTokenClass::Word);
            return end;
        }
        if (c == '"' || c == '\'') return quoted(pos);
        if (c == '$') {
            // name_end accepts digits in first place, which is what makes `$0` a physical qubit. A
            // bare `$` gives an empty name and is reported.
            const std::size_t end = name_end(pos + 1);
            if (end == pos + 1) return unexpected(pos, 1);
            emit(pos, end, EditorTokenClass::PhysicalQubit);
            return end;
        }
        if (c == '#') {
            const std::size_t end = name_end(pos + 1);
            if (end == pos + 1) return unexpected(pos, 1);
            emit(pos, end, EditorTokenClass::Word);
            return end;
        }
        // Longest operators first: with `<<=`, testing `<<` or `<` earlier would split it into
        // several tokens.
        for (std::string_view op : kThreeCharOperators)
            if (rest.starts_with(op)) return punctuation(pos, 3);
        for (std::string_view op : kTwoCharOperators)
            if (rest.starts_with(op)) return punctuation(pos, 2);
        // The range check must precede the cast, which could cut a larger code point down to an
        // ASCII value: U+013B would become 0x3B, a `;`.
        if (c < 0x80 && kOneCharOperators.find(static_cast<char>(c)) != std::string_view::npos) return punctuation(pos, 1);
        return unexpected(pos, length);
    }

    std::size_t punctuation(std::size_t pos, std::size_t length) {
        emit(pos, pos + length, EditorTokenClass::Punctuation);
        return pos + length;
    }

    std::string_view t_;
    EditorLexResult out_;
    bool statement_start_ = true;
};

}  // namespace

// The result holds offsets and its own message strings, so it does not refer to the text's memory
// after the call.
EditorLexResult editor_lex(std::string_view text) { return Scanner(text).run(); }

std::string_view editor_token_class_name(EditorTokenClass cls) {
    switch (cls) {
    case EditorTokenClass::Word: return "word";
    case EditorTokenClass::Number: return "number";
    case EditorTokenClass::Quoted: return "quoted";
    case EditorTokenClass::PhysicalQubit: return "physical_qubit";
    case EditorTokenClass::Punctuation: return "punctuation";
    case EditorTokenClass::LineComment: return "line_comment";
    case EditorTokenClass::BlockComment: return "block_comment";
    case EditorTokenClass::PragmaLine: return "pragma_line";
    case EditorTokenClass::AnnotationLine: return "annotation_line";
    case EditorTokenClass::Unexpected: return "unexpected";
    }
    // Reached only by a value outside the listed enumerators, such as one cast from an integer.
    return "unexpected";
}

}  // namespace vop::editor
