// The canonical JSON writer (RFC 8785), the version-1 writer and the digits of a double.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/bits.hpp"
#include "core/double_text.hpp"
#include "receipt/receipt.hpp"
#include "receipt/text_blocks.hpp"

namespace vop {

namespace {

using canonical::DigitString;
using canonical::digits_read_back;

// x > 0 exactly, with 801 significant digits ("d.<800 digits>e+x"), which hold every double.
// Like the shortest conversion of "double_text.hpp", a standard library without
// floating-point to_chars needs a replacement here (snprintf "%.800e" gives the same digits).
std::size_t exact_scientific(double x, char* buf, std::size_t size) {
    return static_cast<std::size_t>(
        std::to_chars(buf, buf + size, x, std::chars_format::scientific, 800).ptr - buf);
}

constexpr std::uint64_t kTwo53 = std::uint64_t(1) << 53;

using receipt_text::TextBlocks;

// The std::string the public writers append to, with the block sink's interface.
struct StringOut {
    std::string& s;
    void put(char c) { s.push_back(c); }
    void put(const char* p, std::size_t n) { s.append(p, n); }
};

template <class Out>
void put_uint(std::uint64_t u, Out& out) {
    char buf[24];
    out.put(buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, u).ptr - buf));
}

template <class Out>
void put_int(std::int64_t i, Out& out) {
    char buf[24];
    out.put(buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, i).ptr - buf));
}

// The exponent form shared by both writers: d[.ddd]e+x.
char* put_exponent_form(const DigitString& d, char* p) {
    *p++ = d.digits[0];
    if (d.count > 1) {
        *p++ = '.';
        std::memcpy(p, d.digits.data() + 1, static_cast<std::size_t>(d.count - 1));
        p += d.count - 1;
    }
    int e = d.point - 1;
    *p++ = 'e';
    *p++ = e >= 0 ? '+' : '-';
    return std::to_chars(p, p + 8, e >= 0 ? e : -e).ptr;
}

char* put_zeros(char* p, int n) {
    if (n > 0) {
        std::memset(p, '0', static_cast<std::size_t>(n));
        p += n;
    }
    return p;
}

char* put_digits(char* p, const char* digits, int n) {
    std::memcpy(p, digits, static_cast<std::size_t>(n));
    return p + n;
}

char* put_text(char* p, std::string_view text) { return put_digits(p, text.data(), static_cast<int>(text.size())); }

// The ECMAScript text of x into buf (at least 32 bytes); returns its end.
char* number_text(double x, char* buf) {
    char* p = buf;
    if (!std::isfinite(x)) return put_text(p, "null");
    if (x == 0) return put_text(p, "0");
    // Integral values below 2^53 have exactly their own digits as shortest form.
    if (std::fabs(x) < 9007199254740992.0 && x == std::trunc(x))
        return std::to_chars(p, p + 24, static_cast<std::int64_t>(x)).ptr;
    const DigitString d = canonical::shortest_digits(std::fabs(x));
    const int k = d.count, n = d.point;
    if (x < 0) *p++ = '-';
    if (k <= n && n <= 21) return put_zeros(put_digits(p, d.digits.data(), k), n - k);
    if (0 < n && n <= 21) {
        p = put_digits(p, d.digits.data(), n);
        *p++ = '.';
        return put_digits(p, d.digits.data() + n, k - n);
    }
    if (-6 < n && n <= 0) return put_digits(put_zeros(put_text(p, "0."), -n), d.digits.data(), k);
    return put_exponent_form(d, p);
}

