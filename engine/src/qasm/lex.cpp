#include "qasm/lex.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>

#include "core/huge_pages.hpp"
#include "core/line_ends.hpp"
#include "qasm/fed_text.hpp"
#include "qasm/lex_bytes.hpp"
#include "core/quoted_character.hpp"
#include "core/unicode_props.hpp"
#include "core/utf8.hpp"

namespace vop::qasm {

std::string_view duration_unit_name(DurationUnit unit) {
    switch (unit) {
    case DurationUnit::ns: return "ns";
    case DurationUnit::us: return "us";
    case DurationUnit::ms: return "ms";
    case DurationUnit::s: return "s";
    case DurationUnit::dt: return "dt";
    }
    return "ns";
}

namespace lex_detail {

class Lexer {
public:
    // `high`: the offset of the text's first byte of 0x80 or more, or its size.
    Lexer(std::string_view text, std::size_t high) : t_(text), n_(text.size()), high_(high) {}

    QasmResult<std::vector<Token>> run() {
        std::vector<Token> tokens;
        // Room never touched costs no memory but is still held; a regrowth copies every token.
        tokens.reserve(token_estimate(t_));
        advise_huge_pages(tokens.data(), tokens.capacity() * sizeof(Token));
        // Appended one by one: every token lands on a fresh page, which slots made ahead would
        // write twice.
        lex<false>(tokens, std::numeric_limits<std::size_t>::max());
        if (error_) return std::move(*error_);
        return tokens;
    }

    // Appends to `out` until it holds at least `count` tokens or the text ends.
    QasmStatus fill(std::vector<Token>& out, std::size_t count) {
        lex<true>(out, count);
        if (error_) return *error_;
        return {};
    }

    bool finished() const { return pos_ >= n_ || error_.has_value(); }

    // For a text that arrives a piece at a time: where the lexer stands, to come back to when
    // a token met the end of what had arrived; the same text, longer; and where lexing stops
    // starting tokens (tokens started before it still read to the end of the text given).
    struct Mark {
        std::size_t pos, line_start, high, column_offset;
        std::uint64_t line, column;
        bool statement_start;
    };
    Mark mark() const { return Mark{pos_, line_start_, high_, column_offset_, line_, column_, statement_start_}; }
    void back_to(const Mark& mark) {
        pos_ = mark.pos;
        line_start_ = mark.line_start;
        high_ = mark.high;
        column_offset_ = mark.column_offset;
        line_ = mark.line;
        column_ = mark.column;
        statement_start_ = mark.statement_start;
        error_.reset();
    }
    void extend(std::string_view longer) {
        const std::size_t before = n_;
        t_ = longer;
        n_ = longer.size();
        stop_ = n_;
        // No byte of 0x80 or more was seen before the old end: look on from there.
        if (high_ >= before) high_ = next_high(before);
    }
    void stop_at(std::size_t stop) { stop_ = std::min(stop, n_); }
    std::size_t position() const { return pos_; }
    std::size_t size() const { return n_; }
    bool failed() const { return error_.has_value(); }

private:
    std::string_view t_;
    std::size_t n_;
    std::size_t stop_ = n_;
    std::size_t pos_ = 0;
    std::uint64_t line_ = 1;
    std::size_t line_start_ = 0;  // the offset of the current line's first byte
    // The first byte of 0x80 or more at or after line_start_ (or n_), once found: a column
    // before it is its byte distance from the line start.
    std::size_t high_ = 0;
    // The column of the character at byte column_offset_, where the line holds non-ASCII
    // characters; columns of later offsets on the same line are counted from it, so long
    // lines are not counted again for every token.
    std::size_t column_offset_ = 0;
    std::uint64_t column_ = 1;
    bool statement_start_ = true;
    // Where tokens go while a read runs. A fill writes them into slots made ahead at its end
    // (default tokens, a run at a time), not appended one by one: the first used_ are tokens,
    // and the fill cuts the rest off before it returns. A whole read appends.
    std::vector<Token>* tokens_ = nullptr;
    bool slotted_ = false;
    std::size_t used_ = 0;
    std::size_t wanted_ = 0;  // the count the read was asked to reach

    // Slots made at a time: enough that making them is a loop of stores, few enough that a
    // read which ends early has touched little memory past its tokens.
    static constexpr std::size_t kSlotRun = 1024;

    // More slots past used_, up to kSlotRun, not past the count asked for but at least one,
    // not past the tokens the text left from `at` can hold (one a byte at most: a small text
    // makes few), and not past the room the list holds while it has any: a list reserved for
    // every token is never moved for slots its last tokens do not fill.
    [[gnu::noinline]] void make_slots(std::size_t at) {
        std::size_t more = wanted_ > used_ ? std::min(wanted_ - used_, kSlotRun) : 1;
        more = std::min(more, std::max<std::size_t>(n_ - std::min(at, n_), 1));
        const std::size_t room = tokens_->capacity() - used_;
        if (room != 0) more = std::min(more, room);
        tokens_->resize(used_ + more);
    }

