// The forms a number takes in prose, read whole where it starts: a sign (-, +, −, －), digits
// of several scripts (0-9, ０-９, ٠-٩, ۰-۹, ०-९ …), thousands groups (1,337), a decimal point or a
// decimal comma (0.5, .25, 0,5, ０．５), an exponent (5e-4, 2.5E-3, 5 × 10^-4, 5·10⁻⁴), a fraction of
// whole numbers (3/4), vulgar fractions (½, 1¾), a percent sign or word (9%, ９９％, 50 percent), and
// number words (five, twenty-one, hundred, half, quarter). What is read is where the number
// stands in the text, so a message quotes it exactly as written, and what kind of figure it is.
// Nothing here decides whether a number is a claim: the Text check does.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace vop::answer {

struct WrittenNumber {
    std::size_t start = 0;  // code points [start, end) of the text, the percent marker included
    std::size_t end = 0;
    std::size_t integer_digits = 0;  // digits before any point, comma or exponent
    bool fraction = false;           // a decimal part, an exponent, a/b, a vulgar fraction or a fraction word
    bool percent = false;
    bool signed_ = false;
    bool word = false;               // written in words
    bool word_ten_or_more = false;   // a number word worth ten or more (ten, twenty, hundred …)
    bool ascii_binary = false;       // two or more ASCII 0s and 1s, and nothing else
    bool leading_zero = false;       // ASCII digits starting with 0 before more digits ("00", "01")
};

// The first number that starts at or after `i` (where a number may start: not right after an
// ASCII letter or digit, "_" or "["); `i` is left just past it.
std::optional<WrittenNumber> next_written_number(std::u32string_view text, std::size_t& i);

// The value of a decimal digit of the scripts read here, or -1.
int written_digit_value(char32_t c);

}  // namespace vop::answer