// The version-1 text of a double: positional up to 16 digits before the point, with ".0".
char* number_text_v1(double x, char* buf) {
    char* p = buf;
    if (!std::isfinite(x)) return put_text(p, "null");
    if (x == 0) return put_text(p, std::signbit(x) ? "-0.0" : "0.0");
    const DigitString d = canonical::shortest_digits(std::fabs(x));
    const int k = d.count, n = d.point;
    if (x < 0) *p++ = '-';
    if (k <= n && n <= 16) return put_text(put_zeros(put_digits(p, d.digits.data(), k), n - k), ".0");
    if (0 < n && n <= 16) {
        p = put_digits(p, d.digits.data(), n);
        *p++ = '.';
        return put_digits(p, d.digits.data() + n, k - n);
    }
    if (-4 <= n && n <= 0) return put_digits(put_zeros(put_text(p, "0."), -n), d.digits.data(), k);
    return put_exponent_form(d, p);
}

void put_number(double x, TextBlocks& out) {
    char buf[40];
    out.put(buf, static_cast<std::size_t>(number_text(x, buf) - buf));
}

// Which bytes of a string need an escape: 0 none, else the letter after the backslash,
// or 'u' for the four-digit form.
struct EscapeTable {
    char code[256] = {};
    constexpr EscapeTable() {
        for (int c = 0; c < 0x20; ++c) code[c] = 'u';
        code[0x08] = 'b';
        code[0x09] = 't';
        code[0x0A] = 'n';
        code[0x0C] = 'f';
        code[0x0D] = 'r';
        code['"'] = '"';
        code['\\'] = '\\';
    }
};
constexpr EscapeTable kEscapes;

template <class Out>
void put_string(std::string_view text, Out& out) {
    out.put('"');
    const char* p = text.data();
    const char* end = p + text.size();
    const char* run = p;
    for (; p != end; ++p) {
        const char code = kEscapes.code[static_cast<unsigned char>(*p)];
        if (code == 0) continue;
        out.put(run, static_cast<std::size_t>(p - run));
        run = p + 1;
        if (code == 'u') {
            static constexpr char kHex[] = "0123456789abcdef";
            const auto c = static_cast<unsigned char>(*p);
            const char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
            out.put(escape, 6);
        } else {
            const char escape[2] = {'\\', code};
            out.put(escape, 2);
        }
    }
    out.put(run, static_cast<std::size_t>(end - run));
    out.put('"');
}

// UTF-8 bytes ranked so that byte order is UTF-16 code-unit order: lead bytes of U+E000..U+FFFF
// (0xEE, 0xEF) move above the lead bytes of supplementary characters (0xF0..0xF4), whose high
// surrogates sort below them. Continuation bytes never meet lead bytes at a first difference.
constexpr unsigned utf16_rank(unsigned char c) {
    return c < 0xEE ? c : (c >= 0xF0 ? c - 2u : c + 0x10u);
}

bool utf16_less(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    const char* pa = a.data();
    const char* pb = b.data();
    std::size_t i = 0;
    // Eight bytes at a time to the first difference.
    for (; i + 8 <= n; i += 8) {
        std::uint64_t wa, wb;
        std::memcpy(&wa, pa + i, 8);
        std::memcpy(&wb, pb + i, 8);
        if (wa != wb) break;
    }
    for (; i < n; ++i) {
        if (pa[i] != pb[i])
            return utf16_rank(static_cast<unsigned char>(pa[i])) < utf16_rank(static_cast<unsigned char>(pb[i]));
    }
    return a.size() < b.size();
}

bool member_less(const JsonMember* a, const JsonMember* b) { return utf16_less(a->first, b->first); }

void write_binary(const Json::binary_t& bytes, TextBlocks& out) {
    out.put('[');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) out.put(',');
        put_uint(bytes[i], out);
    }
    out.put(']');
}

constexpr std::size_t kInsertionSortLimit = 20;

// Steps the digit string one unit down (false when its first digit would become zero).
bool step_down(DigitString& d) {
    int i = d.count - 1;
    while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '0') d.digits[static_cast<std::size_t>(i--)] = '9';
    if (i < 0) return false;
    --d.digits[static_cast<std::size_t>(i)];
    return d.digits[0] != '0';
}

