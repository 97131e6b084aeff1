// The forms a number takes in prose, read whole where it starts: a sign (-, +, −, －), digits
// of several scripts (0-9, ０-９, ٠-٩, ۰-۹, ०-९ …), thousands groups (1,337), a decimal point or a
// decimal comma (0.5, .25, 0,5, ０．５), an exponent (5e-4, 2.5E-3, 5 × 10^-4, 5·10⁻⁴), a fraction of
// whole numbers (3/4), vulgar fractions (½, 1¾), a percent sign or word (9%, ９９％, 50 percent), and
// number words (five, twenty-one, hundred, half, quarter, a third, two thirds, a dozen, zero point
// seven three), powers (10^3, 10⁻³, 2⁻¹⁰), hexadecimal and binary literals (0x1F, 0b1011), groups
// of three set apart by "_" or a space (1_000, 1 000), a per mille sign (5‰), a percent sign set
// apart by a space (99 %), a thousand or million suffix (1.5k, 2M), and Chinese numerals (七十三,
// 零点七三, 百分之五, 三分之一, 五成, 一半). What is read is where the number
// stands in the text, so a message quotes it exactly as written, and what kind of figure it is.
// Whether a number is a claim the Text check decides (`claimed_numbers`, defined with it).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    bool scaled = false;             // a literal in another base or with a k or M suffix: a figure
};

// The first number that starts at or after `i` (where a number may start: not right after an
// ASCII letter or digit, "_" or "["); `i` is left just past it.
std::optional<WrittenNumber> next_written_number(std::u32string_view text, std::size_t& i);

// The value of a decimal digit of the scripts read here, or -1.
int written_digit_value(char32_t c);

// The figures a text states, in order, each as written: the Text check's reading of a text with
// no context around it (no program's bit widths, no sibling outcomes). The page's check of a
// model's answer reads the same table of texts alike.
std::vector<std::string> claimed_numbers(std::u32string_view text);

}  // namespace vop::answer
