#include "json/ijson.hpp"

#include <algorithm>
#include <array>
#include <memory_resource>
#include <cstring>
#include <set>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/utf8.hpp"

namespace vop {
namespace {

// 2^1024 - 2^970: the least magnitude whose nearest double (ties to even) is infinite.
constexpr std::string_view kOverflowDigits =
    "17976931348623158079372897140530341507993413271003782693617377898044496829276475094664901797"
    "75872070963302864166928879109465555478519404026306574886715058206819089020007083836762738548"
    "45817711531764475730270069855571366959622842914819860834936475292719074168444365510704342711"
    "559699508093042880177904174497792";
static_assert(kOverflowDigits.size() == 309);

// Bytes a string copies as they stand: printable ASCII other than the quote and backslash.
constexpr std::array<bool, 256> kPlain = [] {
    std::array<bool, 256> t{};
    for (int c = 0x20; c < 0x80; ++c) t[c] = c != '"' && c != '\\';
    return t;
}();

// The first byte at or after `p` (below `n`) that is not plain, or `n`. A program's text is
// mostly plain bytes between escapes, so they are tested sixteen at a time where the machine can.
std::uint64_t plain_run_end(const char* s, std::uint64_t p, std::uint64_t n) {
#if defined(__SSE2__)
    const __m128i below_space = _mm_set1_epi8(0x20);  // signed: also every byte from 0x80
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    while (n - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p));
        const __m128i stop =
            _mm_or_si128(_mm_cmplt_epi8(v, below_space), _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)));
        const int mask = _mm_movemask_epi8(stop);
        if (mask != 0) return p + static_cast<std::uint64_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        p += 16;
    }
#endif
    while (p < n && kPlain[static_cast<unsigned char>(s[p])]) ++p;
    return p;
}

// The closing quote of the string whose text starts at `p`, or `n` when there is none: a quote
// preceded by an even run of backslashes (each pair one escaped backslash).
std::uint64_t closing_quote(const char* s, std::uint64_t p, std::uint64_t n) {
    std::uint64_t from = p;
    while (from < n) {
        const void* found = std::memchr(s + from, '"', n - from);
        if (found == nullptr) return n;
        const auto q = static_cast<std::uint64_t>(static_cast<const char*>(found) - s);
        std::uint64_t slashes = 0;
        while (q - slashes > p && s[q - slashes - 1] == '\\') ++slashes;
        if (slashes % 2 == 0) return q;
        from = q + 1;
    }
    return n;
}