// Steps the digit string one unit up (false when the carry runs off the front).
bool step_up(DigitString& d) {
    int i = d.count - 1;
    while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') d.digits[static_cast<std::size_t>(i--)] = '0';
    if (i < 0) return false;
    ++d.digits[static_cast<std::size_t>(i)];
    return true;
}

void trim_zeros(DigitString& d) {
    while (d.count > 1 && d.digits[static_cast<std::size_t>(d.count - 1)] == '0') --d.count;
}

// The first k digits of x's exact expansion, rounded half to even.
DigitString closest_digits(double x, int k) {
    // "d.<800 digits>e+x": digit i is text[0] for i = 0, else text[i + 1].
    char text[840];
    const std::size_t length = exact_scientific(x, text, sizeof text);
    std::size_t e = length;
    while (e > 0 && text[e - 1] != 'e') --e;
    const int count = e > 2 ? static_cast<int>(e) - 2 : 1;  // digits before the 'e'
    auto digit = [&](int i) { return text[i == 0 ? 0 : i + 1]; };
    int exponent = 0;
    std::from_chars(text + e + (text[e] == '+' ? 1 : 0), text + length, exponent);

    DigitString d;
    d.count = k;
    d.point = exponent + 1;
    for (int i = 0; i < k; ++i) d.digits[static_cast<std::size_t>(i)] = digit(i);
    bool up = false;
    if (k < count) {
        const char next = digit(k);
        bool rest_nonzero = false;
        for (int i = k + 1; i < count && !rest_nonzero; ++i) rest_nonzero = digit(i) != '0';
        up = next > '5' || (next == '5' && (rest_nonzero || (digit(k - 1) - '0') % 2 == 1));
    }
    if (up && !step_up(d)) {
        d.digits[0] = '1';
        std::fill(d.digits.begin() + 1, d.digits.begin() + k, '0');
        ++d.point;
    }
    trim_zeros(d);
    return d;
}

// Whether some digit string of the same length other than d could read back as x: its
// neighbours lie 10^(point - count) away, and all values that read back as x lie within one
// gap between doubles (the gap above x). A step wider than that gap rules them out.
bool neighbour_possible(const DigitString& d, double x) {
    const int biased = static_cast<int>(double_bits(x) >> 52 & 0x7FF);
    const int gap_exponent = (biased == 0 ? 1 : biased) - 1075;  // the gap above x is 2^gap_exponent
    // log2 of the step against the gap's exponent; the margin covers the rounding of the product.
    return static_cast<double>(d.point - d.count) * 3.321928094887362 <= gap_exponent + 1e-6;
}

}  // namespace

