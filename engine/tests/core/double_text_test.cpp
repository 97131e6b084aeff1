/*
 * Pins the exact text of doubles in exponent form, once with a given count of decimals and once
 * with the fewest digits that still identify the value.
 */
#include "core/double_text.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(DoubleText, ExponentFormDropsThePlusSignAndLeadingZeros) {
    // Rounding can move the exponent: 9.96 at one decimal becomes 10.0, written 1.0e1.
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {6.6e10, 1, "6.6e10"},   {2.5e-3, 3, "2.500e-3"}, {1.0, 3, "1.000e0"},  {0.0, 1, "0.0e0"},
        {-4.25e-12, 2, "-4.25e-12"}, {9.96, 1, "1.0e1"},  {1e300, 1, "1.0e300"}, {INFINITY, 1, "inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(vop::double_exponent_text(c.value, c.decimals), c.text) << c.text;
}

}  // namespace

namespace {

TEST(DoubleText, ShortestExponentForm) {
    // 0.1 + 0.2 is not the double nearest 0.3, so it needs 17 digits.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1e-15, "1e-15"}, {0.6, "6e-1"},   {0.7, "7e-1"},     {0.0025, "2.5e-3"},     {0.0, "0e0"},
        {1.0, "1e0"},     {0.5, "5e-1"},   {1e-16, "1e-16"},  {-3.25e100, "-3.25e100"}, {123.0, "1.23e2"},
        {NAN, "NaN"},     {INFINITY, "inf"}, {-INFINITY, "-inf"}, {0.1 + 0.2, "3.0000000000000004e-1"},
    };
    for (const auto& c : cases) EXPECT_EQ(vop::double_shortest_exponent_text(c.value), c.text) << c.text;
}

}  // namespace
