// The canonical JSON writer (RFC 8785), the version-1 writer and the digits of a double.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include <nlohmann/json.hpp>

#include "double_text.hpp"
#include "engine/receipt.hpp"

namespace vop {

namespace {

using canonical::DigitString;
using canonical::digits_read_back;
using canonical::shortest_digits;

// x > 0 exactly, with 801 significant digits ("d.<800 digits>e+x"), which hold every double.
// Like the shortest conversion of "double_text.hpp", a standard library without
// floating-point to_chars needs a replacement here (snprintf "%.800e" gives the same digits).
std::size_t exact_scientific(double x, char* buf, std::size_t size) {
    // The buffer needs 807 bytes at most: 801 digits, the point and an exponent such as e-324.
    return static_cast<std::size_t>(
        std::to_chars(buf, buf + size, x, std::chars_format::scientific, 800).ptr - buf);
}

// Splits "d.ddde+x" into its digits (at most `max_digits` kept) and its decimal exponent.
int split_scientific(const char* text, std::size_t length, char* digits, int max_digits, int& count) {
    count = 0;
    std::size_t i = 0;
    for (; i < length && text[i] != 'e'; ++i) {
        if (text[i] == '.') continue;
        if (count < max_digits) digits[count++] = text[i];
    }
    int exponent = 0;
    // from_chars accepts a minus sign but not a plus, so the plus is stepped over.
    if (i < length) std::from_chars(text + i + 1 + (text[i + 1] == '+' ? 1 : 0), text + length, exponent);
    return exponent;
}

// Below 2^53 in size every integer is exactly a double; beyond it neighbouring integers can share
// one.
constexpr std::uint64_t kTwo53 = std::uint64_t(1) << 53;

void append_uint(std::uint64_t u, std::string& out) {
    char buf[24];
    out.append(buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, u).ptr - buf));
}

void append_int(std::int64_t i, std::string& out) {
    char buf[24];
    out.append(buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, i).ptr - buf));
}