namespace receipt_text {

void TextBlocks::next_block(std::size_t at_least) {
    // Blocks double from 1 KiB to 64 KiB, so small texts stay small and large ones take few blocks.
    constexpr std::size_t kFirst = 1024, kLargest = 64 * 1024;
    if (!blocks_.empty()) {
        Block& last = blocks_.back();
        last.used = static_cast<std::size_t>(cur_ - last.data.get());
        full_ += last.used;
    }
    std::size_t size = blocks_.empty() ? kFirst : std::min(kLargest, 2 * static_cast<std::size_t>(end_ - blocks_.back().data.get()));
    size = std::max(size, at_least);
    blocks_.push_back(Block{std::make_unique_for_overwrite<char[]>(size), 0});
    cur_ = blocks_.back().data.get();
    end_ = cur_ + size;
}

void TextBlocks::put_slow(const char* p, std::size_t n) {
    const std::size_t room = static_cast<std::size_t>(end_ - cur_);
    if (room) std::memcpy(cur_, p, room);
    cur_ += room;
    next_block(n - room);
    std::memcpy(cur_, p + room, n - room);
    cur_ += n - room;
}

void TextBlocks::append_to(std::string& out) const {
    out.reserve(out.size() + size());
    each([&](const char* p, std::size_t n) { out.append(p, n); });
}

namespace {

using nlohmann::detail::value_t;

// The values both writers write alike: everything but numbers, arrays and objects.
void put_plain_value(const Json& value, TextBlocks& out) {
    switch (value.type()) {
        case value_t::boolean:
            out.put(value.get<bool>() ? std::string_view("true") : std::string_view("false"));
            return;
        case value_t::string:
            put_string(*value.get_ptr<const Json::string_t*>(), out);
            return;
        case value_t::binary:
            write_binary(*value.get_ptr<const Json::binary_t*>(), out);
            return;
        default:
            out.put("null");
            return;
    }
}

void put_canonical_number(const Json& value, TextBlocks& out) {
    switch (value.type()) {
        case value_t::number_unsigned: {
            const auto u = *value.get_ptr<const Json::number_unsigned_t*>();
            if (u < kTwo53) put_uint(u, out);
            else put_number(static_cast<double>(u), out);
            return;
        }
        case value_t::number_integer: {
            const auto i = *value.get_ptr<const Json::number_integer_t*>();
            if (i > -std::int64_t(kTwo53) && i < std::int64_t(kTwo53)) put_int(i, out);
            else put_number(static_cast<double>(i), out);
            return;
        }
        default:
            put_number(*value.get_ptr<const Json::number_float_t*>(), out);
            return;
    }
}

void put_v1_number(const Json& value, TextBlocks& out) {
    switch (value.type()) {
        case value_t::number_unsigned:
            put_uint(*value.get_ptr<const Json::number_unsigned_t*>(), out);
            return;
        case value_t::number_integer:
            put_int(*value.get_ptr<const Json::number_integer_t*>(), out);
            return;
        default: {
            char buf[40];
            out.put(buf, static_cast<std::size_t>(number_text_v1(*value.get_ptr<const Json::number_float_t*>(), buf) - buf));
            return;
        }
    }
}

// One array or object being written: the next of its elements and where they end. An array
// counts its own items; an object counts its members in document order (version 1) or the
// slots of the shared member list that hold them sorted (canonical).
struct OpenContainer {
    const Json* value;
    std::size_t next;
    std::size_t end;
};

// Both writers walk the document with a stack of their own, not the call stack, so that no
// nesting a document can hold exhausts it.
void write_tree(const Json& root, TextBlocks& out, bool canonical) {
    std::vector<OpenContainer> open;
    std::vector<const JsonMember*> sorted;  // the open canonical objects' members, each run in key order
    auto write_value = [&](const Json& value) {
        if (value.is_number()) {
            if (canonical) put_canonical_number(value, out);
            else put_v1_number(value, out);
        } else if (value.is_array()) {
            out.put('[');
            open.push_back({&value, 0, value.get_ptr<const Json::array_t*>()->size()});
        } else if (value.is_object()) {
            out.put('{');
            const Json::object_t& object = *value.get_ptr<const Json::object_t*>();
            if (!canonical) {
                open.push_back({&value, 0, object.size()});
                return;
            }
            const std::size_t first = sorted.size();
            for (const JsonMember& m : object) sorted.push_back(&m);
            canonical_key_order(std::span<const JsonMember*>(sorted.data() + first, object.size()));
            open.push_back({&value, first, sorted.size()});
        } else {
            put_plain_value(value, out);
        }
    };
    write_value(root);
    while (!open.empty()) {
        OpenContainer& top = open.back();
        const bool is_array = top.value->is_array();
        if (top.next == top.end) {
            out.put(is_array ? ']' : '}');
            if (!is_array && canonical) sorted.resize(sorted.size() - top.value->size());
            open.pop_back();
            continue;
        }
        const std::size_t at = top.next++;
        const std::size_t first = is_array || !canonical ? 0 : top.end - top.value->size();
        if (at != first) out.put(',');
        if (is_array) {
            write_value((*top.value->get_ptr<const Json::array_t*>())[at]);
            continue;
        }
        const JsonMember& member =
            canonical ? *sorted[at] : *(top.value->get_ptr<const Json::object_t*>()->begin() + static_cast<std::ptrdiff_t>(at));
        put_string(member.first, out);
        out.put(':');
        write_value(member.second);  // may grow `open`, so `top` is not used after this
    }
}

}  // namespace

void write_canonical(const Json& value, TextBlocks& out) { write_tree(value, out, true); }

void write_v1(const Json& value, TextBlocks& out) { write_tree(value, out, false); }

}  // namespace receipt_text