    Token& slot() {
        if (!slotted_) return tokens_->emplace_back();
        if (used_ == tokens_->size()) make_slots(pos_);
        return (*tokens_)[used_++];
    }
    std::optional<Diagnostic> error_;

    unsigned char byte(std::size_t i) const { return static_cast<unsigned char>(t_[i]); }

    std::size_t next_high(std::size_t from) const { return first_high(t_, from); }

    // column_at for the fast path, which holds the line start and high_ in locals: `high`
    // is at or after `line_start`.
    std::uint64_t column(std::size_t offset, std::size_t line_start, std::size_t high) {
        if (offset <= high) [[likely]] return offset - line_start + 1;
        line_start_ = line_start;
        return column_at(offset);
    }

    // high_ for a line starting at `line_start`.
    std::size_t high_from(std::size_t line_start) {
        if (high_ < line_start) high_ = next_high(line_start);
        return high_;
    }

    std::uint64_t column_at(std::size_t offset) {
        if (high_ < line_start_) high_ = next_high(line_start_);
        if (offset <= high_) return offset - line_start_ + 1;
        if (column_offset_ < line_start_) {
            column_offset_ = line_start_;
            column_ = 1;
        }
        for (std::size_t i = column_offset_; i < offset; ++i) column_ += (byte(i) & 0xC0) != 0x80;
        column_offset_ = offset;
        return column_;
    }

    // A line end at `offset` (a line feed, or a carriage return alone) has been consumed.
    void new_line(std::size_t offset) {
        ++line_;
        line_start_ = offset + 1;
    }

    struct Place {
        std::uint64_t line;
        std::uint64_t column;
        std::size_t start;
    };
    Place place(std::size_t offset) { return Place{line_, column_at(offset), offset}; }

    void fail(const Place& at, std::size_t end, std::string message) {
        error_ = Diagnostic{std::move(message), diagnostic_position(t_, at.line, at.column, at.start, end), "Q003"};
    }
    void fail_code(const Place& at, std::size_t end, std::string message, std::string_view code) {
        error_ = Diagnostic{std::move(message), diagnostic_position(t_, at.line, at.column, at.start, end), code};
    }

    Token& push(TokenKind kind, const Place& at, std::size_t end, std::string_view text = {}) {
        Token& token = slot();
        token.text = text;
        token.line = static_cast<std::uint32_t>(at.line);
        token.column = static_cast<std::uint32_t>(at.column);
        token.start = static_cast<std::uint32_t>(at.start);
        token.end = static_cast<std::uint32_t>(end);
        token.kind = kind;
        return token;
    }

    // Called once a token's payload is complete.
    void settle(const Token& token) {
        switch (token.kind) {
        case TokenKind::CalBlock:
        case TokenKind::Pragma:
        case TokenKind::Annotation: statement_start_ = true; break;
        case TokenKind::Symbol:
            statement_start_ = token.text.size() == 1 &&
                               (token.text[0] == ';' || token.text[0] == '{' || token.text[0] == '}');
            break;
        default: statement_start_ = false; break;
        }
    }

    // Word characters after the first; `with_dollar` for words, `with_dot` for annotation names.
    std::size_t word_run(std::size_t from, bool with_dollar, bool with_dot) const {
        std::size_t i = from;
        while (i < n_) {
            const unsigned char b = byte(i);
            if (b < 0x80) {
                if (ascii_alnum(b) || b == '_' || (with_dollar && b == '$') || (with_dot && b == '.')) {
                    ++i;
                    continue;
                }
                break;
            }
            std::size_t length;
            const char32_t c = decode(t_, i, length);
            if (!unicode_alphabetic(c) && !unicode_numeric(c)) break;
            i += length;
        }
        return i;
    }

    bool word_start_at(std::size_t i, bool with_dollar) const {
        if (i >= n_) return false;
        const unsigned char b = byte(i);
        if (b < 0x80) return ascii_letter(b) || b == '_' || (with_dollar && b == '$');
        std::size_t length;
        return unicode_alphabetic(decode(t_, i, length));
    }

    std::size_t line_end(std::size_t from) const { return qasm_line_end(t_, from); }

    // Whether the byte at `i` ends a line: a line feed, or a carriage return that no line feed
    // follows (of a pair, the line feed ends the line).
    bool line_break_at(std::size_t i) const { return ends_line_at(t_, i); }

    // The text [from, to) without white space at either end.
    std::string_view trimmed(std::size_t from, std::size_t to) const {
        while (from < to) {
            std::size_t length;
            const char32_t c = decode(t_, from, length);
            if (c < 0x80 ? !ascii_space(static_cast<unsigned char>(c)) : !unicode_space(c)) break;
            from += length;
        }
        while (to > from) {
            std::size_t lead = to - 1;
            while (lead > from && (byte(lead) & 0xC0) == 0x80) --lead;
            std::size_t length;
            const char32_t c = decode(t_, lead, length);
            if (c < 0x80 ? !ascii_space(static_cast<unsigned char>(c)) : !unicode_space(c)) break;
            to = lead;
        }
        return t_.substr(from, to - from);
    }