bool ijson_is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_noncharacter(char32_t c) { return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class Reading {
public:
    Reading(IjsonReader& reader, IjsonError& error)
        : r_(reader), s_(reader.text.data()), n_(reader.text.size()), error_(error) {}

    bool value(IjsonValue& out, std::uint32_t depth);
    bool string(std::string& out);
    void skip_space() {
        while (r_.position < n_ && is_space(s_[r_.position])) ++r_.position;
    }

private:
    bool refuse(const char* message, std::uint64_t position) {
        error_.message = message;
        error_.position = position;
        return false;
    }
    bool at_end() const { return r_.position >= n_; }
    bool literal(IjsonValue& out);
    bool number(IjsonValue& out);
    bool in_range(std::uint64_t start, std::uint64_t int_end, std::uint64_t frac_end,
                  std::uint64_t exp_start, std::uint64_t end) const;
    bool hex4(std::uint64_t at, char32_t& code) const;
    bool escape(std::string& out);
    enum class Next { more, done, failed };
    bool take(char c);
    Next after_item(char close);
    bool array(IjsonValue& out, std::uint32_t depth);
    bool object(IjsonValue& out, std::uint32_t depth);

    IjsonReader& r_;
    const char* s_;
    std::uint64_t n_;
    IjsonError& error_;
};

bool Reading::value(IjsonValue& out, std::uint32_t depth) {
    if (at_end()) return refuse("syntax", n_);
    const char c = s_[r_.position];
    switch (c) {
        case '"':
            out.kind = IjsonKind::string;
            return string(out.text);
        case '[':
        case '{':
            if (depth >= kIjsonMaxDepth) return refuse("depth", r_.position);
            return c == '[' ? array(out, depth + 1) : object(out, depth + 1);
        case 't':
        case 'f':
        case 'n':
            return literal(out);
        default:
            if (c == '-' || ijson_is_digit(c)) return number(out);
            return refuse("syntax", r_.position);
    }
}

bool Reading::literal(IjsonValue& out) {
    const std::uint64_t at = r_.position;
    const std::string_view rest(s_ + at, n_ - at);
    const std::string_view word = s_[at] == 't' ? "true" : s_[at] == 'f' ? "false" : "null";
    if (rest.substr(0, word.size()) != word) return refuse("syntax", at);
    out.kind = word == "null" ? IjsonKind::null : IjsonKind::boolean;
    out.boolean = word == "true";
    r_.position += word.size();
    return true;
}

bool Reading::number(IjsonValue& out) {
    const std::uint64_t start = r_.position;
    std::uint64_t p = start;
    if (s_[p] == '-') ++p;
    if (p >= n_ || !ijson_is_digit(s_[p])) return refuse("syntax", p);
    const std::uint64_t int_start = p;
    if (s_[p] == '0') {
        ++p;  // a leading zero ends the integer part
    } else {
        while (p < n_ && ijson_is_digit(s_[p])) ++p;
    }
    const std::uint64_t int_end = p;
    std::uint64_t frac_end = p;
    if (p < n_ && s_[p] == '.') {
        ++p;
        if (p >= n_ || !ijson_is_digit(s_[p])) return refuse("syntax", p);
        while (p < n_ && ijson_is_digit(s_[p])) ++p;
        frac_end = p;
    }
    std::uint64_t exp_start = p;  // the exponent mark, when there is one
    if (p < n_ && (s_[p] == 'e' || s_[p] == 'E')) {
        ++p;
        if (p < n_ && (s_[p] == '+' || s_[p] == '-')) ++p;
        if (p >= n_ || !ijson_is_digit(s_[p])) return refuse("syntax", p);
        while (p < n_ && ijson_is_digit(s_[p])) ++p;
    }
    if (!in_range(int_start, int_end, frac_end, exp_start, p)) return refuse("number range", start);
    out.kind = IjsonKind::number;
    out.text.assign(s_ + start, p - start);
    r_.position = p;
    return true;
}

// Decides on the decimal digits alone whether the magnitude rounds to a finite double.
// [int_start, int_end) holds the integer digits; the fraction's digits, after the point, run
// to frac_end; an exponent, when present, runs from its mark at exp_start to end.
bool Reading::in_range(std::uint64_t int_start, std::uint64_t int_end, std::uint64_t frac_end,
                       std::uint64_t exp_start, std::uint64_t end) const {
    const std::uint64_t int_digits = int_end - int_start;
    // The digit string skips the point, which stands at int_end when there is a fraction.
    auto digit_at = [&](std::uint64_t i) { return i < int_digits ? s_[int_start + i] : s_[int_end + 1 + (i - int_digits)]; };
    const std::uint64_t frac_digits = frac_end > int_end ? frac_end - int_end - 1 : 0;
    const std::uint64_t digits = int_digits + frac_digits;
    std::uint64_t lz = 0;
    while (lz < digits && digit_at(lz) == '0') ++lz;
    if (lz == digits) return true;  // zero, whatever its exponent

    std::int64_t exponent = 0;
    if (exp_start < end) {
        std::uint64_t p = exp_start + 1;
        bool negative = false;
        if (s_[p] == '+' || s_[p] == '-') negative = s_[p++] == '-';
        while (p < end && s_[p] == '0') ++p;
        if (end - p > 18) return negative;
        for (; p < end; ++p) exponent = exponent * 10 + (s_[p] - '0');
        if (negative) exponent = -exponent;
    }
    // The number is 0.d1d2... x 10^d with d1 its first significant digit. Digit counts are
    // bounded by the text's size, far from the limits of a signed 64-bit integer.
    const std::int64_t d = static_cast<std::int64_t>(int_digits) - static_cast<std::int64_t>(lz) + exponent;
    if (d != 309) return d < 309;
    std::uint64_t last = digits;
    while (digit_at(last - 1) == '0') --last;
    for (std::uint64_t i = 0; i < kOverflowDigits.size(); ++i) {
        const char mine = lz + i < last ? digit_at(lz + i) : '0';
        if (mine != kOverflowDigits[i]) return mine < kOverflowDigits[i];
    }
    return false;  // equal to the bound over 309 digits, or longer (and so greater)
}

bool Reading::hex4(std::uint64_t at, char32_t& code) const {
    if (n_ - at < 4) return false;
    char32_t v = 0;
    for (std::uint64_t i = 0; i < 4; ++i) {
        const int h = hex_value(s_[at + i]);
        if (h < 0) return false;
        v = v * 16 + static_cast<char32_t>(h);
    }
    code = v;
    return true;
}

// The escape whose backslash is at the position.
bool Reading::escape(std::string& out) {
    const std::uint64_t at = r_.position;
    if (at + 1 >= n_) return refuse("syntax", n_);
    char simple = 0;
    switch (s_[at + 1]) {
        case '"': simple = '"'; break;
        case '/': simple = '/'; break;
        case '\\': simple = '\\'; break;
        case 'b': simple = '\b'; break;
        case 'f': simple = '\f'; break;
        case 'n': simple = '\n'; break;
        case 'r': simple = '\r'; break;
        case 't': simple = '\t'; break;
        case 'u': break;
        default: return refuse("syntax", at);
    }
    if (s_[at + 1] != 'u') {
        out.push_back(simple);
        r_.position = at + 2;
        return true;
    }
    char32_t code;
    if (!hex4(at + 2, code)) return refuse("syntax", at + 2);
    std::uint64_t next = at + 6;
    if (code >= 0xDC00 && code <= 0xDFFF) return refuse("surrogate", at);
    if (code >= 0xD800 && code <= 0xDBFF) {
        if (n_ - next < 2 || s_[next] != '\\' || s_[next + 1] != 'u') return refuse("surrogate", at);
        char32_t low;
        if (!hex4(next + 2, low)) return refuse("syntax", next + 2);
        if (low < 0xDC00 || low > 0xDFFF) return refuse("surrogate", at);
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        next += 6;
    }
    if (!r_.allow_noncharacters && is_noncharacter(code)) return refuse("noncharacter", at);
    utf8_append(out, code);
    r_.position = next;
    return true;
}

bool Reading::string(std::string& out) {
    std::uint64_t p = r_.position + 1;  // past the opening quote
    // Room for the raw text up to the closing quote, which its reading never outgrows: a long
    // string (a program's text) is then written once, not grown by doubling through copies.
    const std::uint64_t end = closing_quote(s_, p, n_);
    if (end - p > 4096) out.reserve(out.size() + end - p);
    for (;;) {
        const std::uint64_t run = p;
        p = plain_run_end(s_, p, n_);
        out.append(s_ + run, p - run);
        if (p >= n_) return refuse("syntax", n_);
        const auto c = static_cast<unsigned char>(s_[p]);
        if (c == '"') {
            r_.position = p + 1;
            return true;
        }
        if (c < 0x20) return refuse("syntax", p);
        if (c == '\\') {
            r_.position = p;
            if (!escape(out)) return false;
            p = r_.position;
            continue;
        }
        char32_t code;
        const std::size_t length = utf8_decode(r_.text, p, code);
        if (length == 0) return refuse("syntax", p);
        if (!r_.allow_noncharacters && is_noncharacter(code)) return refuse("noncharacter", p);
        out.append(s_ + p, length);
        p += length;
    }
}

// Skips whitespace, then takes `c` if it stands there.
bool Reading::take(char c) {
    skip_space();
    if (at_end() || s_[r_.position] != c) return false;
    ++r_.position;
    return true;
}

// After an item or member: a comma goes on, `close` ends the container, anything else is
// refused where it stands (at the text's length when the text ends).
Reading::Next Reading::after_item(char close) {
    skip_space();
    if (!at_end()) {
        const char c = s_[r_.position];
        if (c == close || c == ',') {
            ++r_.position;
            return c == close ? Next::done : Next::more;
        }
    }
    refuse("syntax", r_.position);  // the text's length when it ends here
    return Next::failed;
}

bool Reading::array(IjsonValue& out, std::uint32_t depth) {
    out.kind = IjsonKind::array;
    ++r_.position;
    if (take(']')) return true;
    for (;;) {
        skip_space();
        out.items.emplace_back();
        if (!value(out.items.back(), depth)) return false;
        const Next next = after_item(']');
        if (next != Next::more) return next == Next::done;
    }
}

// Orders member indices by their names, looked up in the object being read, so that no view
// dangles when the member list grows.
struct NameOrder {
    using is_transparent = void;
    const std::vector<IjsonMember>* members;
    std::string_view name(std::size_t i) const { return (*members)[i].name; }
    bool operator()(std::size_t a, std::size_t b) const { return name(a) < name(b); }
    bool operator()(std::size_t a, std::string_view b) const { return name(a) < b; }
    bool operator()(std::string_view a, std::size_t b) const { return a < name(b); }
};

bool Reading::object(IjsonValue& out, std::uint32_t depth) {
    out.kind = IjsonKind::object;
    ++r_.position;
    if (take('}')) return true;
    // Small objects compare a new name with the few before it; from kScanMembers on, the
    // names are held in an ordered set whose nodes come from one arena per object.
    constexpr std::size_t kScanMembers = 8;
    std::pmr::monotonic_buffer_resource arena(1024);  // allocates only once the set is used
    std::pmr::set<std::size_t, NameOrder> names(NameOrder{&out.members}, &arena);
    auto repeated = [&](std::size_t index) {
        if (index < kScanMembers) {
            const std::string_view name = out.members[index].name;
            for (std::size_t i = 0; i < index; ++i) {
                if (out.members[i].name == name) return true;
            }
            return false;
        }
        if (index == kScanMembers) {
            for (std::size_t i = 0; i < index; ++i) names.insert(names.end(), i);
        }
        return !names.insert(index).second;
    };
    for (;;) {
        skip_space();
        if (at_end()) return refuse("syntax", n_);
        const std::uint64_t quote = r_.position;
        if (s_[quote] != '"') return refuse("syntax", quote);
        out.members.emplace_back();
        if (!string(out.members.back().name)) return false;
        if (repeated(out.members.size() - 1)) return refuse("duplicate member", quote);
        if (!take(':')) return refuse("syntax", r_.position);
        skip_space();
        if (!value(out.members.back().value, depth)) return false;
        const Next next = after_item('}');
        if (next != Next::more) return next == Next::done;
    }
}

}  // namespace

const IjsonValue* IjsonValue::find(std::string_view name) const {
    for (const IjsonMember& m : members) {
        if (m.name == name) return &m.value;
    }
    return nullptr;
}

IjsonResult ijson_read_value(IjsonReader& reader, std::uint32_t depth) {
    IjsonError error;
    IjsonValue value;
    Reading reading(reader, error);
    if (!reading.value(value, depth)) return error;
    return value;
}

bool ijson_read_string(IjsonReader& reader, std::string& out, IjsonError& error) {
    if (reader.position >= reader.text.size() || reader.text[reader.position] != '"') {
        error = {"syntax", std::min<std::uint64_t>(reader.position, reader.text.size())};
        return false;
    }
    Reading reading(reader, error);
    return reading.string(out);
}

IjsonResult ijson_read_document(std::string_view text, bool allow_noncharacters) {
    IjsonReader reader{text, 0, allow_noncharacters};
    IjsonError error;
    IjsonValue value;
    Reading reading(reader, error);
    reading.skip_space();
    if (!reading.value(value, 0)) return error;
    reading.skip_space();
    if (reader.position != text.size()) return IjsonError{"trailing text", reader.position};
    return value;
}

}  // namespace vop