void canonical_string(std::string_view text, std::string& out) {
    StringOut sink{out};
    put_string(text, sink);
}

void canonical_key_order(std::span<const JsonMember*> members) {
    if (members.size() <= kInsertionSortLimit) {
        for (std::size_t i = 1; i < members.size(); ++i) {
            const JsonMember* m = members[i];
            std::size_t j = i;
            for (; j > 0 && member_less(m, members[j - 1]); --j) members[j] = members[j - 1];
            members[j] = m;
        }
        return;
    }
    // Large objects sort on each name's first 16 bytes, ranked, held beside its reference, and
    // look at the names themselves only when those tie: far fewer trips through memory.
    struct Keyed {
        std::uint64_t high, low;
        const JsonMember* member;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(members.size());
    for (const JsonMember* m : members) {
        std::uint64_t word[2] = {0, 0};
        const std::string& name = m->first;
        for (std::size_t i = 0; i < 16; ++i) {
            const unsigned rank = i < name.size() ? utf16_rank(static_cast<unsigned char>(name[i])) : 0;
            word[i / 8] = word[i / 8] << 8 | rank;
        }
        keyed.push_back({word[0], word[1], m});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.high != b.high) return a.high < b.high;
        if (a.low != b.low) return a.low < b.low;
        return member_less(a.member, b.member);
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) members[i] = keyed[i].member;
}

void canonical_json(const Json& value, std::string& out) {
    TextBlocks text;
    receipt_text::write_canonical(value, text);
    text.append_to(out);
}

std::string canonical_json(const Json& value) {
    std::string out;
    canonical_json(value, out);
    return out;
}

std::string canonical_number(double x) {
    char buf[40];
    return std::string(buf, number_text(x, buf));
}

void receipt_json_v1(const Json& value, std::string& out) {
    TextBlocks text;
    receipt_text::write_v1(value, text);
    text.append_to(out);
}

namespace canonical {

bool digits_read_back(const DigitString& d, double x) {
    char text[48];
    char* p = text;
    *p++ = '0';
    *p++ = '.';
    p = put_digits(p, d.digits.data(), d.count);
    *p++ = 'e';
    p = std::to_chars(p, text + sizeof text, d.point).ptr;
    double y = 0;
    const auto r = std::from_chars(text, p, y);
    return r.ec == std::errc() && r.ptr == p && y == x;
}

DigitString shortest_digits(double x) {
    const ShortestDigits plain = vop::shortest_digits(x);  // trailing zeros already dropped
    DigitString d;
    d.count = static_cast<int>(std::min<std::size_t>(plain.digits.size(), d.digits.size()));
    std::memcpy(d.digits.data(), plain.digits.data(), static_cast<std::size_t>(d.count));
    d.point = plain.point;
    if (!neighbour_possible(d, x)) return d;

    DigitString lower = d;
    bool neighbour = step_down(lower) && digits_read_back(lower, x);
    if (!neighbour) {
        DigitString higher = d;
        if (!step_up(higher)) return d;
        neighbour = digits_read_back(higher, x);
    }
    if (!neighbour) return d;

    const DigitString closest = closest_digits(x, d.count);
    return digits_read_back(closest, x) ? closest : d;
}

}  // namespace canonical

}  // namespace vop