    void step() {
        const unsigned char b = byte(pos_);
        switch (kByteClass[b]) {
        case kSpace:
            ++pos_;
            return;
        case kFeed:
        case kReturn:
            if (line_break_at(pos_)) new_line(pos_);
            ++pos_;
            return;
        case kWord: lex_word(); return;
        case kDigit: lex_number(); return;
        case kDot:
            if (pos_ + 1 < n_ && ascii_digit(byte(pos_ + 1))) return lex_number();
            break;
        case kSlash:
            if (pos_ + 1 < n_ && t_[pos_ + 1] == '*') {
                Place at = place(pos_);
                pos_ = skip_block_comment(at);
                return;
            }
            if (pos_ + 1 < n_ && t_[pos_ + 1] == '/') {
                pos_ = line_end(pos_);
                return;
            }
            break;
        case kAt:
            if (statement_start_ && word_start_at(pos_ + 1, false)) return lex_annotation();
            break;
        case kHash:
            if (t_.substr(pos_, 7) == "#pragma") {
                Place at = place(pos_);
                return lex_pragma(at, pos_ + 7);
            }
            break;
        case kQuote: {
            Place at = place(pos_);
            std::size_t close = skip_string(at);
            if (error_) return;
            Token& token = push(TokenKind::String, at, close + 1, t_.substr(at.start + 1, close - at.start - 1));
            settle(token);
            pos_ = close + 1;
            return;
        }
        case kHigh: {
            std::size_t length;
            const char32_t c = decode(t_, pos_, length);
            if (unicode_space(c)) {
                pos_ += length;
            } else if (unicode_alphabetic(c)) {
                lex_word();
            } else {
                Place at = place(pos_);
                fail_code(at, pos_ + length, "unexpected character " + quoted_debug_character(c), "Q001");
            }
            return;
        }
        default: break;
        }
        lex_symbol();
    }

    // The fast path's slots: [next, limit) made and not yet written.
    struct Slots {
        Token* next;
        Token* limit;
    };
    Slots slots_after_used() {
        Token* const base = tokens_->data();
        return Slots{base + used_, base + tokens_->size()};
    }
    [[gnu::noinline]] Slots more_slots(const Slots& spent, std::size_t at) {
        used_ = static_cast<std::size_t>(spent.next - tokens_->data());
        make_slots(at);
        return slots_after_used();
    }

    // A token of the fast path in the next slot (or at the end of `out`): a default token with
    // these fields. Inlined by force: called, it would leave the cursor in memory.
    template <bool kSlotted>
    [[gnu::always_inline]] Token& emit(std::vector<Token>& out, Slots& slots, TokenKind kind, std::uint64_t line,
                                       std::uint64_t column, std::size_t from, std::size_t to) {
        Token* at = nullptr;
        if constexpr (kSlotted) {
            if (slots.next == slots.limit) [[unlikely]] slots = more_slots(slots, from);
            at = slots.next++;
        } else {
            at = &out.emplace_back();
        }
        Token& token = *at;
        token.line = static_cast<std::uint32_t>(line);
        token.column = static_cast<std::uint32_t>(column);
        token.start = static_cast<std::uint32_t>(from);
        token.end = static_cast<std::uint32_t>(to);
        token.kind = kind;
        return token;
    }

