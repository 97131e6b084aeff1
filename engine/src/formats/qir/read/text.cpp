/*
 * Cuts pieces out of a line of LLVM text by plain character scans that keep no state between
 * calls. No function reports an error: malformed input gives an empty, short or oddly cut result,
 * which the caller has to judge. Results typed as std::string_view point into the text passed in,
 * so that text must outlive them, while results typed as std::string are copies. The pieces that
 * split_top_level makes of an argument list have the form operand_texts takes, which reduces each
 * typed argument to its value.
 */
#include "formats/qir/read/text.hpp"

namespace vop::formats::qir {

namespace {

// Fixed ASCII tests, independent of the locale; the <cctype> functions would be undefined for a
// negative char.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Tracks quotes and one common bracket depth, without checking that bracket kinds match. "i64 1,
// ptr inttoptr (i64 2 to ptr)" gives two pieces, and a comma inside (...) or "..." does not cut.
std::vector<std::string_view> split_top_level(std::string_view text) {
    std::vector<std::string_view> out;
    bool quoted = false;
    long depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted) {
            if (c == '(' || c == '<' || c == '[' || c == '{') {
                ++depth;
            } else if (c == ')' || c == '>' || c == ']' || c == '}') {
                --depth;
            } else if (c == ',' && depth == 0) {
                out.push_back(trim_blanks(text.substr(start, i - start)));
                start = i + 1;
            }
        }
    }
    const std::string_view last = trim_blanks(text.substr(start));
    // Only the last piece is dropped when empty, so an empty text gives an empty list; an empty
    // piece between two commas stays and keeps later positions right.
    if (!last.empty()) out.push_back(last);
    return out;
}

std::string_view trim_quotes(std::string_view text) {
    while (!text.empty() && text.front() == '"') text.remove_prefix(1);
    while (!text.empty() && text.back() == '"') text.remove_suffix(1);
    return text;
}

std::string_view label_target(std::string_view text) {
    text = trim_blanks(text);
    while (starts_with(text, "label")) text.remove_prefix(5);
    text = trim_blanks(text);
    while (!text.empty() && text.front() == '%') text.remove_prefix(1);
    return trim_quotes(text);
}

// Scans for quoted keys, with or without a quoted value, and for bare words. `"a"="b" nounwind }`
// gives a with value b, then nounwind without one.
std::vector<AttributeToken> attribute_tokens(std::string_view text) {
    std::vector<AttributeToken> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            const std::size_t close = text.find('"', i + 1);
            // A key whose quote is never closed takes the rest of the text and ends the scan.
            const std::size_t key_end = close == std::string_view::npos ? text.size() : close;
            AttributeToken token{std::string(text.substr(i + 1, key_end - i - 1)), std::nullopt};
            if (close == std::string_view::npos) {
                out.push_back(std::move(token));
                break;
            }
            // The `=` and the value's opening quote must follow the key at once; with a blank
            // between them the key is stored without a value.
            if (close + 2 < text.size() && text[close + 1] == '=' && text[close + 2] == '"') {
                const std::size_t value_start = close + 3;
                const std::size_t value_close = text.find('"', value_start);
                const std::size_t value_end = value_close == std::string_view::npos ? text.size() : value_close;
                token.value = std::string(text.substr(value_start, value_end - value_start));
                out.push_back(std::move(token));
                i = value_close == std::string_view::npos ? text.size() : value_close + 1;
            } else {
                out.push_back(std::move(token));
                i = close + 1;
            }
        } else if (ascii_letter(c)) {
            // A bare word runs to a blank or `}`, so `memory(none)` stays one token, parentheses
            // included.
            std::size_t end = i;
            while (end < text.size() && !blank(text[end]) && text[end] != '}') ++end;
            out.push_back({std::string(text.substr(i, end - i)), std::nullopt});
            i = end;
        } else {
            ++i;
        }
    }
    return out;
}

std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && blank(text[i])) ++i;
        std::size_t end = i;
        while (end < text.size() && !blank(text[end])) ++end;
        if (end > i) out.push_back(text.substr(i, end - i));
        i = end;
    }
    return out;
}

std::vector<std::string> attribute_refs(std::string_view text) {
    std::vector<std::string> out;
    for (std::string_view word : words_of(text)) {
        if (word.size() < 2 || word.front() != '#') continue;
        bool digits = true;
        for (char c : word.substr(1)) digits = digits && ascii_digit(c);
        if (digits) out.emplace_back(word);
    }
    return out;
}

std::vector<std::string> metadata_refs(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // Runs one step past the end so that the end of the text closes the last piece like a
    // delimiter. In "!{!1, !2}" the lone "!" before the brace is dropped, leaving "!1" and "!2".
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '{' || text[i] == '}' || text[i] == ',' || text[i] == '=') {
            const std::string_view piece = trim_blanks(text.substr(start, i - start));
            if (piece.size() > 1 && piece.front() == '!') out.emplace_back(piece);
            start = i + 1;
        }
    }
    return out;
}

// Unlike split_top_level, this ignores quotes and brackets and keeps every empty piece, so even an
// empty text gives one piece.
std::vector<std::string_view> comma_pieces(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        out.push_back(trim_blanks(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return out;
}

std::vector<std::string> metadata_strings(std::string_view text) {
    std::vector<std::string> out;
    for (std::string_view piece : comma_pieces(text)) {
        while (!piece.empty() && piece.front() == '!') piece.remove_prefix(1);
        piece = trim_quotes(piece);
        if (!piece.empty()) out.emplace_back(piece);
    }
    return out;
}

// Takes the first word as the type, then passes over qualifiers until a word looks like a value.
// Gives an empty view when none does, as for a type standing alone.
std::string_view first_operand(std::string_view text) {
    std::size_t i = 0;
    bool first = true;
    bool skip_next = false;
    while (i < text.size()) {
        while (i < text.size() && blank(text[i])) ++i;
        std::size_t end = i;
        while (end < text.size() && !blank(text[end])) ++end;
        if (end == i) break;
        const std::string_view word = text.substr(i, end - i);
        const std::size_t at = i;
        i = end;
        if (first) {
            first = false;
            continue;
        }
        if (skip_next) {
            skip_next = false;
            continue;
        }
        const char c = word.front();
        if (word == "null" || word == "true" || word == "false" || word == "undef" || word == "poison" ||
            (word.size() >= 8 && starts_with(word, "inttoptr")) ||
            (word.size() >= 13 && starts_with(word, "getelementptr")) || c == '%' || c == '@' || c == '-' ||
            ascii_digit(c)) {
            // Returns everything from that word to the end, since a constant expression such as
            // "inttoptr (i64 1 to ptr)" contains blanks.
            return trim_blanks(text.substr(at));
        }
        // The number after `align` would pass for a value: "ptr align 8 %p" must give "%p", not "8
        // %p".
        if (word == "align") skip_next = true;
    }
    return {};
}

// An argument without a value leaves an empty view in its place, so result i still belongs to
// argument i.
std::vector<std::string_view> operand_texts(const std::vector<std::string_view>& arguments) {
    std::vector<std::string_view> out;
    out.reserve(arguments.size());
    for (std::string_view a : arguments) out.push_back(first_operand(a));
    return out;
}

}  // namespace vop::formats::qir