// The exponent form shared by both writers: d[.ddd]e+x.
char* put_exponent_form(const DigitString& d, char* p) {
    *p++ = d.digits[0];
    if (d.count > 1) {
        *p++ = '.';
        std::memcpy(p, d.digits.data() + 1, static_cast<std::size_t>(d.count - 1));
        p += d.count - 1;
    }
    // A DigitString stands for 0.<digits> times 10^point, so moving the point behind the first
    // digit takes one off: digits 125 with point 3 are 1.25e+2.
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

// Writes plain digits up to 21 places before the point and up to five zeros after "0.", and the
// exponent form outside that. NaN and the infinities become null, and 0 and -0 both become 0.
void append_number(double x, std::string& out) {
    if (!std::isfinite(x)) {
        out += "null";
        return;
    }
    if (x == 0) {
        out += '0';
        return;
    }
    // Integral values below 2^53 have exactly their own digits as shortest form.
    if (std::fabs(x) < 9007199254740992.0 && x == std::trunc(x)) {
        append_int(static_cast<std::int64_t>(x), out);
        return;
    }
    const DigitString d = shortest_digits(std::fabs(x));
    const int k = d.count, n = d.point;
    // At most 25 characters are needed: the sign, "0.", five zeros and the 17 digits a shortest
    // double can take.
    char buf[40];
    char* p = buf;
    if (x < 0) *p++ = '-';
    // 1e20 has the digit 1 and point 21, so 20 zeros follow it; 1e21 has point 22 and comes out as
    // 1e+21.
    if (k <= n && n <= 21) {
        p = put_zeros(put_digits(p, d.digits.data(), k), n - k);
    } else if (0 < n && n <= 21) {
        p = put_digits(p, d.digits.data(), n);
        *p++ = '.';
        p = put_digits(p, d.digits.data() + n, k - n);
    } else if (-6 < n && n <= 0) {
        *p++ = '0';
        *p++ = '.';
        // 0.000001 has point -5 and gets five zeros; 1e-7 has point -6 and takes the exponent
        // form.
        p = put_digits(put_zeros(p, -n), d.digits.data(), k);
    } else {
        p = put_exponent_form(d, p);
    }
    out.append(buf, static_cast<std::size_t>(p - buf));
}

void append_double_v1(double x, std::string& out) {
    if (!std::isfinite(x)) {
        out += "null";
        return;
    }
    if (x == 0) {
        out += std::signbit(x) ? "-0.0" : "0.0";
        return;
    }
    const DigitString d = shortest_digits(std::fabs(x));
    const int k = d.count, n = d.point;
    char buf[40];
    char* p = buf;
    if (x < 0) *p++ = '-';
    if (k <= n && n <= 16) {
        p = put_zeros(put_digits(p, d.digits.data(), k), n - k);
        *p++ = '.';
        *p++ = '0';
    } else if (0 < n && n <= 16) {
        p = put_digits(p, d.digits.data(), n);
        *p++ = '.';
        p = put_digits(p, d.digits.data() + n, k - n);
    } else if (-4 <= n && n <= 0) {
        *p++ = '0';
        *p++ = '.';
        p = put_digits(put_zeros(p, -n), d.digits.data(), k);
    } else {
        p = put_exponent_form(d, p);
    }
    out.append(buf, static_cast<std::size_t>(p - buf));
}

// Which bytes of a string need an escape: 0 none, else the letter after the backslash,
// or 'u' for the four-digit form.
struct EscapeTable {
    char code[256] = {};
    constexpr EscapeTable() {
        // The control codes all get 'u' first and the five with a short escape overwrite it; the
        // other order would lose the short forms. Bytes from 0x20 up, but for the quote and the
        // backslash, stay 0 and go out as they are, UTF-8 included.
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

// UTF-8 bytes ranked so that byte order is UTF-16 code-unit order: lead bytes of U+E000..U+FFFF
// (0xEE, 0xEF) move above the lead bytes of supplementary characters (0xF0..0xF4), whose high
// surrogates sort below them. Continuation bytes never meet lead bytes at a first difference.
constexpr unsigned utf16_rank(unsigned char c) {
    // 0xEE and 0xEF become 0xFE and 0xFF, while 0xF0 to 0xF4 become 0xEE to 0xF2, so no two bytes
    // share a rank.
    return c < 0xEE ? c : (c >= 0xF0 ? c - 2u : c + 0x10u);
}

bool utf16_less(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    const auto* pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* pb = reinterpret_cast<const unsigned char*>(b.data());
    for (std::size_t i = 0; i < n; ++i) {
        // U+1F600 starts with 0xF0, rank 0xEE, and U+E000 with 0xEE, rank 0xFE, so the first sorts
        // ahead although its bytes are larger.
        if (pa[i] != pb[i]) return utf16_rank(pa[i]) < utf16_rank(pb[i]);
    }
    return a.size() < b.size();
}

bool member_less(const JsonMember* a, const JsonMember* b) { return utf16_less(a->first, b->first); }

void write_binary(const Json::binary_t& bytes, std::string& out) {
    out += '[';
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) out += ',';
        append_uint(bytes[i], out);
    }
    out += ']';
}

void write_canonical_object(const Json::object_t& object, std::string& out);

void write_canonical(const Json& value, std::string& out) {
    using nlohmann::detail::value_t;
    switch (value.type()) {
        case value_t::null:
        case value_t::discarded:
            out += "null";
            return;
        case value_t::boolean:
            out += value.get<bool>() ? "true" : "false";
            return;
        case value_t::number_unsigned: {
            const auto u = *value.get_ptr<const Json::number_unsigned_t*>();
            // From 2^53 on an integer is written as its nearest double, so 9007199254740993 comes
            // out as 9007199254740992.
            if (u < kTwo53) append_uint(u, out);
            else append_number(static_cast<double>(u), out);
            return;
        }
        case value_t::number_integer: {
            const auto i = *value.get_ptr<const Json::number_integer_t*>();
            if (i > -std::int64_t(kTwo53) && i < std::int64_t(kTwo53)) append_int(i, out);
            else append_number(static_cast<double>(i), out);
            return;
        }
        case value_t::number_float:
            append_number(*value.get_ptr<const Json::number_float_t*>(), out);
            return;
        case value_t::string:
            canonical_string(*value.get_ptr<const Json::string_t*>(), out);
            return;
        case value_t::array: {
            const auto& array = *value.get_ptr<const Json::array_t*>();
            out += '[';
            bool first = true;
            for (const Json& element : array) {
                if (!first) out += ',';
                first = false;
                write_canonical(element, out);
            }
            out += ']';
            return;
        }
        case value_t::object:
            write_canonical_object(*value.get_ptr<const Json::object_t*>(), out);
            return;
        case value_t::binary:
            write_binary(*value.get_ptr<const Json::binary_t*>(), out);
            return;
    }
}

// Up to this many members, an object is written from a stack array of this size and sorted by
// insertion; larger ones use a vector and a stable sort.
constexpr std::size_t kInsertionSortLimit = 20;

void write_sorted_members(std::span<const JsonMember*> members, std::string& out) {
    canonical_key_order(members);
    out += '{';
    bool first = true;
    for (const JsonMember* member : members) {
        if (!first) out += ',';
        first = false;
        canonical_string(member->first, out);
        out += ':';
        write_canonical(member->second, out);
    }
    out += '}';
}

void write_canonical_object(const Json::object_t& object, std::string& out) {
    const std::size_t n = object.size();
    if (n <= kInsertionSortLimit) {
        const JsonMember* members[kInsertionSortLimit];
        std::size_t i = 0;
        for (const JsonMember& m : object) members[i++] = &m;
        write_sorted_members(std::span<const JsonMember*>(members, n), out);
    } else {
        std::vector<const JsonMember*> members;
        members.reserve(n);
        for (const JsonMember& m : object) members.push_back(&m);
        write_sorted_members(members, out);
    }
}

// Differs from write_canonical in three ways: integers keep all their digits at any size, floats
// go through append_double_v1, and members come in the object's own order instead of being sorted.
// Arrays and objects are walked here so that numbers inside them get the version-1 form too.
void write_v1(const Json& value, std::string& out) {
    using nlohmann::detail::value_t;
    switch (value.type()) {
        case value_t::number_unsigned:
            append_uint(*value.get_ptr<const Json::number_unsigned_t*>(), out);
            return;
        case value_t::number_integer:
            append_int(*value.get_ptr<const Json::number_integer_t*>(), out);
            return;
        case value_t::number_float:
            append_double_v1(*value.get_ptr<const Json::number_float_t*>(), out);
            return;
        case value_t::array: {
            out += '[';
            bool first = true;
            for (const Json& element : *value.get_ptr<const Json::array_t*>()) {
                if (!first) out += ',';
                first = false;
                write_v1(element, out);
            }
            out += ']';
            return;
        }
        case value_t::object: {
            out += '{';
            bool first = true;
            for (const JsonMember& member : *value.get_ptr<const Json::object_t*>()) {
                if (!first) out += ',';
                first = false;
                canonical_string(member.first, out);
                out += ':';
                write_v1(member.second, out);
            }
            out += '}';
            return;
        }
        default:
            // Null, booleans, strings and binary values have the same text in both versions.
            write_canonical(value, out);
            return;
    }
}

// Steps the digit string one unit down (false when its first digit would become zero).
bool step_down(DigitString& d) {
    // 1200 becomes 1199. 1000 becomes 0999 and returns false, as that is really a shorter number;
    // d is changed even then.
    int i = d.count - 1;
    while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '0') d.digits[static_cast<std::size_t>(i--)] = '9';
    if (i < 0) return false;
    --d.digits[static_cast<std::size_t>(i)];
    return d.digits[0] != '0';
}