    // Lexes into `out` until it holds `count` tokens, the text ends or a diagnostic stops it.
    // The usual tokens (ASCII words, short decimals, operators) are read here with the cursor
    // in locals; everything else goes through step(), with the cursor handed over. `kSlotted`:
    // tokens go into slots (a fill), else are appended (a whole read).
    template <bool kSlotted>
    void lex(std::vector<Token>& out, std::size_t count) {
        if (error_ || out.size() >= count) return;
        tokens_ = &out;
        slotted_ = kSlotted;
        used_ = out.size();
        wanted_ = count;
        Slots slots = slots_after_used();
        const char* const s = t_.data();
        const std::size_t n = n_;
        const std::size_t stop = stop_;
        std::size_t i = pos_;
        std::uint64_t line = line_;
        std::size_t line_start = line_start_;
        std::size_t high = high_from(line_start);
        bool start = statement_start_;
        std::size_t room = count - out.size();  // tokens still wanted
        const auto at = [s](std::size_t k) { return static_cast<unsigned char>(s[k]); };
#define VOP_TOKEN(kind, from, to) \
    (--room, emit<kSlotted>(out, slots, TokenKind::kind, line, column(from, line_start, high), from, to))
        while (i < stop && room != 0) {
            // One space after a token is the commonest gap: skipped without a branch.
            i += at(i) == ' ';
            if (i >= n) break;
            const unsigned char b = at(i);
            std::size_t symbol = 0;  // the length of the operator at i
            switch (kByteClass[b]) {
            case kPunct:
                VOP_TOKEN(Symbol, i, i + 1).text = std::string_view(s + i, 1);
                start = b == ';' || b == '{' || b == '}';
                ++i;
                // A statement's usual end: ";" and the line feed.
                if (i < n && at(i) == '\n') {
                    ++line;
                    line_start = ++i;
                    if (high < line_start) [[unlikely]] high = high_from(line_start);
                }
                continue;
            case kSpace: ++i; continue;
            case kReturn:
                // Of a pair, the line feed ends the line.
                if (i + 1 < n && at(i + 1) == '\n') {
                    ++i;
                    continue;
                }
                [[fallthrough]];
            case kFeed:
                ++line;
                line_start = ++i;
                if (high < line_start) [[unlikely]] high = high_from(line_start);
                continue;
            case kWord: {
                std::size_t j = i + 1;
                while (j < n && kWordByte[at(j)]) ++j;
                if (j < n && at(j) >= 0x80) break;  // a non-ASCII word character may follow
                if (start && capturing_word(s + i, j - i)) break;
                VOP_TOKEN(Identifier, i, j).text = std::string_view(s + i, j - i);
                start = false;
                i = j;
                // `q[12]`, the commonest operand: its bracket, position and close read here, not
                // each by a round of the switch, whose jump is the loop's costliest guess.
                if (room >= 3 && i + 12 < n && at(i) == '[') {
                    std::size_t k = i + 1;
                    std::uint64_t value = 0;
                    while (k < i + 10 && ascii_digit(at(k))) value = value * 10 + (at(k++) - '0');
                    if (k > i + 1 && at(k) == ']' && k < stop) {
                        VOP_TOKEN(Symbol, i, i + 1).text = std::string_view(s + i, 1);
                        VOP_TOKEN(Integer, i + 1, k).set_integer(value);
                        VOP_TOKEN(Symbol, k, k + 1).text = std::string_view(s + k, 1);
                        i = k + 1;
                        // Then the operand's `,`, or the statement's `;` and its line feed: the
                        // two bytes after it are in the text (k is at most i + 10).
                        const unsigned char after = at(i);
                        if ((after == ',' || after == ';') && room != 0 && i < stop) {
                            VOP_TOKEN(Symbol, i, i + 1).text = std::string_view(s + i, 1);
                            start = after == ';';
                            ++i;
                            if (start && at(i) == '\n') {
                                ++line;
                                line_start = ++i;
                                if (high < line_start) [[unlikely]] high = high_from(line_start);
                            }
                        }
                    }
                }
                continue;
            }
            case kDigit: {
                if (n - i >= 32) {
                    // Up to 8 digits and up to 8 after a point, within 16 bytes, read
                    // without a loop; the value as below.
                    const unsigned digits = digit_bytes16(s + i);
                    const unsigned whole = static_cast<unsigned>(std::countr_zero(~digits));
                    if (whole <= 8) {
                        std::uint64_t value = digits_value(s + i, whole);
                        std::size_t j = i + whole;
                        if (at(j) != '.') {
                            if (kNumberTail[at(j)]) break;
                            VOP_TOKEN(Integer, i, j).set_integer(value);
                            start = false;
                            i = j;
                            continue;
                        }
                        const unsigned fraction = static_cast<unsigned>(std::countr_zero(~(digits >> (whole + 1))));
                        const std::size_t k = j + 1 + fraction;
                        if (fraction <= 8 && k < i + 16) {
                            if (fraction != 0) value = value * kPow10Int[fraction] + digits_value(s + j + 1, fraction);
                            if (kNumberTail[at(k)] || value > (std::uint64_t{1} << 53)) break;
                            VOP_TOKEN(Float, i, k).number = static_cast<double>(value) / kPow10[fraction];
                            start = false;
                            i = k;
                            continue;
                        }
                    }
                }
                // Up to 19 digits, with or without a point: the value is exact in 64 bits,
                // and a decimal of at most 2^53 over 10^k is the nearest double by one
                // division, as from_chars rounds it.
                std::uint64_t value = b - '0';
                std::size_t j = i + 1;
                for (const std::size_t limit = std::min(n, i + 19); j < limit && ascii_digit(at(j)); ++j) {
                    value = value * 10 + (at(j) - '0');
                }
                if (j < n && at(j) == '.') {
                    std::size_t k = j + 1;
                    for (const std::size_t limit = std::min(n, i + 20); k < limit && ascii_digit(at(k)); ++k) {
                        value = value * 10 + (at(k) - '0');
                    }
                    if ((k < n && kNumberTail[at(k)]) || value > (std::uint64_t{1} << 53)) break;
                    VOP_TOKEN(Float, i, k).number = static_cast<double>(value) / kPow10[k - j - 1];
                    start = false;
                    i = k;
                    continue;
                }
                if (j < n && kNumberTail[at(j)]) break;
                VOP_TOKEN(Integer, i, j).set_integer(value);
                start = false;
                i = j;
                continue;
            }
            case kSlash:
                if (i + 1 < n && s[i + 1] == '/') {
                    i = line_end(i);
                    continue;
                }
                if (i + 1 >= n || s[i + 1] != '*') symbol = symbol_length(s + i, n - i);
                break;
            case kAt:
                if (!start) symbol = 1;
                break;
            case kOther: symbol = symbol_length(s + i, n - i); break;
            default: break;
            }
            if (symbol != 0) {
                // Not ";", "{" or "}": those are kPunct.
                VOP_TOKEN(Symbol, i, i + symbol).text = std::string_view(s + i, symbol);
                start = false;
                i += symbol;
                continue;
            }
            pos_ = i;
            line_ = line;
            line_start_ = line_start;
            statement_start_ = start;
            if constexpr (kSlotted) used_ = static_cast<std::size_t>(slots.next - out.data());
            step();
            if constexpr (kSlotted) {
                slots = slots_after_used();
            } else {
                used_ = out.size();
            }
            i = pos_;
            line = line_;
            line_start = line_start_;
            high = high_from(line_start);
            start = statement_start_;
            room = count > used_ ? count - used_ : 0;
            if (error_) break;
        }
#undef VOP_TOKEN
        pos_ = i;
        line_ = line;
        line_start_ = line_start;
        statement_start_ = start;
        if constexpr (kSlotted) out.resize(static_cast<std::size_t>(slots.next - out.data()));
        tokens_ = nullptr;
    }

