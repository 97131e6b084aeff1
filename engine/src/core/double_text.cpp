/*
 * Turns doubles into text along two routes. The shortest forms take their digits from
 * std::to_chars in scientific form, split them into bare digits and a decimal point position, and
 * lay them out again as plain or exponent text; json_double_text does the same in the caller's
 * buffer without building a string. The forms with a given number of decimals let snprintf round
 * and then adjust only its spelling. Infinities and NaN are dealt with before shortest_digits is
 * called, since it expects a finite value.
 */
#include "core/double_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vop {

ShortestDigits shortest_digits(double finite) {
    ShortestDigits out;
    out.negative = std::signbit(finite);
    double magnitude = std::fabs(finite);
    if (magnitude == 0) {
        out.digits.push_back('0');
        out.point = 1;
        return out;
    }
    // Scientific form "d.ddde±x": the digits and the exponent of the first digit.
    char buffer[40];
    // With no precision given, to_chars writes the fewest digits that read back to the same
    // double.
    auto written = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
    const char* p = buffer;
    const char* end = written.ptr;
    while (p < end && *p != 'e') {
        if (*p != '.') out.digits.push_back(*p);
        ++p;
    }
    int exponent = 0;
    // from_chars takes a minus sign but no plus, so "e+20" is read from the 2 and "e-05" from the
    // minus.
    if (p < end) std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exponent);
    while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
    // The exponent belongs to the form d.ddd, the point to 0.ddd, hence one more: 2.5e-3 gives
    // digits "25" and point -2.
    out.point = exponent + 1;
    return out;
}

// Writes no terminator; the text ends at the returned pointer.
char* json_double_text(double finite, char* out) {
    char* p = out;
    if (std::signbit(finite)) *p++ = '-';
    const double magnitude = std::fabs(finite);
    if (magnitude == 0) {
        *p++ = '0';
        *p++ = '.';
        *p++ = '0';
        return p;
    }
    // "d.ddde±x" gives the digits and the exponent of the first one.
    char sci[40];
    const char* end = std::to_chars(sci, sci + sizeof sci, magnitude, std::chars_format::scientific).ptr;
    // A double needs at most 17 digits to read back, so 20 places are enough.
    char digits[20];
    int count = 0;
    const char* s = sci;
    for (; s < end && *s != 'e'; ++s) {
        if (*s != '.') digits[count++] = *s;
    }
    int exponent = 0;
    if (s < end) std::from_chars(s + (s[1] == '+' ? 2 : 1), end, exponent);
    const int point = exponent + 1;  // value = 0.d1 d2 ... × 10^point
    const auto put = [&p](const char* from, int n) {
        for (int i = 0; i < n; ++i) *p++ = from[i];
    };
    const auto zeros = [&p](int n) {
        for (int i = 0; i < n; ++i) *p++ = '0';
    };
    // Whole values: 100 has the one digit "1" and point 3, so two zeros and ".0" follow.
    if (count <= point && point <= 15) {
        put(digits, count);
        zeros(point - count);
        *p++ = '.';
        *p++ = '0';
        return p;
    }
    // The point falls inside the digits: 2.5 has digits "25" and point 1.
    if (0 < point && point <= 15) {
        put(digits, point);
        *p++ = '.';
        put(digits + point, count - point);
        return p;
    }
    // 0.000123 has point -3 and gets three zeros; 0.0000123 has point -4 and goes on to the
    // exponent form as "1.23e-05".
    if (-4 < point && point <= 0) {
        *p++ = '0';
        *p++ = '.';
        zeros(-point);
        put(digits, count);
        return p;
    }
    *p++ = digits[0];
    if (count > 1) {
        *p++ = '.';
        put(digits + 1, count - 1);
    }
    *p++ = 'e';
    *p++ = exponent < 0 ? '-' : '+';
    const int shown = exponent < 0 ? -exponent : exponent;
    // to_chars does not pad, so the second exponent digit is supplied here.
    if (shown < 10) *p++ = '0';
    // A double's decimal exponent has at most three digits, so four places always hold it.
    return std::to_chars(p, p + 4, shown).ptr;
}

namespace {

bool not_finite(double value, std::string& out) {
    if (std::isnan(value)) {
        out = "NaN";
        return true;
    }
    if (std::isinf(value)) {
        out = value < 0 ? "-inf" : "inf";
        return true;
    }
    return false;
}

// The digits as a plain decimal; with `force_fraction`, a whole value gets ".0".
std::string plain(const ShortestDigits& d, bool force_fraction) {
    std::string out;
    if (d.negative) out.push_back('-');
    const int count = static_cast<int>(d.digits.size());
    // No digit stands before the point: digits "25" with point -2 become "0.0025".
    if (d.point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-d.point), '0');
        out += d.digits;
    } else if (d.point >= count) {
        // 1e20 has one digit and point 21, so twenty zeros follow.
        out += d.digits;
        out.append(static_cast<std::size_t>(d.point - count), '0');
        if (force_fraction) out += ".0";
    } else {
        out.append(d.digits, 0, static_cast<std::size_t>(d.point));
        out.push_back('.');
        out.append(d.digits, static_cast<std::size_t>(d.point), std::string::npos);
    }
    return out;
}

// d1[.d2...]e(point-1).
std::string exponent_form(const ShortestDigits& d) {
    std::string out;
    if (d.negative) out.push_back('-');
    // Safe on zero too, whose digits are "0" with point 1, giving "0e0".
    out.push_back(d.digits[0]);
    if (d.digits.size() > 1) {
        out.push_back('.');
        out.append(d.digits, 1, std::string::npos);
    }
    out.push_back('e');
    out += std::to_string(d.point - 1);
    return out;
}

}  // namespace

std::string double_plain_text(double value) {
    std::string out;
    if (not_finite(value, out)) return out;
    return plain(shortest_digits(value), false);
}

std::string double_debug_text(double value) {
    std::string out;
    if (not_finite(value, out)) return out;
    const double magnitude = std::fabs(value);
    ShortestDigits d = shortest_digits(value);
    // Zero is tested apart because it lies below 1e-4 and would otherwise be written "0e0".
    if (magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16)) return plain(d, true);
    return exponent_form(d);
}

std::string double_shortest_exponent_text(double value) {
    std::string out;
    if (not_finite(value, out)) return out;
    return exponent_form(shortest_digits(value));
}

std::string double_exponent_text(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*e", decimals, value);
    std::string text(buffer);
    const std::size_t e = text.find('e');
    // Infinities and NaN have no "e" in printf's spelling and go back as they are.
    if (e == std::string::npos) return text;
    std::string exponent = text.substr(e + 1);
    bool negative = false;
    // printf writes a sign and at least two digits: "e+00" ends as "e0", "e-03" as "e-3".
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
        negative = exponent[0] == '-';
        exponent.erase(0, 1);
    }
    while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
    return text.substr(0, e + 1) + (negative ? "-" : "") + exponent;
}

std::string double_fixed_text(double value, int decimals) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // The largest double has 309 digits before its point, so 200 decimals still fit beside the
    // sign, point and terminator.
    char text[512];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace vop