// Steps the digit string one unit up (false when the carry runs off the front).
bool step_up(DigitString& d) {
    // 1299 becomes 1300. 999 becomes 000 and returns false; closest_digits then puts the 1 in
    // front and moves the point.
    int i = d.count - 1;
    while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') d.digits[static_cast<std::size_t>(i--)] = '0';
    if (i < 0) return false;
    ++d.digits[static_cast<std::size_t>(i)];
    return true;
}

// The digits count from behind the point, so dropping zeros at the end changes neither the value
// nor d.point. The first digit stays.
void trim_zeros(DigitString& d) {
    while (d.count > 1 && d.digits[static_cast<std::size_t>(d.count - 1)] == '0') --d.count;
}

// The first k digits of x's exact expansion, rounded half to even.
DigitString closest_digits(double x, int k) {
    char text[840];
    char digits[801];
    int count = 0;
    const int exponent = split_scientific(text, exact_scientific(x, text, sizeof text), digits, 801, count);
    DigitString d;
    d.count = k;
    d.point = exponent + 1;
    std::memcpy(d.digits.data(), digits, static_cast<std::size_t>(k));
    bool up = false;
    if (k < count) {
        const char next = digits[k];
        bool rest_nonzero = false;
        for (int i = k + 1; i < count && !rest_nonzero; ++i) rest_nonzero = digits[i] != '0';
        // Above half goes up, below half stays, and an exact half goes to the even digit: to two
        // digits, 125 gives 12, 135 gives 14 and 1251 gives 13.
        up = next > '5' || (next == '5' && (rest_nonzero || (digits[k - 1] - '0') % 2 == 1));
    }
    if (up && !step_up(d)) {
        // The carry ran off a row of nines: 9996 to three digits leaves 000, which becomes 100
        // with the point one place further right.
        d.digits[0] = '1';
        std::fill(d.digits.begin() + 1, d.digits.begin() + k, '0');
        ++d.point;
    }
    trim_zeros(d);
    return d;
}