    // The offset of the closing quote of the string opening at `at`; Q003 when the line or
    // the text ends first.
    std::size_t skip_string(const Place& at) {
        const char quote = t_[at.start];
        std::size_t i = at.start + 1;
        while (i < n_ && t_[i] != quote && !line_break_at(i)) ++i;
        if (i >= n_ || t_[i] != quote) {
            fail(at, i, "a string that is not closed on its line");
            return i;
        }
        return i;
    }

    // The offset just past the "*/" closing the comment opening at `at`.
    std::size_t skip_block_comment(const Place& at) {
        std::size_t i = at.start + 2;
        while (i < n_) {
            const char c = t_[i];
            if (c == '*' && i + 1 < n_ && t_[i + 1] == '/') return i + 2;
            if ((c == '\n' || c == '\r') && line_break_at(i)) new_line(i);
            ++i;
        }
        fail(at, n_, "a `/*` comment that is not closed");
        return n_;
    }

    void lex_symbol() {
        const std::size_t length = symbol_length(t_.data() + pos_, n_ - pos_);
        Place at = place(pos_);
        if (length == 0) {
            fail_code(at, pos_ + 1, "unexpected character " + quoted_debug_character(byte(pos_)), "Q001");
            return;
        }
        Token& token = push(TokenKind::Symbol, at, pos_ + length, t_.substr(pos_, length));
        settle(token);
        pos_ += length;
    }

    void lex_word() {
        Place at = place(pos_);
        std::size_t length;
        decode(t_, pos_, length);
        const std::size_t end = word_run(pos_ + length, true, false);
        const std::string_view word = t_.substr(pos_, end - pos_);
        if (statement_start_) {
            if (word == "pragma") return lex_pragma(at, end);
            if (word == "defcal") return lex_cal_block(at, end, CalBlockKind::defcal);
            if (word == "cal") return lex_cal_block(at, end, CalBlockKind::cal);
            if (word == "defcalgrammar") return lex_cal_block(at, end, CalBlockKind::defcalgrammar);
        }
        Token& token = push(TokenKind::Identifier, at, end, word);
        settle(token);
        pos_ = end;
    }

    // A pragma whose text starts at `from`; the line end is left for the main loop.
    void lex_pragma(const Place& at, std::size_t from) {
        const std::size_t end = line_end(from);
        Token& token = push(TokenKind::Pragma, at, end, trimmed(from, end));
        settle(token);
        pos_ = end;
    }

    void lex_annotation() {
        Place at = place(pos_);
        const std::size_t name_start = pos_ + 1;
        std::size_t length;
        decode(t_, name_start, length);
        const std::size_t name_end = word_run(name_start + length, false, true);
        const std::size_t end = line_end(name_end);
        const std::string_view rest = trimmed(name_end, end);
        const std::size_t rest_start = rest.empty() ? name_end : static_cast<std::size_t>(rest.data() - t_.data());
        Token& token = push(TokenKind::Annotation, at, end, t_.substr(name_start, rest_start + rest.size() - name_start));
        token.annotation.name_length = static_cast<std::uint32_t>(name_end - name_start);
        token.annotation.rest_offset = static_cast<std::uint32_t>(rest_start - name_start);
        settle(token);
        pos_ = end;
    }

