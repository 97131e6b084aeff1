// Doubles written with the shortest digits that read back to the same value. Kept in one
// place because not every standard library we build with has floating-point to_chars.
#pragma once

#include <string>

namespace vop {

// The shortest digits of a finite double, without sign: value = 0.d1 d2 ... dn × 10^point.
// Zero gives the digits "0" and point 1.
struct ShortestDigits {
    bool negative = false;
    std::string digits;
    int point = 0;
};
ShortestDigits shortest_digits(double finite);

// Shortest digits as a plain decimal, no exponent, no forced fraction: "100", "2.5", 1e20 in
// full, "-0.001"; infinities "inf" and "-inf", not-a-number "NaN".
std::string double_plain_text(double value);

// Shortest digits in exponent form: one leading digit, an optional fraction, "e" and the
// exponent without a plus sign or leading zeros ("1e-15", "6e-1", "2.5e-3", "0e0");
// infinities "inf" and "-inf", not-a-number "NaN".
std::string double_shortest_exponent_text(double value);

// Shortest digits as a debug form: a plain decimal with at least one digit after the point
// when the magnitude is in [1e-4, 1e16) or the value is 0 ("3.0", "0.0001"), otherwise an
// exponent form ("1e16", "2.5e-7"); "inf", "-inf", "NaN".
std::string double_debug_text(double value);

// A finite double as every compact JSON text writes it, into `out` (at least 32 bytes), giving
// the end: the shortest digits that read back to the same value, positional when the point
// falls within the first 15 places ("6297.599999999999", a whole value with ".0": "100.0"),
// "0." and up to three zeros before the digits ("0.000123"), else one digit, the fraction and
// a signed exponent of at least two digits ("1e+23", "1.5e-05"); zero as "0.0" or "-0.0".
char* json_double_text(double finite, char* out);

// An exponent form with `decimals` digits after the point, rounded as printf's %.*e rounds,
// the exponent without a plus sign or leading zeros: 6.6e10, 2.500e-3, 1.000e0; infinities
// and not-a-number as printf writes them ("inf", "nan").
std::string double_exponent_text(double value, int decimals);

// A fixed form with `decimals` digits after the point, rounded from the double's exact value
// as printf's %.*f rounds (an exact tie to the even digit); "NaN", "inf" and "-inf".
std::string double_fixed_text(double value, int decimals);

}  // namespace vop