// Whether some digit string of the same length other than d could read back as x: its
// neighbours lie 10^(point - count) away, and the values that read back as x span at most
// one unit in the last place. When a step is clearly wider than that unit, none can.
bool neighbour_possible(const DigitString& d, double x) {
    // True only asks for a closer look; shortest_digits settles it by reading the neighbours back.
    int binary_exponent = 0;
    std::frexp(x, &binary_exponent);  // x = m * 2^e, m in [0.5, 1)
    // A double has 53 significant bits, so its last place is worth 2^(e-53), but never less than
    // 2^-1074, the step of the subnormals. For x = 1, e is 1 and the unit is 2^-52.
    const int ulp_exponent = std::max(binary_exponent - 53, -1074);
    // log2(10^(point - count)) against the unit's exponent, with a margin for rounding.
    return static_cast<double>(d.point - d.count) * 3.321928094887362 <= ulp_exponent + 1.0;
}

}  // namespace

void canonical_string(std::string_view text, std::string& out) {
    out += '"';
    const char* p = text.data();
    const char* end = p + text.size();
    // run marks the first byte not yet written, so stretches without escapes are copied in one go.
    const char* run = p;
    for (; p != end; ++p) {
        const char code = kEscapes.code[static_cast<unsigned char>(*p)];
        if (code == 0) continue;
        out.append(run, static_cast<std::size_t>(p - run));
        run = p + 1;
        out += '\\';
        if (code == 'u') {
            static constexpr char kHex[] = "0123456789abcdef";
            const auto c = static_cast<unsigned char>(*p);
            const char escape[5] = {'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
            out.append(escape, 5);
        } else {
            out += code;
        }
    }
    out.append(run, static_cast<std::size_t>(end - run));
    out += '"';
}

void canonical_key_order(std::span<const JsonMember*> members) {
    if (members.size() <= kInsertionSortLimit) {
        for (std::size_t i = 1; i < members.size(); ++i) {
            const JsonMember* m = members[i];
            std::size_t j = i;
            // The strict comparison leaves equal keys in their order, as the stable sort below
            // does.
            for (; j > 0 && member_less(m, members[j - 1]); --j) members[j] = members[j - 1];
            members[j] = m;
        }
    } else {
        std::stable_sort(members.begin(), members.end(), member_less);
    }
}

void canonical_json(const Json& value, std::string& out) { write_canonical(value, out); }

std::string canonical_json(const Json& value) {
    std::string out;
    write_canonical(value, out);
    return out;
}

std::string canonical_number(double x) {
    std::string out;
    append_number(x, out);
    return out;
}

void receipt_json_v1(const Json& value, std::string& out) { write_v1(value, out); }

namespace canonical {

// Builds the text 0.<digits>e<point>, so 125 with point 3 is read as 0.125e3. A value out of a
// double's range or text left unread counts as not reading back.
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

// Among digit strings of the shortest length that read back as x, picks the one closest to x. For
// the smallest double, about 4.94e-324, both 4e-324 and 5e-324 read back, and the exact digits
// round to 5. x must be finite and above zero; the writers deal with zero and non-finite values
// first and pass the absolute value.
DigitString shortest_digits(double x) {
    // The qualified name matters: a bare shortest_digits would name this function itself.
    const ShortestDigits plain = vop::shortest_digits(x);  // trailing zeros already dropped
    DigitString d;
    d.count = static_cast<int>(std::min<std::size_t>(plain.digits.size(), d.digits.size()));
    std::memcpy(d.digits.data(), plain.digits.data(), static_cast<std::size_t>(d.count));
    d.point = plain.point;
    if (!neighbour_possible(d, x)) return d;

    DigitString lower = d;
    // One neighbour reading back is enough to need the exact digits; the upper one is tried only
    // when the lower fails.
    bool neighbour = step_down(lower) && digits_read_back(lower, x);
    if (!neighbour) {
        DigitString higher = d;
        if (!step_up(higher)) return d;
        neighbour = digits_read_back(higher, x);
    }
    if (!neighbour) return d;

    const DigitString closest = closest_digits(x, d.count);
    // Rounding the exact digits to this length need not read back as x, and then d stays the
    // answer.
    return digits_read_back(closest, x) ? closest : d;
}

}  // namespace canonical

}  // namespace vop