    // A calibration block whose keyword starts at `at` and ends at `from`.
    void lex_cal_block(const Place& at, std::size_t from, CalBlockKind kind) {
        std::size_t depth = 0;
        std::size_t i = from;
        std::optional<std::size_t> close;
        while (i < n_ && !close) {
            const char c = t_[i];
            if (c == '"' || c == '\'') {
                Place quote = place(i);
                i = skip_string(quote);
                if (error_) return;
                ++i;
            } else if (c == '/' && i + 1 < n_ && t_[i + 1] == '*') {
                Place comment = place(i);
                i = skip_block_comment(comment);
                if (error_) return;
            } else if (c == '/' && i + 1 < n_ && t_[i + 1] == '/') {
                i = line_end(i);
            } else if (c == '{') {
                ++depth;
                ++i;
            } else if (c == '}') {
                if (kind == CalBlockKind::defcalgrammar) {
                    if (depth > 0) --depth;
                } else if (depth >= 2) {
                    --depth;
                } else {
                    close = i;
                }
                ++i;
            } else if (c == ';' && kind == CalBlockKind::defcalgrammar && depth == 0) {
                close = i;
                ++i;
            } else {
                if ((c == '\n' || c == '\r') && line_break_at(i)) new_line(i);
                ++i;
            }
        }
        if (!close) {
            const char* message = kind == CalBlockKind::defcal ? "a `defcal` whose body is not closed"
                                  : kind == CalBlockKind::cal  ? "a `cal` block that is not closed"
                                                               : "a `defcalgrammar` with no `;`";
            fail(at, n_, message);
            return;
        }
        Token& token = push(TokenKind::CalBlock, at, i, t_.substr(at.start, i - at.start));
        token.cal_kind = kind;
        settle(token);
        pos_ = i;
    }

    void lex_number() {
        Place at = place(pos_);
        const std::size_t start = pos_;
        std::size_t i = start;
        bool is_float = false;
        UInt128 integer = 0;
        double number = 0;

        int base = 0;
        if (byte(i) == '0' && i + 1 < n_) {
            const unsigned char prefix = byte(i + 1) | 0x20;
            if (prefix == 'x') base = 16;
            if (prefix == 'o') base = 8;
            if (prefix == 'b' && i + 2 < n_ && (t_[i + 2] == '0' || t_[i + 2] == '1')) base = 2;
        }
        if (base != 0) {
            i += 2;
            while (i < n_ && (ascii_alnum(byte(i)) || byte(i) == '_')) ++i;
            if (!read_prefixed(start + 2, i, base, integer)) {
                fail_code(at, i, "a number that does not read: " + std::string(t_.substr(start, i - start)), "Q002");
                return;
            }
        } else {
            while (i < n_ && (ascii_digit(byte(i)) || byte(i) == '_' || byte(i) == '.')) {
                is_float |= byte(i) == '.';
                ++i;
            }
            if (i < n_ && (byte(i) | 0x20) == 'e') {
                std::size_t digits = 0;
                if (i + 1 < n_ && ascii_digit(byte(i + 1))) {
                    digits = i + 1;
                } else if (i + 2 < n_ && (t_[i + 1] == '+' || t_[i + 1] == '-') && ascii_digit(byte(i + 2))) {
                    digits = i + 2;
                }
                if (digits != 0) {
                    is_float = true;
                    i = digits;
                    while (i < n_ && ascii_digit(byte(i))) ++i;
                }
            }
            // The usual literal has no underscores and is read where it stands.
            const std::string_view written = t_.substr(start, i - start);
            std::string cleaned;
            if (written.find('_') != std::string_view::npos) {
                cleaned.reserve(written.size());
                for (char c : written) {
                    if (c != '_') cleaned.push_back(c);
                }
            }
            const std::string_view digits = cleaned.empty() ? written : std::string_view(cleaned);
            const bool read = is_float ? read_float(digits, number) : read_decimal(digits, integer);
            if (!read) {
                fail_code(at, i, "a number that does not read: " + std::string(digits), "Q002");
                return;
            }
        }

        // A unit or "im" directly after the number makes it a duration or an imaginary.
        const std::size_t suffix_end = word_run(i, false, false);
        const std::string_view suffix = t_.substr(i, suffix_end - i);
        std::optional<DurationUnit> unit;
        if (suffix == "ns") unit = DurationUnit::ns;
        else if (suffix == "us" || suffix == "\u00B5s" || suffix == "\u03BCs") unit = DurationUnit::us;
        else if (suffix == "ms") unit = DurationUnit::ms;
        else if (suffix == "s") unit = DurationUnit::s;
        else if (suffix == "dt") unit = DurationUnit::dt;

        if (unit) {
            Token& token = push(TokenKind::Duration, at, suffix_end);
            token.number = is_float ? number : static_cast<double>(integer);
            token.unit = *unit;
            settle(token);
            pos_ = suffix_end;
        } else if (suffix == "im") {
            Token& token = push(TokenKind::Imaginary, at, suffix_end);
            token.number = is_float ? number : static_cast<double>(integer);
            settle(token);
            pos_ = suffix_end;
        } else if (is_float) {
            Token& token = push(TokenKind::Float, at, i);
            token.number = number;
            settle(token);
            pos_ = i;
        } else {
            Token& token = push(TokenKind::Integer, at, i);
            token.set_integer(integer);
            settle(token);
            pos_ = i;
        }
    }

    // Digits of `base` in [from, to), underscores dropped; false for no digits, a foreign
    // character or a value of 2^128 or more.
    bool read_prefixed(std::size_t from, std::size_t to, int base, UInt128& value) const {
        // value * base + digit stays below 2^128 unless value > max / base, or value equals
        // it and digit > max % base: one 128-bit division per literal, not one per digit.
        const UInt128 max = ~static_cast<UInt128>(0);
        const UInt128 top = max / static_cast<UInt128>(base);
        const auto top_digit = static_cast<int>(max % static_cast<UInt128>(base));
        value = 0;
        bool any = false;
        for (std::size_t k = from; k < to; ++k) {
            const unsigned char c = byte(k);
            if (c == '_') continue;
            int digit;
            if (ascii_digit(c)) digit = c - '0';
            else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') digit = (c | 0x20) - 'a' + 10;
            else return false;
            if (digit >= base) return false;
            if (value > top || (value == top && digit > top_digit)) return false;
            value = value * static_cast<UInt128>(base) + static_cast<UInt128>(digit);
            any = true;
        }
        return any;
    }

    static bool read_decimal(std::string_view digits, UInt128& value) {
        const UInt128 top = ~static_cast<UInt128>(0) / 10;  // 2^128 - 1 is top * 10 + 5
        value = 0;
        for (char c : digits) {
            const int digit = c - '0';
            if (value > top || (value == top && digit > 5)) return false;
            value = value * 10 + static_cast<UInt128>(digit);
        }
        return !digits.empty();
    }

    // The nearest double; values beyond the double range read as infinity, values below
    // its smallest as zero.
    static bool read_float(std::string_view text, double& value) {
        const char* begin = text.data();
        const char* end = begin + text.size();
        const auto read = std::from_chars(begin, end, value, std::chars_format::general);
        if (read.ptr != end) return false;
        if (read.ec == std::errc::result_out_of_range) {
            value = decimal_exponent(text) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
            return true;
        }
        return read.ec == std::errc();
    }

    // The power of ten of the leading nonzero digit of a decimal that from_chars has
    // accepted, saturated; only its sign is needed.
    static long long decimal_exponent(std::string_view text) {
        const std::size_t e = text.find_first_of("eE");
        const std::string_view mantissa = std::string_view(text).substr(0, e);
        long long exponent = 0;
        if (e != std::string::npos) {
            std::size_t k = e + 1;
            const bool negative = text[k] == '-';
            if (text[k] == '+' || text[k] == '-') ++k;
            for (; k < text.size(); ++k) {
                exponent = exponent * 10 + (text[k] - '0');
                if (exponent > 1'000'000'000'000LL) break;
            }
            if (negative) exponent = -exponent;
        }
        const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
        const std::size_t lead = mantissa.find_first_of("123456789");
        if (lead == std::string_view::npos) return 0;
        const long long place = lead < point ? static_cast<long long>(point - lead) - 1
                                             : -static_cast<long long>(lead - point);
        return exponent + place;
    }
};

}  // namespace lex_detail

namespace {

Diagnostic invalid_utf8(std::string_view text, std::size_t offset) {
    std::uint64_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (ends_line_at(text, i)) {
            ++line;
            line_start = i + 1;
        }
    }
    std::uint64_t column = 1;
    for (std::size_t i = line_start; i < offset; ++i) column += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    static const char kHex[] = "0123456789abcdef";
    const auto b = static_cast<unsigned char>(text[offset]);
    std::string message = "a byte that is not valid UTF-8: 0x";
    message.push_back(kHex[b >> 4]);
    message.push_back(kHex[b & 0xF]);
    return Diagnostic{std::move(message), diagnostic_position(text, line, column, offset, offset), "Q001"};
}

// What refuses a text before its first token, if anything; else `high` is the offset of its
// first byte of 0x80 or more (or its size), from the one scan that validates it.
std::optional<Diagnostic> whole_text_fault(std::string_view text, std::size_t& high) {
    // Token positions are 32-bit; the refusal concerns the whole text, so it has no position.
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
        return Diagnostic{"a program text of 4 GiB or more is too large to read; split it into smaller programs",
                          std::nullopt, "Q001"};
    }
    // What comes before the first non-ASCII byte is valid.
    high = lex_detail::first_high(text, 0);
    if (auto bad = utf8_first_invalid(text.substr(high))) return invalid_utf8(text, high + *bad);
    return std::nullopt;
}

}  // namespace

std::size_t qasm_line_end(std::string_view text, std::size_t from) {
    return line_end_at_break(text, lex_detail::first_line_break(text, from));
}

QasmResult<std::vector<Token>> qasm_lex(std::string_view text) {
    std::size_t high = 0;
    if (auto fault = whole_text_fault(text, high)) return std::move(*fault);
    return lex_detail::Lexer(text, high).run();
}

QasmTokenStream::QasmTokenStream(std::string_view text) {
    std::size_t high = 0;
    fault_ = whole_text_fault(text, high);
    if (!fault_) lexer_ = std::make_unique<lex_detail::Lexer>(text, high);
}

namespace {

// Bytes past where a token was started that its reading may have looked at: a token that ends
// nearer than this to what has arrived is read again with more text.
constexpr std::size_t kFedLookBytes = 64;

Diagnostic fed_text_failed() { return Diagnostic{"the program text did not arrive whole", std::nullopt, "Q001"}; }

}  // namespace

QasmTokenStream::QasmTokenStream(FedText& fed) : fed_(&fed) {
    if (fed.whole().size() > std::numeric_limits<std::uint32_t>::max()) {
        std::size_t unused = 0;
        fault_ = whole_text_fault(fed.whole(), unused);
        return;
    }
    // The text's bytes come from a JSON string already checked as UTF-8.
    const std::string_view arrived = fed.whole().substr(0, fed.filled());
    lexer_ = std::make_unique<lex_detail::Lexer>(arrived, lex_detail::first_high(arrived, 0));
}

QasmTokenStream::~QasmTokenStream() = default;

QasmStatus QasmTokenStream::fill(std::vector<Token>& out, std::size_t count) {
    if (fault_) return *fault_;
    if (fed_ != nullptr) return fill_fed(out, count);
    return lexer_->fill(out, count);
}

// Tokens are started only well before the end of what has arrived; one whose reading came
// near that end (a long comment, pragma or string, a diagnostic of running out) is read again,
// from where this fill began, with more of the text.
QasmStatus QasmTokenStream::fill_fed(std::vector<Token>& out, std::size_t count) {
    FedText& fed = *fed_;
    const std::size_t ahead = fed.piece() + 2 * kFedLookBytes;
    std::size_t wanted = 0;  // bytes that must have arrived before the next try
    for (;;) {
        const std::size_t at = lexer_->position();
        // The filling thread asked for the next bytes half a piece before the lexer needs them,
        // not as it needs them: else the lexer waits for its wake-up and fill at most pieces.
        if (!fed.complete() && fed.filled() < at + ahead + fed.piece() / 2) fed.ask_ahead(at + ahead);
        if (!fed.complete() && fed.filled() < std::max(wanted, at + ahead)) {
            if (!fed.fill_to(std::max(wanted, at + ahead))) {
                fault_ = fed_text_failed();
                return *fault_;
            }
        }
        // The bytes that have arrived, then whether the filling failed: a text filling on its
        // own thread may have gone on past what was asked, and marks a failure before the
        // bytes it failed on.
        const std::size_t arrived = fed.filled();
        if (fed.failed()) {
            fault_ = fed_text_failed();
            return *fault_;
        }
        if (arrived > lexer_->size()) lexer_->extend(fed.whole().substr(0, arrived));
        const bool complete = arrived == fed.whole().size();
        if (!complete) lexer_->stop_at(arrived - 2 * kFedLookBytes);
        const lex_detail::Lexer::Mark mark = lexer_->mark();
        const std::size_t before = out.size();
        auto read = lexer_->fill(out, count);
        if (complete) return read;
        if (read && lexer_->position() + kFedLookBytes <= arrived) {
            if (out.size() >= count) return read;
            continue;  // stopped before the end of what has arrived: more text
        }
        out.resize(before);
        lexer_->back_to(mark);
        wanted = arrived + std::max(ahead, arrived - mark.pos);
    }
}

bool QasmTokenStream::finished() const {
    if (fault_) return true;
    // Until the lexer holds the whole text, only its failure ends the stream.
    if (fed_ != nullptr && (!fed_->complete() || lexer_->size() < fed_->whole().size())) return lexer_->failed();
    return lexer_->finished();
}

QasmStatus QasmTokenStream::drain() {
    std::vector<Token> tokens;
    while (!finished()) {
        tokens.clear();
        if (auto read = fill(tokens, 4096); !read) return read;
    }
    return {};
}

Result<std::vector<std::string>> integer_inputs(std::string_view text) {
    auto lexed = qasm_lex(text);
    if (!lexed) return fail(diagnostic_text(lexed.diagnostic()));
    const std::vector<Token>& tokens = *lexed;
    std::vector<std::string> names;
    std::size_t i = 0;
    while (i < tokens.size()) {
        if (!token_is_identifier(tokens[i], "input")) {
            ++i;
            continue;
        }
        if (i + 1 >= tokens.size() ||
            !(token_is_identifier(tokens[i + 1], "int") || token_is_identifier(tokens[i + 1], "uint"))) {
            i += 2;
            continue;
        }
        std::size_t j = i + 2;
        if (j < tokens.size() && token_is_symbol(tokens[j], "[")) {
            ++j;
            while (j < tokens.size() && !token_is_symbol(tokens[j], "]")) ++j;
            ++j;
        }
        if (j < tokens.size() && tokens[j].kind == TokenKind::Identifier) names.push_back(tokens[j].text);
        i = j + 1;
    }
    return names;
}

}  // namespace vop::qasm
